#pragma once
// The board table's rows: one per board of the list, with what is known of its link (the state,
// the last contact, the last outcome and the last message sent). Needs no window: the table view
// shows it through BoardTableFilter, and tests drive it directly. The statuses come as
// BoardStatus values: the whole set at once (SetStatuses), one board's live outcome
// (UpdateStatus), or a batch of them (UpdateStatuses: one change signal for the lot, so a pass
// over many boards costs the view one repaint per batch, not one per board). A board without a
// status shows "не проверялось". UI thread only.

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "journal/BoardStatus.h"
#include "link/BoardResult.h"
#include "link/OutcomeClass.h"

namespace ornivel {

class Board;

// The word a board's link state is shown with ("на связи", "нет связи", "не проверялось") and the
// colour of its mark.
QString BoardStateWord(BoardLinkState state);
QColor BoardStateColour(BoardLinkState state);
// The operator's short word for how a request ended ("готово", "нет ответа на соединение", …).
QString OutcomeWord(OutcomeClass outcome);
// How long ago `then` was, from `now`: "только что", "5 мин назад", "3 ч назад", "2 дн. назад";
// empty for a time not set.
QString RelativeTimeText(const QDateTime& then, const QDateTime& now);
// The exact local time a tooltip shows: "15.12.2026 23:54:01"; empty for a time not set.
QString ExactTimeText(const QDateTime& time);
// How a board is reached, as the table shows it: "192.168.0.7:47010" or "192.168.0.7" for TCP,
// the port for a serial line.
QString BoardLinkText(int mode, const QString& address, std::optional<int> tcpPort,
                      const QString& serialPort);

class BoardTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Name, Link, State, LastContact, Result, LastMessage, ColumnCount };
    // The role the filter sorts by: a number, a text already folded to lower case, or a time.
    static constexpr int kSortRole = Qt::UserRole + 1;

    // clock: the time relative times are counted from (the computer's clock when empty).
    explicit BoardTableModel(std::function<QDateTime()> clock = {}, QObject* parent = nullptr);

    // ---- The boards -----------------------------------------------------------------------------
    // The rows for these boards, in this order (a reset; the statuses known are kept).
    void SetBoards(const std::vector<const Board*>& boards);
    void AddBoard(const Board& board);
    // The board's name or link changed.
    void ChangeBoard(const Board& board);
    void RemoveBoard(int number);

    // ---- The statuses ---------------------------------------------------------------------------
    // Every board's status at once (the journal's answer at the start); a board without one
    // shows "не проверялось". Clears a note set by StatusesUnreadable.
    void SetStatuses(const std::vector<BoardStatus>& statuses);
    // One board's live outcome.
    void UpdateStatus(const BoardStatus& status);
    // Several boards' outcomes as one change (the rows between the first and last touched).
    void UpdateStatuses(const std::vector<BoardStatus>& statuses);
    // Boards of a pass as they finished, each added to the board's status (ApplyResult), as
    // one change.
    void ApplyResults(const std::vector<BoardResult>& results);
    // The statuses could not be read: every board shows "не проверялось", and `why` is kept for
    // the table to say once.
    void StatusesUnreadable(const QString& why);
    const QString& StatusNote() const { return statusNote_; }
    // The relative times are counted again from the clock (the table calls it now and then).
    void RefreshTimes();

    // ---- Reading --------------------------------------------------------------------------------
    int RowOf(int number) const;
    int NumberAt(int row) const { return rows_[std::size_t(row)].number; }
    // What the search looks in: the number, the name and the link, folded to lower case.
    const QString& SearchTextAt(int row) const { return rows_[std::size_t(row)].searchText; }
    BoardLinkState StateAt(int row) const { return rows_[std::size_t(row)].status.state; }
    const std::optional<OutcomeClass>& OutcomeAt(int row) const {
        return rows_[std::size_t(row)].status.lastOutcome;
    }
    // The key a column sorts by (what kSortRole gives).
    QVariant SortKey(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The note of StatusesUnreadable changed (empty: cleared).
    void StatusNoteChanged(const QString& note);

private:
    struct Row {
        int number = 0;
        QString name;
        QString link;
        QString nameKey, linkKey; // folded to lower case, for sorting
        QString searchText;
        BoardStatus status;
    };
    static Row RowFor(const Board& board);
    void Reindex();
    // Puts the status into its row; the row's index, or -1 for a board not in the table.
    int StoreStatus(const BoardStatus& status);
    QDateTime Now() const;

    std::function<QDateTime()> clock_;
    std::vector<Row> rows_;
    std::unordered_map<int, int> rowOfNumber_;
    QString statusNote_;
};

} // namespace ornivel
