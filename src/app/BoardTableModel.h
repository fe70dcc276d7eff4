#pragma once
// The board table's rows: one per board of the list, with what is known of its link (the state,
// the last contact, the last outcome and the last message sent). Needs no window: the table view
// shows it through BoardTableFilter, and tests drive it directly. The statuses come as
// BoardStatus values: the whole set at once (SetStatuses), one board's live outcome
// (UpdateStatus), or a batch of them (UpdateStatuses: one change signal for the lot, so a pass
// over many boards costs the view one repaint per batch, not one per board). A board without a
// status shows "не проверялось". Besides the boards of the profile it lists the boards of other
// sites, as their gateways publish them on the broker (RemoteSites): a row is the pair (site,
// number), and a local board has no site. A remote row's "Результат" may be a note of its own
// while a command through the broker waits for its answer. UI thread only.

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "journal/BoardStatus.h"
#include "link/BoardResult.h"
#include "link/OutcomeClass.h"

namespace ornivel {

class Board;

// A board of another site: the site's name and the board's number there.
struct RemoteBoardKey {
    QString site;
    int number = 0;
    friend bool operator==(const RemoteBoardKey&, const RemoteBoardKey&) = default;
    friend bool operator<(const RemoteBoardKey& a, const RemoteBoardKey& b) {
        return a.site != b.site ? a.site < b.site : a.number < b.number;
    }
};

// A board of another site as its gateway publishes it.
struct RemoteBoardRow {
    int number = 0;
    QString name;
    QString link;
};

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
    enum Column { Number, Name, Link, State, LastContact, Result, LastMessage, Site, ColumnCount };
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
    // shows "не проверялось". A board that already had a live outcome (UpdateStatus,
    // UpdateStatuses, ApplyResults) keeps it: the answer was read before it. Clears a note set by
    // StatusesUnreadable.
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

    // ---- The boards of other sites
    // --------------------------------------------------------------- The site's boards as its
    // gateway lists them: rows added and removed to match (the statuses known of boards that stay
    // are kept). An empty list removes the site's rows.
    void SetSiteBoards(const QString& site, const std::vector<RemoteBoardRow>& boards);
    // A remote board's published state: its name, link and status (a board not listed yet gets
    // its row).
    void UpdateRemoteBoard(const QString& site, const RemoteBoardRow& board,
                           const BoardStatus& status);
    // The board's status as a command's result leaves it, the note cleared.
    void UpdateRemoteStatus(const RemoteBoardKey& key, const BoardStatus& status);
    // What "Результат" says instead of the outcome while a command waits, or when its answer
    // never came; empty: the outcome again.
    void SetRemoteNote(const RemoteBoardKey& key, const QString& note);
    std::optional<BoardStatus> RemoteStatus(const RemoteBoardKey& key) const;

    // ---- Reading --------------------------------------------------------------------------------
    // The row of a board of the profile (not of another site), or -1.
    int RowOf(int number) const;
    int RowOf(const RemoteBoardKey& key) const;
    int NumberAt(int row) const { return rows_[std::size_t(row)].number; }
    // The row's site; empty for a board of the profile.
    const QString& SiteAt(int row) const { return rows_[std::size_t(row)].site; }
    bool IsRemoteAt(int row) const { return !SiteAt(row).isEmpty(); }
    // What the search looks in: the number, the name and the link, folded to lower case.
    const QString& SearchTextAt(int row) const { return KeysAt(row).search; }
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
    // A row's name, link and site folded to lower case for sorting, and its search text.
    struct Keys {
        QString name, link, site;
        QString search;
    };
    struct Row {
        int number = 0;
        QString site; // empty: a board of the profile
        QString name;
        QString link;
        BoardStatus status;
        QString note;      // a remote command's note in place of the outcome
        bool live = false; // the status is a live outcome, newer than anything the journal says
        // Folded when the search or a sort by text first asks, so that a long list is shown
        // without folding every row first; a change of name, link or site makes a new row.
        mutable std::optional<Keys> keys;
    };
    static Row RowFor(const Board& board);
    static Row RemoteRowFor(const QString& site, const RemoteBoardRow& board);
    static Keys FoldedKeys(const Row& row);
    const Keys& KeysAt(int row) const;
    // A row made again for its board (a change, a new list) takes the status it had.
    static void KeepStatus(Row& row, Row&& before);
    // Rows [first, last] changed in the status columns (and the note's).
    void StatusRowsChanged(int first, int last);
    void Reindex();
    // Puts the status into its row (a live one, or one the journal answered, which does not
    // replace a live one); the row's index, or -1 for a board not in the table or left as it was.
    int StoreStatus(const BoardStatus& status, bool live);
    QDateTime Now() const;

    std::function<QDateTime()> clock_;
    std::vector<Row> rows_;
    std::unordered_map<int, int> rowOfNumber_;
    std::map<RemoteBoardKey, int> rowOfRemote_;
    QString statusNote_;
};

} // namespace ornivel
