#include "registry/BoardList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "registry/BoardValidation.h"

namespace ornivel {
namespace {

const QString kActivePageKey = QStringLiteral("ActivePage");

} // namespace

std::optional<int> BoardNumberOfSection(const QString& section) {
    if (!section.startsWith(QLatin1String("TBL"), Qt::CaseInsensitive))
        return std::nullopt;
    return ParseBoardNumber(QStringView(section).sliced(3));
}

void SaveActivePage(ProfileFile& profile, int index) {
    profile.WriteInteger(QLatin1String(kSettingSection), kActivePageKey, index);
}

std::optional<int> ParseBoardNumber(QStringView text) {
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString BoardTabName(int number) {
    return QStringLiteral("ID") + QString::number(number);
}

std::optional<int> BoardNumberOfTab(const QString& tabName) {
    return ParseBoardNumber(QStringView(tabName).mid(2));
}

BoardList::BoardList(ProfileFile profile, RegisterHook boardTabHook)
    : profile_(std::move(profile))
    , boardTabHook_(std::move(boardTabHook)) {}

void BoardList::Register(std::unique_ptr<Board> board) {
    boards_.push_back(std::move(board));
    if (boardTabHook_)
        boardTabHook_(*boards_.back());
}

int BoardList::LoadBoards() {
    const IniDocument doc = profile_.Load();
    const BoardFields defaults = BoardFields::LoadDefaults();
    std::unordered_set<int> loaded;
    for (const QString& section : doc.Sections()) {
        const std::optional<int> number = BoardNumberOfSection(section);
        if (!number)
            continue;
        maxBoardNumber_ = std::max(maxBoardNumber_, *number);
        // The profile routines reach only the first of two sections for one number.
        if (!loaded.insert(*number).second)
            continue;
        BoardFields fields = ReadRecord(doc, section, defaults, BoardKeys());
        WarnOfStoredBoard(section, fields);
        Register(std::make_unique<Board>(*number, section, profile_, std::move(fields)));
    }
    const int activePage = ReadInteger(doc, QLatin1String(kSettingSection), kActivePageKey, 0);
    return activePage >= 0 && activePage <= int(boards_.size()) ? activePage : 0;
}

Board& BoardList::AddBoard(const BoardFields& f) {
    int number = 0;
    profile_.Edit([&](IniDocument& doc) {
        int highest = maxBoardNumber_;
        for (const QString& section : doc.Sections())
            if (const std::optional<int> n = BoardNumberOfSection(section))
                highest = std::max(highest, *n);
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
    profile_.EraseSection(index >= 0 ? boards_[index]->Section() : BoardSection(number));
    if (index < 0)
        return false;
    if (currentBoard_ == boards_[index].get())
        currentBoard_ = nullptr;
    boards_.erase(boards_.begin() + index);
    return true;
}

int BoardList::FindBoard(int number) {
    const int index = IndexOf(number);
    if (index >= 0)
        currentBoard_ = boards_[index].get();
    return index;
}

int BoardList::BoardIndexOfTab(const QString& tabName) {
    if (tabName == QLatin1String(kAllBoardsTabName))
        return -1;
    const std::optional<int> number = BoardNumberOfTab(tabName);
    return number ? FindBoard(*number) : -1;
}

std::vector<Board*> BoardList::TargetsOfTab(const QString& tabName) const {
    std::vector<Board*> out;
    if (tabName == QLatin1String(kAllBoardsTabName)) {
        for (const auto& t : boards_)
            out.push_back(t.get());
        return out;
    }
    if (const std::optional<int> number = BoardNumberOfTab(tabName))
        if (const int index = IndexOf(*number); index >= 0)
            out.push_back(boards_[index].get());
    return out;
}

} // namespace ornivel
