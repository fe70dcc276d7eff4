/*
 * Keeps the boards in memory in step with their sections in the settings file. Loading turns each
 * section named TBL plus a number into a board, once per number; adding writes the new section
 * before the board joins the list, and deleting erases the section before the board leaves it.
 * Loaded and new boards both pass through Register, which hands them to the tab hook. Lookups go
 * from tab name to board number to list index.
 */
#include "registry/TabloList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace ornivel {
namespace {

const QString kActivePageKey = QStringLiteral("ActivePage");

} // namespace

// The prefix matches in any letter case, so "tbl7" gives 7. The match also guarantees the three
// characters that sliced needs.
std::optional<int> BoardNumberOfSection(const QString& section) {
    if (!section.startsWith(QLatin1String("TBL"), Qt::CaseInsensitive))
        return std::nullopt;
    return ParseBoardNumber(QStringView(section).sliced(3));
}

void SaveActivePage(ProfileFile& profile, int index) {
    profile.WriteInteger(QLatin1String(kSettingSection), kActivePageKey, index);
}

// Stricter than toInt alone: "", "-", "+5" and " 5" give nullopt, as does a number too large for
// int. "007" gives 7, so differently spelled sections can share one number.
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

QString TabloTabName(int number) {
    return QStringLiteral("ID") + QString::number(number);
}

std::optional<int> BoardNumberOfTab(const QString& tabName) {
    return ParseBoardNumber(QStringView(tabName).mid(2));
}

TabloList::TabloList(ProfileFile profile, RegisterHook addTabloTab)
    : profile_(std::move(profile))
    , addTabloTab_(std::move(addTabloTab)) {}

void TabloList::Register(std::unique_ptr<TTablo> tablo) {
    // The list takes ownership before the hook runs, so the hook gets a board that is already in
    // place.
    tablos_.push_back(std::move(tablo));
    if (addTabloTab_)
        addTabloTab_(*tablos_.back());
}

int TabloList::LoadTablos() {
    const IniDocument doc = profile_.Load();
    const TabloFields defaults = TabloFields::LoadDefaults();
    std::unordered_set<int> loaded;
    for (const QString& section : doc.Sections()) {
        const std::optional<int> number = BoardNumberOfSection(section);
        if (!number)
            continue;
        maxTabloNumber_ = std::max(maxTabloNumber_, *number);
        // The profile routines reach only the first of two sections for one number.
        if (!loaded.insert(*number).second)
            continue;
        Register(std::make_unique<TTablo>(*number, section, profile_,
                                          ReadRecord(doc, section, defaults, TabloKeys())));
    }
    const int activePage = ReadInteger(doc, QLatin1String(kSettingSection), kActivePageKey, 0);
    // The upper bound includes the size itself: with 3 boards, 0 to 3 pass and 4 falls back to 0.
    return activePage >= 0 && activePage <= int(tablos_.size()) ? activePage : 0;
}

TTablo& TabloList::AddTablo(const TabloFields& f) {
    int number = 0;
    profile_.Edit([&](IniDocument& doc) {
        // Counts both the remembered maximum and the sections now in the file: with 3 remembered
        // and a TBL7 present, the new board gets 8. DeleteTablo leaves the maximum alone, so a
        // deleted board's number is not handed out again by this list.
        int highest = maxTabloNumber_;
        for (const QString& section : doc.Sections())
            if (const std::optional<int> n = BoardNumberOfSection(section))
                highest = std::max(highest, *n);
        if (highest == std::numeric_limits<int>::max())
            throw std::overflow_error("No board number is left for a new board");
        number = highest + 1;
        WriteRecord(doc, TabloSection(number), f, TabloKeys());
    });
    maxTabloNumber_ = number;
    Register(std::make_unique<TTablo>(number, TabloSection(number), profile_, f));
    return *tablos_.back();
}

int TabloList::IndexOf(int number) const {
    for (std::size_t i = 0; i < tablos_.size(); ++i)
        if (tablos_[i]->Number() == number)
            return int(i);
    return -1;
}

bool TabloList::DeleteTablo(int number) {
    const int index = IndexOf(number);
    // A listed board is erased under the section name it was loaded from, which may be spelled
    // differently from TabloSection(number).
    profile_.EraseSection(index >= 0 ? tablos_[index]->Section() : TabloSection(number));
    if (index < 0)
        return false;
    // currentTablo_ does not own the board, so it must be cleared before the erase destroys the
    // object.
    if (currentTablo_ == tablos_[index].get())
        currentTablo_ = nullptr;
    tablos_.erase(tablos_.begin() + index);
    return true;
}

// A miss returns -1 and leaves the current board as it was.
int TabloList::FindTablo(int number) {
    const int index = IndexOf(number);
    if (index >= 0)
        currentTablo_ = tablos_[index].get();
    return index;
}

int TabloList::GetCurrentTablo(const QString& tabName) {
    if (tabName == QLatin1String(kAllTabloTabName))
        return -1;
    const std::optional<int> number = BoardNumberOfTab(tabName);
    return number ? FindTablo(*number) : -1;
}

// Unlike GetCurrentTablo, this leaves the current board unchanged. The returned pointers stay
// owned by the list and must not be kept past the board's deletion.
std::vector<TTablo*> TabloList::TargetsOfTab(const QString& tabName) const {
    std::vector<TTablo*> out;
    if (tabName == QLatin1String(kAllTabloTabName)) {
        for (const auto& t : tablos_)
            out.push_back(t.get());
        return out;
    }
    if (const std::optional<int> number = BoardNumberOfTab(tabName))
        if (const int index = IndexOf(*number); index >= 0)
            out.push_back(tablos_[index].get());
    return out;
}

} // namespace ornivel
