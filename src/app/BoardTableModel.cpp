/*
 * Holds the board table's rows and turns them into display text, colours, tooltips and sort keys.
 * Rows are of two kinds, told apart by the site: empty for the profile's own boards, set for
 * boards reached through another site's gateway; each kind has its own index from key to row.
 * Every change finds its row through these indexes, replaces or edits it, and signals the affected
 * cells, so the indexes must match the row positions whenever a signal goes out. Statuses of the
 * profile's boards come either from a bulk load or live, and a live one is never overwritten by a
 * load.
 */
#include "app/BoardTableModel.h"

#include <algorithm>
#include <iterator>

#include "journal/PassJournal.h"
#include "registry/Board.h"
#include "registry/BoardSelection.h"

namespace ornivel {
namespace {

// The one mode whose link is an address with an optional port; every other mode shows the serial
// port.
constexpr int kTcpMode = 1;

// The state's place when the table is sorted by it: the boards that need a look first.
int StateRank(BoardLinkState state) {
    switch (state) {
    case BoardLinkState::Offline:
        return 0;
    case BoardLinkState::Never:
        return 1;
    case BoardLinkState::Online:
        break;
    }
    return 2;
}

// A time as a sort key: a time not set sorts before every other.
qint64 TimeKey(const QDateTime& time) {
    // Times from 1970 on give zero or more milliseconds, so -1 falls before them.
    return time.isValid() ? time.toMSecsSinceEpoch() : -1;
}

} // namespace

// Never leaves the switch and shares the final return. With no default label, compilers can warn
// when a new state is not handled.
QString BoardStateWord(BoardLinkState state) {
    switch (state) {
    case BoardLinkState::Online:
        return QStringLiteral("на связи");
    case BoardLinkState::Offline:
        return QStringLiteral("нет связи");
    case BoardLinkState::Never:
        break;
    }
    return QStringLiteral("не проверялось");
}

QColor BoardStateColour(BoardLinkState state) {
    switch (state) {
    case BoardLinkState::Online:
        return QColor(0x2E, 0xA0, 0x43); // green
    case BoardLinkState::Offline:
        return QColor(0xD9, 0x3A, 0x2B); // red
    case BoardLinkState::Never:
        break;
    }
    return QColor(0x8A, 0x8A, 0x8A); // grey
}

QString OutcomeWord(OutcomeClass outcome) {
    switch (outcome) {
    case OutcomeClass::Done:
        return QStringLiteral("готово");
    case OutcomeClass::Refused:
        return QStringLiteral("отказ в соединении");
    case OutcomeClass::ConnectTimeout:
        return QStringLiteral("нет ответа на соединение");
    case OutcomeClass::Unreachable:
        return QStringLiteral("адрес недоступен");
    case OutcomeClass::WriteFailed:
        return QStringLiteral("ошибка передачи");
    case OutcomeClass::NoReply:
        return QStringLiteral("табло не ответило");
    case OutcomeClass::ReplyBrokeOff:
        return QStringLiteral("ответ оборвался");
    case OutcomeClass::ReplyTooLong:
        return QStringLiteral("ответ слишком длинный");
    case OutcomeClass::Cancelled:
        break;
    }
    return QStringLiteral("отменено");
}

QString RelativeTimeText(const QDateTime& then, const QDateTime& now) {
    if (!then.isValid())
        return {};
    // A time ahead of now, as when clocks differ, counts as zero seconds and reads as just now.
    // The divisions below round down: 3599 s gives 59 minutes, 7199 s gives 1 hour, 86400 s gives
    // 1 day.
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("только что");
    if (seconds < 3600)
        return QStringLiteral("%1 мин назад").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 ч назад").arg(seconds / 3600);
    return QStringLiteral("%1 дн. назад").arg(seconds / 86400);
}

QString ExactTimeText(const QDateTime& time) {
    // Stored times may be in UTC, so the text is converted to the computer's local time.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                          : QString();
}

QString BoardLinkText(int mode, const QString& address, std::optional<int> tcpPort,
                      const QString& serialPort) {
    if (mode != kTcpMode)
        return serialPort;
    return tcpPort ? QStringLiteral("%1:%2").arg(address).arg(*tcpPort) : address;
}

BoardTableModel::BoardTableModel(std::function<QDateTime()> clock, QObject* parent)
    : QAbstractTableModel(parent)
    , clock_(std::move(clock)) {}

QDateTime BoardTableModel::Now() const {
    // An empty clock function means the system time; passing one lets the caller fix what counts
    // as now.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

// Builds a row from the board's settings alone. The site stays empty, which marks the row as the
// profile's own, and the status is blank but for the number, so a caller replacing a row must
// carry the old status over with KeepStatus.
BoardTableModel::Row BoardTableModel::RowFor(const Board& board) {
    const BoardFields& f = board.Fields();
    Row row;
    row.number = board.Number();
    row.name = BoardCaption(board.Number(), f.Name);
    row.link = BoardLinkText(f.Mode, f.IPAdress, f.TCPPort, f.ComPort);
    row.status.board = row.number;
    return row;
}

BoardTableModel::Row BoardTableModel::RemoteRowFor(const QString& site,
                                                   const RemoteBoardRow& board) {
    Row row;
    row.number = board.number;
    row.site = site;
    row.name = BoardCaption(board.number, board.name);
    row.link = board.link;
    row.status.board = board.number;
    return row;
}

BoardTableModel::Keys BoardTableModel::FoldedKeys(const Row& row) {
    Keys k{row.name.toCaseFolded(), row.link.toCaseFolded(), row.site.toCaseFolded(), {}};
    // The line breaks keep neighbouring fields apart: without them board 12 with a name starting
    // with 3 would be found by the search 123. The site is added only for boards that have one.
    k.search = QString::number(row.number) + u'\n' + k.name + u'\n' + k.link;
    if (!k.site.isEmpty())
        k.search += u'\n' + k.site;
    return k;
}

// Folds the row's texts on first use and keeps them, since sorting and searching ask for them many
// times. The cache is written from a const method, so even reads belong to one thread. Nothing
// resets it: a changed name, link or site must come in as a newly built row, whose keys are empty,
// while status and note may be edited in place. The reference is valid only until the rows change.
const BoardTableModel::Keys& BoardTableModel::KeysAt(int row) const {
    const Row& r = rows_[std::size_t(row)];
    if (!r.keys)
        r.keys = FoldedKeys(r);
    return *r.keys;
}

// Rebuilds both indexes from scratch. Needed after any change that shifts rows; appending one row
// at the end needs only its own entry. If a key occurred twice, emplace would keep the first row.
void BoardTableModel::Reindex() {
    rowOfNumber_.clear();
    rowOfNumber_.reserve(rows_.size());
    rowOfRemote_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].site.isEmpty())
            rowOfNumber_.emplace(rows_[i].number, int(i));
        else
            rowOfRemote_.emplace(RemoteBoardKey{rows_[i].site, rows_[i].number}, int(i));
    }
}

// Replaces the profile's own boards with the given list, in its order, and puts the rows of other
// sites after them. A board whose number was already known keeps its status and live flag; one
// missing from the list loses them. The pointers must not be null. Later additions go to the end
// of the table, so no code may count on own boards standing before the others.
void BoardTableModel::SetBoards(const std::vector<const Board*>& boards) {
    std::unordered_map<int, Row> known;
    std::vector<Row> remote;
    for (Row& row : rows_) {
        if (row.site.isEmpty())
            known.emplace(row.number, std::move(row));
        else
            remote.push_back(std::move(row));
    }
    beginResetModel();
    rows_.clear();
    rows_.reserve(boards.size() + remote.size());
    for (const Board* board : boards) {
        rows_.push_back(RowFor(*board));
        if (const auto it = known.find(board->Number()); it != known.end())
            KeepStatus(rows_.back(), std::move(it->second));
    }
    std::move(remote.begin(), remote.end(), std::back_inserter(rows_));
    Reindex();
    endResetModel();
}

// Replaces one site's boards with the list its gateway gave. The site must not be empty, since an
// empty one stands for the profile's own boards and their rows would be replaced.
void BoardTableModel::SetSiteBoards(const QString& site,
                                    const std::vector<RemoteBoardRow>& boards) {
    // The map orders the boards by number and keeps the first of any repeated number. It points
    // into the caller's list, which outlives it.
    std::map<int, const RemoteBoardRow*> listed;
    for (const RemoteBoardRow& b : boards)
        listed.emplace(b.number, &b);
    // Nothing to do when the list is the one shown (a gateway publishes it again at every
    // connection): the view keeps its selection.
    std::size_t shown = 0;
    bool same = true;
    for (const Row& row : rows_)
        if (row.site == site) {
            ++shown;
            const auto it = listed.find(row.number);
            same = same && it != listed.end() &&
                   row.name == BoardCaption(row.number, it->second->name);
        }
    // The flag shows only that each row shown is still listed under the same caption; the count
    // catches additions. With 1 and 2 shown and 1, 2 and 3 listed, the flag stays true but 2
    // differs from 3, so the rows are rebuilt.
    if (same && shown == listed.size())
        return;
    beginResetModel();
    // Only statuses outlive the rebuild; notes are dropped with the old rows. The site's rows are
    // appended again, so they move behind those of all other sites.
    std::map<int, BoardStatus> known;
    std::erase_if(rows_, [&](Row& row) {
        if (row.site != site)
            return false;
        known.emplace(row.number, std::move(row.status));
        return true;
    });
    for (const auto& [number, board] : listed) {
        rows_.push_back(RemoteRowFor(site, *board));
        if (const auto it = known.find(number); it != known.end())
            rows_.back().status = it->second;
    }
    Reindex();
    endResetModel();
}

// Stores a remote board's description and status together, adding a row first if the board is not
// known yet.
void BoardTableModel::UpdateRemoteBoard(const QString& site, const RemoteBoardRow& board,
                                        const BoardStatus& status) {
    const RemoteBoardKey key{site, board.number};
    int row = RowOf(key);
    if (row < 0) {
        row = int(rows_.size());
        beginInsertRows({}, row, row);
        rows_.push_back(RemoteRowFor(site, board));
        // The new row is the last one, so no other entry moves and a full reindex is not needed.
        // The entry must be there before endInsertRows, because views and the proxy may query the
        // model from that signal.
        rowOfRemote_.emplace(key, row);
        endInsertRows();
    }
    Row& r = rows_[std::size_t(row)];
    Row fresh = RemoteRowFor(site, board);
    fresh.status = status;
    // The row's number is authoritative, whatever board number the given status carries.
    fresh.status.board = board.number;
    // The note survives this update, unlike in UpdateRemoteStatus. It has to be taken out before
    // the old row is overwritten on the next line.
    fresh.note = std::move(r.note);
    r = std::move(fresh);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void BoardTableModel::UpdateRemoteStatus(const RemoteBoardKey& key, const BoardStatus& status) {
    const int row = RowOf(key);
    if (row < 0)
        return;
    rows_[std::size_t(row)].status = status;
    // The Result column shows a note in place of the outcome, so the note must go for the new
    // outcome to be seen.
    rows_[std::size_t(row)].note.clear();
    StatusRowsChanged(row, row);
}

void BoardTableModel::SetRemoteNote(const RemoteBoardKey& key, const QString& note) {
    const int row = RowOf(key);
    // An unchanged note sends no signal, which spares the views a repaint.
    if (row < 0 || rows_[std::size_t(row)].note == note)
        return;
    rows_[std::size_t(row)].note = note;
    StatusRowsChanged(row, row);
}

std::optional<BoardStatus> BoardTableModel::RemoteStatus(const RemoteBoardKey& key) const {
    const int row = RowOf(key);
    // Returns a copy, so the caller may keep it while rows change; nullopt means the board has no
    // row.
    return row < 0 ? std::nullopt : std::optional(rows_[std::size_t(row)].status);
}

void BoardTableModel::StatusRowsChanged(int first, int last) {
    // Covers the block of columns from State to LastMessage, which relies on the status columns
    // standing together in the enum. A status column placed outside the block would not be
    // refreshed. Both rows must exist.
    Q_EMIT dataChanged(index(first, State), index(last, LastMessage));
}

// Appends the board after all rows, remote ones included. Its number must not be in the table yet:
// the index would keep pointing at the older row.
void BoardTableModel::AddBoard(const Board& board) {
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(RowFor(board));
    rowOfNumber_.emplace(board.Number(), at);
    endInsertRows();
}

// Finds the row by number, so it serves changes to any setting except the number itself; for an
// unknown number it does nothing.
void BoardTableModel::ChangeBoard(const Board& board) {
    const int row = RowOf(board.Number());
    if (row < 0)
        return;
    Row changed = RowFor(board);
    KeepStatus(changed, std::move(rows_[std::size_t(row)]));
    rows_[std::size_t(row)] = std::move(changed);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void BoardTableModel::RemoveBoard(int number) {
    const int row = RowOf(number);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    // The rows after the erased one have moved up by one, so the index is rebuilt before
    // endRemoveRows lets views query the model.
    Reindex();
    endRemoveRows();
}

// Status and live flag travel together. If the flag were lost, the next bulk load could replace a
// live status with an older one.
void BoardTableModel::KeepStatus(Row& row, Row&& before) {
    row.status = std::move(before.status);
    row.live = before.live;
}

// The single place where a status enters one of the profile's rows. It returns the row changed, or
// -1 when the board is unknown or when a loaded status meets a live one.
int BoardTableModel::StoreStatus(const BoardStatus& status, bool live) {
    const int row = RowOf(status.board);
    if (row < 0)
        return -1;
    Row& r = rows_[std::size_t(row)];
    if (r.live && !live)
        return -1;
    r.status = status;
    r.live = live;
    return row;
}

// Takes a bulk load of statuses. Rows that are neither remote nor live are blanked first, so a
// board missing from the load does not keep an old status. If board 5 got a live result before the
// load arrived, both loops leave it as it is.
void BoardTableModel::SetStatuses(const std::vector<BoardStatus>& statuses) {
    for (Row& row : rows_) {
        if (!row.site.isEmpty() || row.live)
            continue; // another site's board (its gateway says how it is), or one already live
        row.status = BoardStatus();
        row.status.board = row.number;
    }
    for (const BoardStatus& status : statuses)
        StoreStatus(status, false);
    // One signal for the whole table is simpler than tracking rows, and remote rows in it merely
    // get redrawn.
    if (!rows_.empty())
        StatusRowsChanged(0, rowCount() - 1);
    // A load replaces whatever an earlier failed one reported; the signal carries the now empty
    // note.
    if (!statusNote_.isEmpty()) {
        statusNote_.clear();
        Q_EMIT StatusNoteChanged(statusNote_);
    }
}

void BoardTableModel::UpdateStatus(const BoardStatus& status) {
    UpdateStatuses({status});
}

// Works on copies of the present statuses, so rows change only in UpdateStatuses, which also marks
// them live. Results for boards without a row here are skipped.
void BoardTableModel::ApplyResults(const std::vector<BoardResult>& results) {
    std::vector<BoardStatus> statuses;
    statuses.reserve(results.size());
    for (const BoardResult& r : results)
        if (const int row = RowOf(r.boardNumber); row >= 0) {
            statuses.push_back(rows_[std::size_t(row)].status);
            ApplyResult(statuses.back(), r);
        }
    UpdateStatuses(statuses);
}

void BoardTableModel::UpdateStatuses(const std::vector<BoardStatus>& statuses) {
    // The starting values form an empty range: any stored row lowers the first and raises the
    // last. Changes in rows 3 and 40 send one signal for 3 to 40, with the rows between redrawn
    // needlessly but harmlessly. If nothing was stored, last stays -1 and no signal goes out.
    int first = rowCount();
    int last = -1;
    for (const BoardStatus& status : statuses)
        if (const int row = StoreStatus(status, true); row >= 0) {
            first = std::min(first, row);
            last = std::max(last, row);
        }
    if (last >= 0)
        StatusRowsChanged(first, last);
}

void BoardTableModel::StatusesUnreadable(const QString& why) {
    // This call clears the earlier note, so the new one must be set after it. Live statuses stay,
    // and other local rows go blank.
    SetStatuses({});
    statusNote_ = why;
    Q_EMIT StatusNoteChanged(statusNote_);
}

void BoardTableModel::RefreshTimes() {
    // The relative time text grows old though no data changes. Only the display role is signalled,
    // because the sort key is the absolute time and stays the same.
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0, LastContact), index(rowCount() - 1, LastContact),
                           {Qt::DisplayRole});
}

int BoardTableModel::RowOf(int number) const {
    const auto it = rowOfNumber_.find(number);
    return it == rowOfNumber_.end() ? -1 : it->second;
}

int BoardTableModel::RowOf(const RemoteBoardKey& key) const {
    const auto it = rowOfRemote_.find(key);
    return it == rowOfRemote_.end() ? -1 : it->second;
}

int BoardTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int BoardTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Gives the value a column is ordered by, which is often not its text: the state by rank, times in
// milliseconds, texts case folded. Row and column are not checked here, so callers pass valid
// ones.
QVariant BoardTableModel::SortKey(int row, int column) const {
    const Row& r = rows_[std::size_t(row)];
    switch (Column(column)) {
    case Number:
        return r.number;
    case Name:
        return KeysAt(row).name;
    case Link:
        return KeysAt(row).link;
    case State:
        return StateRank(r.status.state);
    case LastContact:
        return TimeKey(r.status.lastContact);
    case Result: // the outcome classes in their order, the boards without one first
        return r.status.lastOutcome ? int(*r.status.lastOutcome) : -1;
    case LastMessage:
        return TimeKey(r.status.lastMessageTime);
    case Site:
        return KeysAt(row).site;
    case ColumnCount:
        break;
    }
    return {};
}

QVariant BoardTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const Row& r = rows_[std::size_t(index.row())];
    const BoardStatus& s = r.status;
    // Sort keys are answered before any display work, from the same function the proxy calls
    // directly.
    if (role == kSortRole)
        return SortKey(index.row(), index.column());
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (Column(column)) {
        case Number:
            return QString::number(r.number);
        case Name:
            return r.name;
        case Link:
            return r.link;
        case State:
            return BoardStateWord(s.state);
        case LastContact:
            return RelativeTimeText(s.lastContact, Now());
        case Result:
            // A note, such as one set by SetRemoteNote, hides the last outcome until it is
            // cleared.
            if (!r.note.isEmpty())
                return r.note;
            return s.lastOutcome ? OutcomeWord(*s.lastOutcome) : QString();
        case LastMessage:
            return s.lastMessageFirstLine;
        case Site:
            return r.site;
        case ColumnCount:
            break;
        }
        return {};
    }
    if (role == Qt::DecorationRole && column == State)
        return BoardStateColour(s.state);
    if (role == Qt::ToolTipRole) {
        switch (Column(column)) {
        case LastContact:
            return ExactTimeText(s.lastContact);
        // The tooltip gives the time of the last request, with the detail after a colon when there
        // is one.
        case Result:
            return s.lastDetail.isEmpty()
                       ? ExactTimeText(s.lastRequestTime)
                       : ExactTimeText(s.lastRequestTime) + QStringLiteral(": ") + s.lastDetail;
        case LastMessage:
            return ExactTimeText(s.lastMessageTime);
        case Site:
            return r.site.isEmpty() ? QStringLiteral("Табло этого компьютера")
                                    : QStringLiteral("Через шлюз площадки %1").arg(r.site);
        default:
            break;
        }
        return {};
    }
    // The flags are returned as a plain int, a form that item views accept for this role.
    if (role == Qt::TextAlignmentRole && column == Number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant BoardTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and sections out of range go to the base class. This check also keeps the
    // section inside the two arrays below.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Captions and descriptions are picked by column number, so both lists must follow the order
    // of the Column enum and have an entry for every column. A new column needs one in each.
    static const char* const kCaptions[] = {"№",         "Название",        "Связь",
                                            "Состояние", "Последняя связь", "Результат",
                                            "Сообщение", "Площадка"};
    static const char* const kDescriptions[] = {
        "Номер табло",
        "Название табло",
        "Порт, или адрес и порт",
        "На связи, нет связи или не проверялось",
        "Когда табло последний раз ответило",
        "Чем кончилась последняя команда",
        "Первая строка последнего отправленного сообщения",
        "Площадка, чей шлюз обслуживает табло; пусто: табло этого компьютера",
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromUtf8(kCaptions[section]);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return QString::fromUtf8(kDescriptions[section]);
    default:
        break;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace ornivel
