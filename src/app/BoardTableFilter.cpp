/*
 * Chooses which rows of the board table are shown and in what order, as a proxy over
 * BoardTableModel. The setters store one criterion and invalidate the row filter, upon which Qt
 * asks filterAcceptsRow about the source rows again. Both filterAcceptsRow and lessThan get source
 * rows and read the model directly, while the selection helpers get proxy rows and must map them
 * first. A selection can mix the profile's own boards with those of other sites, so one helper
 * collects plain numbers and the other site and number pairs.
 */
#include "app/BoardTableFilter.h"

#include <algorithm>
#include <set>

#include "app/BoardTableModel.h"

namespace ornivel {

BoardTableFilter::BoardTableFilter(BoardTableModel& model, QObject* parent)
    : QSortFilterProxyModel(parent)
    , model_(model) {
    setSourceModel(&model);
    setSortRole(BoardTableModel::kSortRole);
}

void BoardTableFilter::SetSearchText(const QString& text) {
    // The model's search text is case folded too, so a plain substring test is enough later. Text
    // that differs only in case or outer spaces folds to the same string and causes no new
    // filtering.
    const QString folded = text.trimmed().toCaseFolded();
    if (folded == search_)
        return;
    search_ = folded;
    invalidateRowsFilter();
}

void BoardTableFilter::SetStateFilter(StateFilter filter) {
    if (filter == state_)
        return;
    state_ = filter;
    invalidateRowsFilter();
}

void BoardTableFilter::SetOnlyBoards(std::optional<std::vector<int>> numbers) {
    // An empty list is not the same as nullopt: it leaves an empty set, which hides every row.
    if (numbers)
        onlyBoards_.emplace(numbers->begin(), numbers->end());
    else
        onlyBoards_.reset();
    invalidateRowsFilter();
}

std::vector<int> BoardTableFilter::NumbersOf(const QModelIndexList& rows) const {
    std::vector<int> numbers;
    std::unordered_set<int> seen;
    for (const QModelIndex& row : rows) {
        // The indexes must come from this proxy. A selection may hold several cells of one row,
        // hence the set that drops repeated numbers.
        const QModelIndex source = mapToSource(row);
        if (!source.isValid() || model_.IsRemoteAt(source.row()))
            continue;
        const int number = model_.NumberAt(source.row());
        if (seen.insert(number).second)
            numbers.push_back(number);
    }
    return numbers;
}

std::vector<RemoteBoardKey> BoardTableFilter::RemoteBoardsOf(const QModelIndexList& rows) const {
    std::vector<RemoteBoardKey> keys;
    std::set<RemoteBoardKey> seen;
    for (const QModelIndex& row : rows) {
        const QModelIndex source = mapToSource(row);
        if (!source.isValid() || !model_.IsRemoteAt(source.row()))
            continue;
        // The site belongs to the key because two sites may each have a board of the same number.
        RemoteBoardKey key{model_.SiteAt(source.row()), model_.NumberAt(source.row())};
        if (seen.insert(key).second)
            keys.push_back(std::move(key));
    }
    return keys;
}

QModelIndex BoardTableFilter::RowOfBoard(int number) const {
    const int row = model_.RowOf(number);
    // mapFromSource gives an invalid index for a row the filter hides, so hidden and unknown
    // boards look alike to the caller.
    return row < 0 ? QModelIndex() : mapFromSource(model_.index(row, 0));
}

bool BoardTableFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // The failed boards are those of a local pass: another site's board of the same number is
    // not one of them.
    if (onlyBoards_ &&
        (model_.IsRemoteAt(sourceRow) || !onlyBoards_->contains(model_.NumberAt(sourceRow))))
        return false;
    switch (state_) {
    case StateFilter::Any:
        break;
    case StateFilter::Online:
        if (model_.StateAt(sourceRow) != BoardLinkState::Online)
            return false;
        break;
    case StateFilter::Offline:
        if (model_.StateAt(sourceRow) != BoardLinkState::Offline)
            return false;
        break;
    case StateFilter::Never:
        if (model_.StateAt(sourceRow) != BoardLinkState::Never)
            return false;
        break;
    // This case goes by the last outcome, not by the link state, so a board with no outcome yet is
    // rejected whatever its state.
    case StateFilter::Failed: {
        const std::optional<OutcomeClass>& outcome = model_.OutcomeAt(sourceRow);
        if (!outcome || *outcome == OutcomeClass::Done || *outcome == OutcomeClass::Cancelled)
            return false;
        break;
    }
    }
    return search_.isEmpty() || model_.SearchTextAt(sourceRow).contains(search_);
}

bool BoardTableFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int l = left.row();
    const int r = right.row();
    // The number is its own key: the table's first order, by number, makes no key objects.
    if (left.column() == BoardTableModel::Number) {
        if (model_.NumberAt(l) != model_.NumberAt(r))
            return model_.NumberAt(l) < model_.NumberAt(r);
    } else {
        // Keys of one column share a type (int, qint64 or QString), which is what makes them
        // comparable here.
        const QPartialOrdering order =
            QVariant::compare(model_.SortKey(l, left.column()), model_.SortKey(r, right.column()));
        if (order != QPartialOrdering::Equivalent)
            return order == QPartialOrdering::Less;
    }
    // Equal keys: the boards in site, number order.
    const int bySite = model_.SiteAt(l).compare(model_.SiteAt(r));
    // The tie-break gives rows with equal keys a fixed order. An empty site compares lowest, so
    // with equal keys the profile's own boards precede those of other sites.
    return bySite != 0 ? bySite < 0 : model_.NumberAt(l) < model_.NumberAt(r);
}

} // namespace ornivel
