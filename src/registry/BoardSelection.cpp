#include "registry/BoardSelection.h"

#include <algorithm>
#include <utility>

namespace ornivel {
namespace {

constexpr char kAllBoardsTabName[] = "AllTablo";
constexpr char kBoardTabPrefix[] = "ID";

} // namespace

BoardSelection BoardSelection::All() {
    return {Kind::All, {}};
}

BoardSelection BoardSelection::One(int number) {
    return {Kind::One, {number}};
}

BoardSelection BoardSelection::Set(std::vector<int> numbers) {
    // unique drops only neighbouring repeats, so the sort comes first: {7, 3, 7} becomes {3, 7}.
    // Sets given in a different order therefore compare equal.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return {Kind::Set, std::move(numbers)};
}

std::optional<BoardSelection> BoardSelection::FromTabName(QStringView tabName) {
    if (tabName == QLatin1String(kAllBoardsTabName))
        return All();
    if (!tabName.startsWith(QLatin1String(kBoardTabPrefix)))
        return std::nullopt;
    bool ok = false;
    // The 2 is the length of kBoardTabPrefix; the two must change together.
    const int number = tabName.sliced(2).toInt(&ok, 10);
    // Only the spelling the ribbon writes: "ID07", "ID+7" or "ID 7" name no tab.
    if (!ok || One(number).TabName() != tabName)
        return std::nullopt;
    return One(number);
}

QString BoardSelection::TabName() const {
    switch (kind_) {
    case Kind::All:
        return QLatin1String(kAllBoardsTabName);
    case Kind::One:
        return QLatin1String(kBoardTabPrefix) + QString::number(numbers_.front());
    case Kind::Set:
        break;
    }
    return {};
}

std::optional<int> BoardSelection::OneBoard() const {
    return kind_ != Kind::All && numbers_.size() == 1 ? std::optional<int>(numbers_.front())
                                                      : std::nullopt;
}

bool BoardSelection::Includes(int number) const {
    // All carries no numbers, so its kind is tested first. The binary search depends on the order
    // Set establishes; an empty set includes nothing.
    return kind_ == Kind::All || std::binary_search(numbers_.begin(), numbers_.end(), number);
}

QString BoardCaption(int number, const QString& name, CaptionForm form) {
    const QString trimmed = name.trimmed();
    // A blank name falls back to the number, without quotation marks even for Quoted: board 7
    // becomes "Табло 7", or "табло 7" in a sentence.
    if (trimmed.isEmpty())
        return (form == CaptionForm::InSentence ? QStringLiteral("табло %1")
                                                : QStringLiteral("Табло %1"))
            .arg(number);
    switch (form) {
    case CaptionForm::AsTyped:
        // Blanks around the name are kept here; the trimmed copy served only the test above.
        return name;
    case CaptionForm::Quoted:
        return QStringLiteral("Табло «%1»").arg(trimmed);
    case CaptionForm::InSentence:
        break;
    }
    return trimmed;
}

} // namespace ornivel
