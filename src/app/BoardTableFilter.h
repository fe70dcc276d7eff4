#pragma once
// What the board table shows of its model, and in which order: the rows whose number, name, link
// or site holds the search text (case folded), in the chosen state, optionally only the boards a
// local pass failed on; sorted by any column through the model's sort keys. Needs no window. UI
// thread only.

#include <QSortFilterProxyModel>
#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

#include "app/BoardTableModel.h"

namespace ornivel {

class BoardTableFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // Which boards by their state; Failed: the last request did not end well (not cancelled).
    enum class StateFilter { Any, Online, Offline, Never, Failed };

    explicit BoardTableFilter(BoardTableModel& model, QObject* parent = nullptr);

    void SetSearchText(const QString& text);
    void SetStateFilter(StateFilter filter);
    // Only these boards (the ones a pass failed on); nullopt: every board.
    void SetOnlyBoards(std::optional<std::vector<int>> numbers);
    bool ShowsOnlyBoards() const { return onlyBoards_.has_value(); }

    // The numbers of the boards of the profile among these rows of the filter, in the order
    // given, each once; rows of other sites are left out.
    std::vector<int> NumbersOf(const QModelIndexList& rows) const;
    // The boards of other sites among these rows, in the order given, each once.
    std::vector<RemoteBoardKey> RemoteBoardsOf(const QModelIndexList& rows) const;
    // The filter's row of a board, or an invalid index when it is filtered out or unknown.
    QModelIndex RowOfBoard(int number) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    BoardTableModel& model_;
    QString search_; // case folded
    StateFilter state_ = StateFilter::Any;
    std::optional<std::unordered_set<int>> onlyBoards_;
};

} // namespace ornivel
