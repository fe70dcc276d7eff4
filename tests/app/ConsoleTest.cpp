// The console's decisions without a window: which boards a tab hands over, when a request is
// raised or refused and what the operator is told, the caption of a board, when the board groups
// show, the autosend run's start and its errors, and the workspace's lock.

#include "app/Console.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "link/PendingRequests.h"
#include "messages/TaggedText.h"
#include "messages/Workspace.h"
#include "support/FileBytes.h"
#include "support/PrintQt.h"

using namespace ornivel;

namespace {

// Boards 7 ("Склад"), 2 (no name) and 5 in that order; what the operator is told and asked, and
// the passes posted.
class ConsoleTest : public ::testing::Test {
protected:
    // The settings file is written before Make(), because Make() loads the board list from it
    // straight away. The name of board 7 goes in as raw single bytes, one for each of its five
    // letters, not as UTF-8. A test that wants another list writes its own file and calls Make()
    // again.
    ConsoleTest() {
        EXPECT_TRUE(test::WriteFileBytes(dir.filePath("ornivel.ini"),
                                         "[TBL7]\r\nName=\xD1\xEA\xEB\xE0\xE4\r\n"
                                         "[TBL2]\r\nName=\r\n[TBL5]\r\nName=Gate\r\n"));
        Make();
    }

    // Replaces the console with a fresh one on the same folder, as a new start of the program
    // would. The callbacks write into the fixture's own members, so told, asked, errors and posts
    // keep their contents across a second Make(); a test that compares them exactly has to clear
    // them first.
    void Make() {
        ConsoleSetup setup;
        setup.settingsFile = dir.filePath("ornivel.ini");
        setup.documentsFolder = dir.filePath("Childs");
        setup.postPass = [this] {
            ++posts;
            return true;
        };
        setup.prompts.tell = [this](const QString& text) { told << text; };
        setup.prompts.ask = [this](const QString& question) {
            // The question is recorded before the answer goes back, so a refused question is still
            // found in asked. The answer is read at the moment of asking, which lets a test switch
            // from No to Yes without building a new console.
            asked << question;
            return answer;
        };
        setup.prompts.error = [this](const QString& text) { errors << text; };
        // A callback rather than a stored number: the value is fetched when it is needed, so a
        // test can set brightness after Make() and still see it in the question, as the one about
        // fleet-wide changes does with 35.
        setup.brightness = [this] { return brightness; };
        console.emplace(std::move(setup));
        console->Boards().LoadBoards();
    }

    bool Pending(Request request) { return console->Requests().IsPending(request); }

    // Declared ahead of the console, so it is destroyed after it: the settings file and the Childs
    // folder are there for as long as the console lives.
    QTemporaryDir dir;
    std::optional<Console> console;
    int posts = 0;
    bool answer = true;
    int brightness = 120;
    QStringList told;
    QStringList asked;
    QStringList errors;
};

// Reduces targets to their board numbers and keeps their order. The tests compare that order too:
// for the fixture's file it is 7, 2, 5, the order of the sections and not of the numbers.
std::vector<int> Numbers(const std::vector<BoardTarget>& targets) {
    std::vector<int> out;
    for (const BoardTarget& t : targets)
        out.push_back(t.number);
    return out;
}

// Two questions are kept apart here: whether a tab name can be read at all, and whether the board
// it names exists. "ID3" reads as board 3 and "ID-1" as board -1, yet both reach nothing because
// the list has no such board. "ID07", "ID+7" and "ID 7" are not read as board 7, since writing the
// selection back would give "ID7" and one board would then answer to several names.
TEST_F(ConsoleTest, ATabNameIsParsedOnceIntoTheBoardsItStandsFor) {
    struct Case {
        const char* tab;
        std::optional<BoardSelection> selection; // nullopt: names no selection, reaches nothing
        std::vector<int> targets;
        int selected; // the one board selected, -1 none
    };
    const Case cases[] = {
        {"AllTablo", BoardSelection::All(), {7, 2, 5}, -1},
        {"ID2", BoardSelection::One(2), {2}, 2},
        {"ID5", BoardSelection::One(5), {5}, 5},
        {"ID3", BoardSelection::One(3), {}, -1},
        {"ID-1", BoardSelection::One(-1), {}, -1},
        {"ID07", std::nullopt, {}, -1},
        {"ID+7", std::nullopt, {}, -1},
        {"ID 7", std::nullopt, {}, -1},
        {"IDx", std::nullopt, {}, -1},
        {"ID", std::nullopt, {}, -1},
        {"id7", std::nullopt, {}, -1},
        {"alltablo", std::nullopt, {}, -1},
        {"", std::nullopt, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        const QString tab = QString::fromLatin1(c.tab);
        EXPECT_EQ(BoardSelection::FromTabName(tab), c.selection);
        if (c.selection) {
            EXPECT_EQ(c.selection->TabName(), tab) << "written back as the ribbon names it";
        }
        // Names that cannot be read are handed over as well. They must leave the console without
        // targets rather than with those of the case before, which is why one console goes through
        // the whole table.
        console->SelectTab(tab);
        EXPECT_EQ(Numbers(console->Targets()), c.targets);
        const Board* selected = console->SelectedBoard();
        EXPECT_EQ(selected ? selected->Number() : -1, c.selected);
    }
    EXPECT_TRUE(BoardSelection::Set({5, 2}).TabName().isEmpty()) << "no tab stands for a set";
    EXPECT_EQ(BoardSelection::Set({5}).OneBoard(), 5) << "one row of the table is one board";
    // A set of two, an empty set and the whole list each give no single board. A caller therefore
    // has to treat an empty result as "not exactly one" and not as "none".
    for (const BoardSelection& several :
         {BoardSelection::Set({5, 2}), BoardSelection::Set({}), BoardSelection::All()})
        EXPECT_EQ(several.OneBoard(), std::nullopt);
}

// Five requests on three tabs, each with and without a document, make thirty combinations. The
// expected refusal, question and number of posts are worked out from the rule table and the tab's
// board count, so a new request needs a row in the table and no new code.
TEST_F(ConsoleTest, ARequestIsRaisedOrRefusedAtOnceWithTheReason) {
    struct Rule {
        Request request;
        const char* noEditor; // what a request without an active document is told; null: raised
        const char* several;  // what it asks before it goes to the three boards; null: nothing
    };
    const Rule rules[] = {
        {Request::SendData, "Нет сообщения для отправки: создайте или откройте документ.", nullptr},
        {Request::GetData, "Некуда принять сообщение из табло: создайте или откройте документ.",
         nullptr},
        {Request::SendTime, nullptr, "Установить время на 3 табло?"},
        {Request::SendBright, nullptr, "Установить яркость 120 на 3 табло?"},
        {Request::SendBlueTooth, nullptr, "Отправить настройки BlueTooth на 3 табло?"},
    };
    const QString noBoard =
        QStringLiteral("Нет ни одного табло. Добавьте табло кнопкой «Добавить табло».");
    // The number beside each tab is how many boards it reaches: three for the whole list, one for
    // board 2, none for board 3, which the list does not have.
    const std::pair<const char*, int> tabs[] = {{"AllTablo", 3}, {"ID2", 1}, {"ID3", 0}};
    const Message message = ParseTaggedText(QStringLiteral("Привет"));
    for (const Rule& rule : rules)
        for (const auto& [tab, boards] : tabs)
            for (const bool editor : {true, false}) {
                SCOPED_TRACE(testing::Message() << int(rule.request) << " on " << tab
                                                << (editor ? " with" : " without") << " editor");
                // The console is shared by all the combinations, so whatever the last one left
                // pending, told or asked is dropped first. No pass is begun in this test, hence
                // nothing here is refused for a pass under way.
                console->Requests().ClearAll();
                told.clear();
                asked.clear();
                posts = 0;
                console->SelectTab(QString::fromLatin1(tab));
                const bool raised = console->Raise(rule.request, editor ? &message : nullptr);
                // A missing board comes before a missing document. On "ID3" without an editor
                // SendData is told that there is no board, although it lacks a document too; on
                // "ID2" without an editor it is told about the document.
                const QString refusal =
                    boards == 0
                        ? noBoard
                        : (editor || !rule.noEditor ? QString() : QString::fromUtf8(rule.noEditor));
                EXPECT_EQ(raised, refusal.isEmpty());
                EXPECT_EQ(told, refusal.isEmpty() ? QStringList() : QStringList{refusal});
                EXPECT_EQ(Pending(rule.request), raised);
                EXPECT_EQ(posts, raised ? 1 : 0) << "each raise posts one pass, a refusal none";
                // The question belongs to a request that would otherwise go ahead and that reaches
                // more than one board. SendTime asks on "AllTablo" with three boards, stays silent
                // on "ID2" with one, and on "ID3" is refused before a question could come up. The
                // fixture answers Yes, so asking does not stop the raise.
                const bool asks = boards > 1 && rule.several && refusal.isEmpty();
                EXPECT_EQ(asked,
                          asks ? QStringList{QString::fromUtf8(rule.several)} : QStringList());
            }
}

// The order of raising does not decide the order of serving: brightness is raised first, then
// time, then data, and First() gives them back as data, time, brightness. The requests all go to
// the same boards, so they may wait side by side.
TEST_F(ConsoleTest, PendingRequestsKeepTheirPrecedenceAndARaiseTwiceIsOneRequest) {
    const Message message = ParseTaggedText(QStringLiteral("A"));
    console->Raise(Request::SendBright, nullptr);
    console->Raise(Request::SendTime, nullptr);
    console->Raise(Request::SendTime, nullptr);
    EXPECT_EQ(console->Requests().First(), Request::SendTime);
    console->Raise(Request::SendData, &message);
    EXPECT_EQ(console->Requests().First(), Request::SendData);
    console->Requests().Clear(Request::SendData);
    console->Requests().Clear(Request::SendTime);
    EXPECT_EQ(console->Requests().First(), Request::SendBright) << "one clear takes one raise";
    // Four raises were made, one of brightness, two of time and one of data, and each posted a
    // pass. The second raise of time left a single pending request but still posted.
    EXPECT_EQ(posts, 4);
}

// The message mixes one character the board cannot show with one it can, and the question lists
// just the first. After a No there must be neither a pending request nor a posted pass.
TEST_F(ConsoleTest, AMessageTheBoardCannotShowIsSentOnlyOnYes) {
    const Message message = ParseTaggedText(QStringLiteral("漢 A"));
    answer = false;
    EXPECT_FALSE(console->Raise(Request::SendData, &message));
    EXPECT_EQ(asked, QStringList{QStringLiteral(
                         "В сообщении есть символы, которые табло не покажет: 漢. Отправить?")});
    EXPECT_FALSE(Pending(Request::SendData));
    EXPECT_EQ(posts, 0);
    answer = true;
    EXPECT_TRUE(console->Raise(Request::SendData, &message));
    EXPECT_TRUE(Pending(Request::SendData));
    // The other requests do not carry the message and ask nothing.
    EXPECT_TRUE(console->Raise(Request::GetData, &message));
    // Two questions in total, the refused one and the accepted one of the two sends; the list is
    // not cleared in between. The read-back was handed the same message and added none.
    EXPECT_EQ(asked.size(), 2);
}

// A true decision goes through the usual raise, with its pass and its refusals. A false one takes
// back a request that still waits and posts nothing, so the count of passes stays at one.
TEST_F(ConsoleTest, TheAddAndSetupCommandsRaiseOrWithdrawTheBlueToothRequest) {
    console->DecideBlueTooth(true);
    EXPECT_TRUE(Pending(Request::SendBlueTooth));
    EXPECT_EQ(posts, 1);
    console->DecideBlueTooth(false);
    EXPECT_FALSE(Pending(Request::SendBlueTooth)) << "withdrawn before it was served";
    EXPECT_EQ(posts, 1);
    console->SelectTab(QStringLiteral("ID3"));
    console->DecideBlueTooth(true);
    EXPECT_FALSE(Pending(Request::SendBlueTooth));
    EXPECT_EQ(told.size(), 1) << "nothing to send it to is said as for every request";
}

// The ribbon stands on board 2 while the request names boards 5 and 7, and the pass has to take
// the named ones. The set was given as 5, 7, but the targets come out as 7, 5, the order of the
// board list.
TEST_F(ConsoleTest, TheTablesBoardsAreTheRequestsBoardsAndAPassTakesThemOnce) {
    console->SelectTab(QStringLiteral("ID2"));
    const Message message = ParseTaggedText(QStringLiteral("A"));
    ASSERT_TRUE(console->RaiseFor(BoardSelection::Set({5, 7}), Request::SendData, &message));
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(asked.isEmpty()) << "a message to several boards asks nothing";
    const BoardSelection pass = console->BeginPass();
    EXPECT_EQ(pass, BoardSelection::Set({5, 7}));
    EXPECT_EQ(Numbers(console->TargetsOf(pass)), (std::vector<int>{7, 5})) << "in list order";
    console->PassEnds();
    console->Requests().ClearAll();
    // A request raised some other way (a test, the autosend of old) goes to the tab's boards.
    console->Requests().Raise(Request::SendTime);
    // BeginPass() used up the boards of the earlier request. This one was raised directly on the
    // requests, with no boards of its own, so the pass falls back on the active tab, board 2.
    EXPECT_EQ(console->BeginPass(), BoardSelection::One(2));
}

// A pass over several boards keeps its request pending while it runs, so a second command could
// change what the remaining boards get. The test tries that from the ribbon and from the table,
// then shows the two ways out: stopping the pass and letting it end.
TEST_F(ConsoleTest, APassOverSeveralBoardsRefusesTheNextUntilItEndsOrIsStopped) {
    const Message message = ParseTaggedText(QStringLiteral("A"));
    ASSERT_TRUE(console->Raise(Request::SendData, &message)); // every board
    console->BeginPass();
    ASSERT_TRUE(console->SeveralBoardsPassUnderWay());
    struct Attempt {
        std::optional<BoardSelection> boards; // nullopt: the ribbon tab's
        Request request;
    };
    // The attempts differ in where they come from and what they ask for: the tab's boards with the
    // same and another request, a set of one board, and a single board. The refusal does not
    // depend on whether the new request is as small as one board.
    const Attempt attempts[] = {{std::nullopt, Request::SendData},
                                {std::nullopt, Request::GetData},
                                {BoardSelection::Set({2}), Request::SendTime},
                                {BoardSelection::One(5), Request::SendBright}};
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(int(a.request));
        told.clear();
        const bool raised = a.boards ? console->RaiseFor(*a.boards, a.request, &message)
                                     : console->Raise(a.request, &message);
        EXPECT_FALSE(raised);
        EXPECT_EQ(told, QStringList{kPassUnderWayText}) << "said, never silently dropped";
    }
    EXPECT_EQ(console->Requests().First(), Request::SendData) << "the pass keeps its request";
    EXPECT_EQ(posts, 1);

    console->StopPass();
    EXPECT_FALSE(console->Requests().First()) << "the pass ends after the board under way";
    console->PassEnds();
    // Both steps were needed to get here. StopPass() withdraws the request, and PassEnds() reports
    // that the last board is finished; after that a new request is accepted again.
    EXPECT_TRUE(console->Raise(Request::GetData, &message));

    // A pass over one board, by its tab or as one row of the table, lets the next request wait
    // for its own pass, as before.
    for (const BoardSelection& one : {BoardSelection::Set({2}), BoardSelection::One(2)}) {
        console->Requests().ClearAll();
        // Ends the pass left by the step before, or by the loop's previous round. Without it the
        // raise that follows would be judged against boards that belong to an older pass.
        console->PassEnds();
        ASSERT_TRUE(console->RaiseFor(one, kCheck, nullptr));
        console->BeginPass();
        console->Requests().ClearCheck(); // served: cleared as its board's turn comes
        EXPECT_FALSE(console->SeveralBoardsPassUnderWay());
        EXPECT_TRUE(console->RaiseFor(BoardSelection::All(), kCheck, nullptr))
            << "every board's check waits for the pass under way";
    }
    console->Requests().ClearAll();
    console->PassEnds();
    ASSERT_TRUE(console->RaiseFor(BoardSelection::One(5), Request::SendData, &message));
    console->BeginPass();
    console->Requests().Clear(Request::SendData); // served: cleared as its board's turn comes
    // The pass over board 5 still runs, but its own request is served. A new request for the same
    // board may wait for the next pass, since it does not change where anything goes.
    EXPECT_TRUE(console->RaiseFor(BoardSelection::One(5), Request::GetData, &message));
    // Another board's request while that one waits for its pass would take its boards: refused.
    told.clear();
    EXPECT_FALSE(console->RaiseFor(BoardSelection::One(7), Request::SendTime, &message));
    EXPECT_EQ(told, QStringList{kPassUnderWayText});
    // Withdrawn before its pass, or ended with nothing served: it holds nothing back.
    console->Requests().ClearAll();
    // Clearing the requests is not enough, because the pass over board 5 was begun and has to be
    // ended as well. With both done, a request for board 7 is accepted where it was refused a
    // moment ago.
    console->PassEnds();
    EXPECT_TRUE(console->RaiseFor(BoardSelection::One(7), Request::SendBlueTooth, &message));
    console->DecideBlueTooth(false);
    // The BlueTooth request for board 7 was withdrawn before a pass took it, so its claim on the
    // boards has to go with it. Otherwise this request for board 2 would be refused for something
    // that no longer waits.
    EXPECT_TRUE(console->RaiseFor(BoardSelection::One(2), Request::SendTime, &message));
}

// The count in the question is made of the selected boards that are in the list plus those
// elsewhere. {2, 5, 7, 404} counts as 3 because 404 is not in the list; board 7 with 2 elsewhere
// also gives 3; {2, 5} with 4 elsewhere gives 6. A total of one asks nothing, as {5, 404} shows,
// and the check asks nothing for any count tried here.
TEST_F(ConsoleTest, AFleetWideChangeAsksNamingTheBoardsAndTheValue) {
    brightness = 35;
    answer = false;
    // elsewhere: boards of other sites the same command reaches; the one question counts them.
    const std::tuple<BoardSelection, std::optional<Request>, int, const char*> cases[] = {
        {BoardSelection::Set({2, 5}), Request::SendBright, 0, "Установить яркость 35 на 2 табло?"},
        {BoardSelection::All(), kCheck, 0, nullptr}, // changes nothing on the boards
        {BoardSelection::All(), Request::SendTime, 0, "Установить время на 3 табло?"},
        {BoardSelection::Set({2, 5, 7, 404}), Request::SendBlueTooth, 0,
         "Отправить настройки BlueTooth на 3 табло?"},
        {BoardSelection::Set({5, 404}), Request::SendBright, 0, nullptr}, // one board of the list
        {BoardSelection::One(7), Request::SendTime, 0, nullptr},
        {BoardSelection::One(7), Request::SendTime, 2, "Установить время на 3 табло?"},
        {BoardSelection::Set({2, 5}), Request::SendBright, 4, "Установить яркость 35 на 6 табло?"},
        {BoardSelection::All(), kCheck, 9, nullptr},
    };
    for (const auto& [boards, request, elsewhere, question] : cases) {
        SCOPED_TRACE(request ? int(*request) : -1);
        asked.clear();
        posts = 0;
        // The answer is set to No for the whole table. A case that asks therefore ends unraised
        // and a case that does not ask is raised, so the return value also tells whether a
        // question stood in the way.
        const bool raised = console->RaiseFor(boards, request, nullptr, elsewhere);
        EXPECT_EQ(asked, question ? QStringList{QString::fromUtf8(question)} : QStringList());
        EXPECT_EQ(raised, question == nullptr) << "a No raises nothing";
        EXPECT_EQ(posts, raised ? 1 : 0);
        console->Requests().ClearAll();
        console->PassEnds();
    }
    // The name is trimmed before it is quoted, and the number is added because two boards can
    // share a name. A name of blanks counts as no name, which leaves the number alone in the
    // question.
    EXPECT_EQ(DeleteBoardQuestion(7, QStringLiteral(" Склад ")),
              QStringLiteral("Удалить табло «Склад» (№ 7)?"));
    EXPECT_EQ(DeleteBoardQuestion(2, QStringLiteral("  ")), QStringLiteral("Удалить табло 2?"));
}

// The check is kept apart from the other requests: it shows in CheckPending() and in Any(), while
// First() stays empty. It obeys the same rules otherwise, being refused during a pass over two
// boards and withdrawn by a stop.
TEST_F(ConsoleTest, TheCheckGoesToTheTablesBoardsAndIsRefusedAsEveryRequestIs) {
    ASSERT_TRUE(console->RaiseFor(BoardSelection::Set({2, 5}), kCheck, nullptr));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(console->Requests().CheckPending());
    EXPECT_FALSE(console->Requests().First()) << "no request beside it";
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(console->BeginPass(), BoardSelection::Set({2, 5}));
    EXPECT_FALSE(console->RaiseFor(BoardSelection::Set({7}), kCheck, nullptr));
    EXPECT_EQ(told, QStringList{kPassUnderWayText});
    console->StopPass();
    EXPECT_FALSE(console->Requests().Any()) << "a stop withdraws the check too";
    console->PassEnds();
    told.clear();
    // Board 404 is not in the list, so the selection comes down to no board at all and the refusal
    // is the one given for an empty list.
    EXPECT_FALSE(console->RaiseFor(BoardSelection::Set({404}), kCheck, nullptr));
    EXPECT_EQ(told, QStringList{QStringLiteral(
                        "Нет ни одного табло. Добавьте табло кнопкой «Добавить табло».")});
}

// The periodic check starts only on a console with nothing to do, and says nothing when it does
// not: a tick while anything runs or waits adds nothing, so nothing piles up.
TEST_F(ConsoleTest, ThePeriodicCheckStartsOnlyWhenNothingRunsOrWaits) {
    // Each case first brings the console into some state and then ticks once. The expected result
    // is true where nothing runs or waits, including the case whose earlier check was stopped and
    // whose pass has ended.
    const Message message = ParseTaggedText(QStringLiteral("A"));
    struct Case {
        const char* name;
        std::function<void()> before;
        bool raised;
    };
    const Case cases[] = {
        {"idle", [] {}, true},
        {"a pass over every board runs",
         [&] {
             console->Raise(Request::SendData, &message);
             console->BeginPass();
         },
         false},
        {"a pass over one board runs",
         [&] {
             console->RaiseFor(BoardSelection::One(7), Request::SendTime, nullptr);
             console->BeginPass();
             console->Requests().ClearAll(); // served as its turn came
         },
         false},
        {"a request waits for its pass",
         [&] { console->RaiseFor(BoardSelection::One(2), Request::GetData, &message); }, false},
        {"a check waits for its pass", [&] { console->RaisePeriodicCheck(); }, false},
        {"the check of a stopped pass is withdrawn",
         [&] {
             console->RaisePeriodicCheck();
             console->BeginPass();
             console->StopPass();
             console->PassEnds();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case left behind. A case that raised the check also began a
        // pass over the whole list at the end of the loop, and that pass would make the next tick
        // fail.
        console->Requests().ClearAll();
        console->PassEnds();
        c.before();
        // The records are emptied after the preparation and not before it. The raises made there
        // post passes of their own, and the counts below are meant for the tick alone.
        told.clear();
        asked.clear();
        posts = 0;
        EXPECT_EQ(console->RaisePeriodicCheck(), c.raised);
        EXPECT_EQ(posts, c.raised ? 1 : 0);
        EXPECT_TRUE(told.isEmpty());
        EXPECT_TRUE(asked.isEmpty());
        if (c.raised) {
            EXPECT_TRUE(console->Requests().CheckPending());
            EXPECT_EQ(console->BeginPass(), BoardSelection::All());
        }
    }
    console->Requests().ClearAll();
    console->PassEnds();
    // With the whole list deleted an operator's command would be told that there is no board. The
    // periodic check has nobody in front of it, so it just returns false.
    for (const int board : {7, 2, 5})
        console->Boards().DeleteBoard(board);
    posts = 0;
    EXPECT_FALSE(console->RaisePeriodicCheck()) << "no board: nothing to check, nothing said";
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(posts, 0);
}

// A page is a place in the list counted from 1, with 0 for the all-boards tab. For the list 7, 2,
// 5 that makes board 7 page 1 and board 5 page 3; board 2 sits on page 2 by coincidence. A board
// that is not in the list is stored as page 0, and a page past the end, 4 here, gives no board.
TEST_F(ConsoleTest, TheStoredActivePageIsTheBoardsPlaceInTheList) {
    EXPECT_EQ(console->StoredPageOf(BoardSelection::All()), 0);
    EXPECT_EQ(console->StoredPageOf(BoardSelection::One(2)), 2);
    EXPECT_EQ(console->StoredPageOf(BoardSelection::One(5)), 3);
    EXPECT_EQ(console->StoredPageOf(BoardSelection::One(404)), 0);
    EXPECT_EQ(console->BoardOfStoredPage(0), std::nullopt);
    EXPECT_EQ(console->BoardOfStoredPage(1), 7);
    EXPECT_EQ(console->BoardOfStoredPage(3), 5);
    EXPECT_EQ(console->BoardOfStoredPage(4), std::nullopt);
    EXPECT_TRUE(console->EveryBoardGetsATab());
}

// Three wordings of one name. The tab shows it exactly as typed, spaces included; the status line
// and the sentence trim it. When nothing is left after trimming, each of them falls back on the
// number, with a small letter inside a sentence.
TEST_F(ConsoleTest, ABoardIsCaptionedByItsNameOrItsNumber) {
    struct Case {
        const char* name;
        const char* tab;
        const char* status;
        const char* sentence;
    };
    const Case cases[] = {
        {"Склад", "Склад", "Табло «Склад»", "Склад"},
        {"", "Табло 4", "Табло 4", "табло 4"},
        {"   ", "Табло 4", "Табло 4", "табло 4"},
        {" Цех ", " Цех ", "Табло «Цех»", "Цех"},
        {"Семь & Ко", "Семь & Ко", "Табло «Семь & Ко»", "Семь & Ко"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        Board board(4, BoardSection(4), ProfileFile(dir.filePath("ornivel.ini")), [&] {
            BoardFields f = BoardFields::AddDefaults();
            f.Name = name;
            return f;
        }());
        EXPECT_EQ(Console::TabCaption(board), QString::fromUtf8(c.tab));
        EXPECT_EQ(BoardCaption(4, name, CaptionForm::Quoted), QString::fromUtf8(c.status));
        EXPECT_EQ(BoardCaption(4, name, CaptionForm::InSentence), QString::fromUtf8(c.sentence));
    }
}

// Starts over from an empty settings file, because the fixture's own list has three boards. The
// groups must stay while one board is left, so two are added and the first of them is deleted
// before the last.
TEST_F(ConsoleTest, TheBoardGroupsShowWhileTheListHasABoard) {
    ASSERT_TRUE(test::WriteFileBytes(dir.filePath("ornivel.ini"), ""));
    Make();
    EXPECT_FALSE(console->BoardGroupsShown());
    const int first = console->Boards().AddBoard(BoardFields::AddDefaults()).Number();
    EXPECT_TRUE(console->BoardGroupsShown());
    const int second = console->Boards().AddBoard(BoardFields::AddDefaults()).Number();
    console->Boards().DeleteBoard(first);
    EXPECT_TRUE(console->BoardGroupsShown());
    console->Boards().DeleteBoard(second);
    EXPECT_FALSE(console->BoardGroupsShown());
}

TEST(ConsoleAutosend, TheFileComesAfterTheWordAutosend) {
    struct Case {
        QStringList arguments;
        std::optional<QString> file;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"autosend", "/tmp/a.rtf"}, "/tmp/a.rtf"},
        {{"autosend"}, ""},
        {{"autosend", "a", "b"}, "a"},
        {{"Autosend", "a"}, std::nullopt},
        {{"a.rtf", "autosend"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Console::AutosendFile(c.arguments), c.file) << qPrintable(c.arguments.join(' '));
}

// The checks follow one another: the file must exist, then it is opened, then the tab's boards are
// looked at. The table has one failure for each step and one case that gets through. A failure
// comes back as a line of text and as exit code 1, with no message box.
TEST_F(ConsoleTest, AnAutosendThatCannotStartSaysWhyAndFails) {
    const QString file = dir.filePath("message.txt");
    ASSERT_TRUE(test::WriteFileBytes(file, "Hello"));
    const QString missing = dir.filePath("nothing.rtf");
    struct Case {
        const char* name;
        QString path;
        const char* tab;
        bool opens;
        QString line; // empty: the send is raised
    };
    const Case cases[] = {
        {"no file named", "", "AllTablo", true, "ornivel autosend: no such file: "},
        {"missing file", missing, "AllTablo", true, "ornivel autosend: no such file: " + missing},
        {"unreadable file", file, "AllTablo", false, "ornivel autosend: cannot read it"},
        {"no board", file, "ID3", true, "ornivel autosend: the active tab has no board"},
        {"sent", file, "ID2", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh console for each case, since the run and its exit code are part of the console's
        // state and a failed start would otherwise colour the next case.
        Make();
        console->SelectTab(QString::fromLatin1(c.tab));
        posts = 0;
        QStringList opened;
        const QString line = console->BeginAutosend(c.path, [&](const QString& path) {
            opened << path;
            // The opener reports an unreadable file by throwing. The exception's text must end up
            // in the returned line, so the console has to catch it and not let it leave
            // BeginAutosend().
            if (!c.opens)
                throw std::runtime_error("cannot read it");
        });
        EXPECT_EQ(line, c.line);
        // The opener is called whenever the file exists, also for "ID3", where the run fails
        // afterwards for want of a board. For the empty path and the missing file it must not be
        // called.
        EXPECT_EQ(opened, QFile::exists(c.path) ? QStringList{c.path} : QStringList{});
        EXPECT_TRUE(console->AutosendActive());
        EXPECT_EQ(Pending(Request::SendData), c.line.isEmpty());
        EXPECT_EQ(posts, c.line.isEmpty() ? 1 : 0);
        EXPECT_EQ(console->ExitCode(), c.line.isEmpty() ? 0 : 1);
        EXPECT_TRUE(told.isEmpty() && asked.isEmpty()) << "the run has nobody to answer";
    }
    // Works on the console of the last case, the one that was raised, so that case has to stay at
    // the end of the table. The tab reaches one board, which makes its result the last one and
    // ends the run.
    EXPECT_TRUE(console->AutosendBoardFinished(true)) << "the one board of ID2 was the last";
    EXPECT_EQ(console->ExitCode(), 0);
}

// The argument tells a save from a restore. It decides which of the two messages appears when the
// lock cannot be had, and a save also makes the folder. The inner block keeps the first lock alive
// while the same console tries twice more, standing in for a second copy of the program.
TEST_F(ConsoleTest, TheWorkspaceLockSaysWhatWasNotDoneWhenAnotherHoldsIt) {
    const QString folder = QDir::toNativeSeparators(dir.filePath("Childs"));
    {
        const std::optional<FileLock> saving = console->LockWorkspace(true);
        ASSERT_TRUE(saving.has_value()) << "the folder is made for a save";
        // Another copy restoring or saving meanwhile: both wait their half second and give up.
        EXPECT_FALSE(console->LockWorkspace(false).has_value());
        EXPECT_FALSE(console->LockWorkspace(true).has_value());
    }
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Сохранённые документы не открыты (папка ") +
                                     folder + QStringLiteral("): ")))
        << qPrintable(errors[0]);
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Открытые документы не сохранены (папка ") +
                                     folder + QStringLiteral("): ")))
        << qPrintable(errors[1]);
    EXPECT_TRUE(console->LockWorkspace(false).has_value()) << "free again once let go";

    // A folder that cannot be made: the save says so and takes no lock.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Childs")) ||
                QDir(dir.filePath("Childs")).removeRecursively());
    // An ordinary file now has the folder's name, so the folder cannot be made. The old folder had
    // to be removed first, with its contents if a plain rmdir refused.
    ASSERT_TRUE(test::WriteFileBytes(dir.filePath("Childs"), "a file in the folder's place"));
    EXPECT_FALSE(console->LockWorkspace(true).has_value());
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[2].endsWith(QStringLiteral("cannot create the folder.")))
        << qPrintable(errors[2]);
}

// Closing writes the workspace over the stored one. If stored documents exist and were not
// reopened, that would lose them, so saving is allowed just when nothing is stored or the restore
// has succeeded. An empty lst.dat is enough to count as stored.
TEST_F(ConsoleTest, TheCloseSavesTheWorkspaceOnlyOnceTheStoredOneIsBack) {
    EXPECT_TRUE(console->WorkspaceMaySave()) << "nothing stored: nothing to lose";
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Childs")));
    ASSERT_TRUE(test::WriteFileBytes(dir.filePath("Childs/lst.dat"), ""));
    EXPECT_FALSE(console->WorkspaceMaySave()) << "stored and not open yet";
    console->SetWorkspaceRestored(true);
    EXPECT_TRUE(console->WorkspaceMaySave());
    console->SetWorkspaceRestored(false);
    EXPECT_FALSE(console->WorkspaceMaySave()) << "another copy was saving it at the start";
}

// Checks the decision without a console: it needs the request, the number of boards and whether a
// document is there. When both are missing the board is named first, as GetData with no board and
// no document shows; SendTime does not need a document.
TEST(RequestRefusal, SaysWhatIsMissingBeforeAnythingIsConnected) {
    struct Case {
        Request request;
        int boards;
        bool document;
        const char* startsWith; // nullptr: served
    };
    const Case cases[] = {
        {Request::SendData, 0, true, "Нет ни одного табло"},
        {Request::SendData, 3, false, "Нет сообщения"},
        {Request::SendData, 1, true, nullptr},
        {Request::GetData, 1, false, "Некуда принять"},
        {Request::GetData, 0, false, "Нет ни одного табло"},
        {Request::SendTime, 1, false, nullptr},
        {Request::SendTime, 0, true, "Нет ни одного табло"},
    };
    for (const Case& c : cases) {
        const QString why = RequestRefusal(c.request, c.boards, c.document);
        if (c.startsWith)
            EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.startsWith))) << qPrintable(why);
        else
            EXPECT_TRUE(why.isEmpty()) << qPrintable(why);
    }
}

} // namespace
