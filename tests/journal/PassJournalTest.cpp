#include "journal/PassJournal.h"

#include <gtest/gtest.h>

#include <optional>

#include "messages/TaggedText.h"

using namespace ornivel;

namespace {

// One row of the table. The name becomes the end of the generated test name, so it must be unique
// and hold only letters, digits or underscores.
struct EntryCase {
    const char* name;
    std::optional<Request> request;
    JournalRequest stored;
    bool keepsMessage;
};

class PassJournalEntries : public ::testing::TestWithParam<EntryCase> {};

// Each request of a pass is stored as its kind; only a send keeps its message, so that what a
// read brought back or a Bluetooth frame carried never reaches the journal.
TEST_P(PassJournalEntries, KeepTheRequestAndOnlyASendsMessage) {
    const EntryCase& c = GetParam();
    BoardResult r;
    r.passId = QUuid::createUuid();
    r.boardNumber = 7;
    r.boardName = QStringLiteral("Цех");
    r.link = QStringLiteral("127.0.0.7:47009");
    r.request = c.request;
    r.outcome = OutcomeClass::NoReply;
    r.detail = QStringLiteral("no valid reply from the board");
    r.started = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    r.elapsedMs = 12;
    r.bytesSent = 30;
    r.bytesReceived = 4;
    // Set for every row, so that an empty message in the entry shows the conversion left it out,
    // not that there was none to copy.
    r.message = ParseTaggedText(QStringLiteral("Привет"));

    const JournalEntry e = JournalEntryOf(r, QStringLiteral("ornivel"));
    EXPECT_EQ(e.request, c.stored);
    EXPECT_EQ(e.message, c.keepsMessage ? QStringLiteral("Привет") : QString());
    EXPECT_EQ(e.program, "ornivel");
    EXPECT_EQ(e.board, 7);
    EXPECT_EQ(e.boardName, "Цех");
    EXPECT_EQ(e.link, "127.0.0.7:47009");
    EXPECT_EQ(e.outcome, OutcomeClass::NoReply);
    EXPECT_EQ(e.detail, r.detail);
    EXPECT_EQ(e.time, r.started);
    EXPECT_EQ(e.elapsedMs, 12);
    EXPECT_EQ(e.bytesSent, 30);
    EXPECT_EQ(e.bytesReceived, 4);
    EXPECT_EQ(e.passId, r.passId.toString(QUuid::WithoutBraces));
}

// A result without a request is expected to be stored as Check, hence the empty optional in the
// last row.
const EntryCase kEntryCases[] = {
    {"Send", Request::SendData, JournalRequest::Send, true},
    {"Read", Request::GetData, JournalRequest::Read, false},
    {"Time", Request::SendTime, JournalRequest::Time, false},
    {"Brightness", Request::SendBright, JournalRequest::Brightness, false},
    {"Bluetooth", Request::SendBlueTooth, JournalRequest::Bluetooth, false},
    {"Check", std::nullopt, JournalRequest::Check, false},
};

INSTANTIATE_TEST_SUITE_P(Requests, PassJournalEntries, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A board reached by its address alone has no number in the profile.
TEST(PassJournal, ABoardWithoutANumberIsStoredAsNone) {
    BoardResult r;
    r.request = Request::SendTime;
    EXPECT_EQ(JournalEntryOf(r, QStringLiteral("ornivel-cli")).board, -1);
    // The first board a profile gets is numbered 0: it is a board of the profile like any other.
    for (const int number : {0, 1, 7}) {
        r.boardNumber = number;
        EXPECT_EQ(JournalEntryOf(r, QStringLiteral("ornivel-cli")).board, number);
    }
}

} // namespace
