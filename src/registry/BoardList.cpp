#include "registry/BoardList.h"

#include <algorithm>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include "registry/BoardValidation.h"

namespace ornivel {
namespace {

const QString kActivePageKey = QStringLiteral("ActivePage");

// A long list's records are read on several threads at once, each thread a run of sections in
// turn: a record is one pass over its own section (IniDocument::VisitKeys), which leaves the
// document as it was. A short list is read on the calling thread alone.
constexpr std::size_t kRecordsPerThread = 1000;
constexpr unsigned kMostReadingThreads = 8;

std::vector<BoardFields> ReadBoardRecords(const IniDocument& doc,
                                          const std::vector<QString>& sections) {
    const BoardFields defaults = BoardFields::LoadDefaults();
    std::vector<BoardFields> fields(sections.size());
    const auto read = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            fields[i] = ReadRecord(doc, sections[i], defaults, BoardKeys());
    };
    const std::size_t threads = std::clamp<std::size_t>(
        sections.size() / kRecordsPerThread, 1,
        std::clamp(std::thread::hardware_concurrency(), 1u, kMostReadingThreads));
    const auto start = [&](std::size_t part) { return sections.size() * part / threads; };
    std::vector<std::future<void>> others;
    for (std::size_t part = 1; part < threads; ++part)
        others.push_back(std::async(std::launch::async, read, start(part), start(part + 1)));
    read(0, start(1));
    for (std::future<void>& other : others)
        other.get(); // an exception of that thread's reading, thrown here
    return fields;
}

} // namespace

std::optional<int> BoardNumberOfSection(const QString& section) {
    const QStringView name(section);
    if (name.size() < 3 || !SameKeyName(name.first(3), QLatin1StringView("TBL")))
        return std::nullopt;
    return ParseBoardNumber(name.sliced(3));
}

void SaveActivePage(ProfileFile& profile, int index) {
    profile.WriteInteger(QLatin1String(kSettingSection), kActivePageKey, index);
}

std::optional<int> ParseBoardNumber(QStringView text) {
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Every section's name is looked at as the list loads: the digits are read here.
    constexpr qint64 kMostDigitsValue = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = std::min(value * 10 + (text[i].unicode() - u'0'), kMostDigitsValue + 1);
    }
    if (digitsFrom == 1)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

BoardList::BoardList(ProfileFile profile, RegisterHook boardTabHook)
    : profile_(std::move(profile))
    , boardTabHook_(std::move(boardTabHook)) {}

void BoardList::Register(std::unique_ptr<Board> board) {
    // The board joins before the hook runs, so the hook already finds it in the list.
    boards_.push_back(std::move(board));
    if (boardTabHook_)
        boardTabHook_(*boards_.back());
}

int BoardList::LoadBoards() {
    const IniDocument doc = profile_.Load();
    return LoadBoards(doc, ReadStoredBoards(doc));
}

StoredBoards ReadStoredBoards(const IniDocument& doc) {
    const QStringList all = doc.Sections();
    StoredBoards stored;
    std::unordered_set<int> loaded;
    stored.sections.reserve(std::size_t(all.size()));
    stored.numbers.reserve(std::size_t(all.size()));
    loaded.reserve(std::size_t(all.size()));
    for (const QString& section : all) {
        const std::optional<int> number = BoardNumberOfSection(section);
        if (!number)
            continue;
        stored.highestNumber = std::max(stored.highestNumber, *number);
        // The profile routines reach only the first of two sections for one number.
        if (!loaded.insert(*number).second)
            continue;
        stored.sections.push_back(section);
        stored.numbers.push_back(*number);
    }
    stored.records = ReadBoardRecords(doc, stored.sections);
    return stored;
}

int BoardList::LoadBoards(const IniDocument& doc, StoredBoards stored) {
    maxBoardNumber_ = std::max(maxBoardNumber_, stored.highestNumber);
    for (std::size_t i = 0; i < stored.sections.size(); ++i) {
        WarnOfStoredBoard(stored.sections[i], stored.records[i]);
        Register(std::make_unique<Board>(stored.numbers[i], stored.sections[i], profile_,
                                         std::move(stored.records[i])));
    }
    const int activePage = ReadInteger(doc, QLatin1String(kSettingSection), kActivePageKey, 0);
    return activePage >= 0 && activePage <= int(boards_.size()) ? activePage : 0;
}

Board& BoardList::AddBoard(const BoardFields& f) {
    int number = 0;
    profile_.Edit([&](IniDocument& doc) {
        // Starting from the remembered maximum keeps the number of a deleted board from being
        // reused while this list lives. With 4 here and "TBL7" in the file, the new board gets 8.
        int highest = maxBoardNumber_;
        for (const QString& section : doc.Sections())
            if (const std::optional<int> n = BoardNumberOfSection(section))
                highest = std::max(highest, *n);
        // Tested before the addition below, which would overflow.
        if (highest == std::numeric_limits<int>::max())
            throw std::overflow_error("No board number is left for a new board");
        number = highest + 1;
        WriteRecord(doc, BoardSection(number), f, BoardKeys());
    });
    maxBoardNumber_ = number;
    Register(std::make_unique<Board>(number, BoardSection(number), profile_, f));
    return *boards_.back();
}

int BoardList::IndexOf(int number) const {
    for (std::size_t i = 0; i < boards_.size(); ++i)
        if (boards_[i]->Number() == number)
            return int(i);
    return -1;
}

bool BoardList::DeleteBoard(int number) {
    const int index = IndexOf(number);
    // A loaded section may be spelled "TBL07", which BoardSection(7) would not reproduce, so the
    // board's own section name is used when there is one.
    profile_.EraseSection(index >= 0 ? boards_[index]->Section() : BoardSection(number));
    if (index < 0)
        return false;
    boards_.erase(boards_.begin() + index);
    return true;
}

Board* BoardList::Find(int number) const {
    const int index = IndexOf(number);
    return index >= 0 ? boards_[std::size_t(index)].get() : nullptr;
}

Board* BoardList::OneBoardOf(const BoardSelection& selection) const {
    const std::optional<int> number = selection.OneBoard();
    return number ? Find(*number) : nullptr;
}

std::vector<Board*> BoardList::TargetsOf(const BoardSelection& selection) const {
    std::vector<Board*> out;
    // Walking the boards rather than the selection gives list order and passes over selected
    // numbers that no board has.
    for (const auto& board : boards_)
        if (selection.Includes(board->Number()))
            out.push_back(board.get());
    return out;
}

} // namespace ornivel
