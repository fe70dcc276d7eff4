/*
 * Lays a searchable table of boards over a shared model and turns clicks and keys into signals.
 * Rows flow from the model through filter_ into the view. Selected view rows go back through
 * filter_ to become board numbers or remote keys, which the signals carry out. The search field
 * and the state list narrow the same filter_, and so does the list of failed boards kept from the
 * last pass. The constructor makes the main layout first, then each build step appends its part to
 * it, so the order of those calls is the order on screen.
 */
#include "app/ui/BoardTablePanel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>

#include "app/BoardTableModel.h"
#include "profile/WindowPlacement.h"

namespace ornivel {
namespace {

constexpr int kRowHeight = 22;
constexpr std::chrono::minutes kTimesRefresh{1};

// A command button of the panel: text beside nothing, its whole name in the tooltip.
QToolButton* CommandButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(text);
    b->setAccessibleDescription(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The main layout has to exist before the build steps run, as they reach it through layout().
// BuildFilters also creates note_, which the status handler connected at the end uses.
BoardTablePanel::BoardTablePanel(BoardTableModel& model, QWidget* parent)
    : QWidget(parent)
    , filter_(model) {
    setObjectName(QStringLiteral("BoardTablePanel"));
    setAccessibleName(QStringLiteral("Табло"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    BuildFilters();
    BuildTable();
    BuildCommands();
    BuildSummary();
    // "5 мин назад" grows older while nothing else changes.
    auto* minute = new QTimer(this);
    minute->setInterval(kTimesRefresh);
    // The model is the receiver, so Qt drops this connection by itself if the model is destroyed
    // first. The timer is a child of the panel and stops with it.
    connect(minute, &QTimer::timeout, &model, &BoardTableModel::RefreshTimes);
    minute->start();
    connect(&model, &BoardTableModel::StatusNoteChanged, this, [this](const QString& note) {
        note_->setText(note.isEmpty() ? QString()
                                      : QStringLiteral("Состояние табло неизвестно: ") + note);
        // Hidden when there is no note, so the empty label takes no room above the table.
        note_->setVisible(!note.isEmpty());
    });
}

// Adds the search row and, under it, the two note labels, which stay hidden until there is
// something to say.
void BoardTablePanel::BuildFilters() {
    auto* row = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("BoardSearch"));
    search_->setAccessibleName(QStringLiteral("Поиск табло"));
    search_->setPlaceholderText(QStringLiteral("Поиск: номер, название, адрес, площадка (Ctrl+F)"));
    search_->setClearButtonEnabled(true);
    // textChanged comes with each edit, so the table narrows while the operator types, with no
    // Enter needed.
    connect(search_, &QLineEdit::textChanged, &filter_, &BoardTableFilter::SetSearchText);
    // Down from the search goes to the rows found.
    search_->installEventFilter(this);
    stateFilter_ = new QComboBox(this);
    stateFilter_->setObjectName(QStringLiteral("BoardStateFilter"));
    stateFilter_->setAccessibleName(QStringLiteral("Состояние табло"));
    using StateFilter = BoardTableFilter::StateFilter;
    // Each item carries its filter value as item data, and the handler below reads that data and
    // not the index. The entries can be reordered without changing what they select.
    for (const auto& [text, filter] :
         {std::pair{QStringLiteral("Все состояния"), StateFilter::Any},
          std::pair{QStringLiteral("на связи"), StateFilter::Online},
          std::pair{QStringLiteral("нет связи"), StateFilter::Offline},
          std::pair{QStringLiteral("не проверялось"), StateFilter::Never},
          std::pair{QStringLiteral("последняя команда не удалась"), StateFilter::Failed}})
        stateFilter_->addItem(text, int(filter));
    // Connected after the items are in: the first item added to an empty combo box moves the
    // current index from -1 to 0, which would already call the filter from here.
    connect(stateFilter_, &QComboBox::currentIndexChanged, this,
            [this] { filter_.SetStateFilter(StateFilter(stateFilter_->currentData().toInt())); });
    row->addWidget(search_, 1);
    row->addWidget(stateFilter_);
    // layout() returns a plain QLayout, which has no addLayout. The cast holds because the
    // constructor installs a QVBoxLayout, so changing the layout type there means changing this as
    // well.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("BoardStatusNote"));
    note_->setWordWrap(true);
    note_->hide();
    layout()->addWidget(note_);
    brokerNote_ = new QLabel(this);
    brokerNote_->setObjectName(QStringLiteral("BrokerNote"));
    brokerNote_->setWordWrap(true);
    brokerNote_->hide();
    layout()->addWidget(brokerNote_);
}

// The view shows filter_ and not the model, so every row index taken from the table is a row of
// the filter and must be translated by filter_ before it means a board.
void BoardTablePanel::BuildTable() {
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("BoardTable"));
    table_->setAccessibleName(QStringLiteral("Табло"));
    table_->setAccessibleDescription(
        QStringLiteral("Стрелки: переход, Пробел: выбрать, Enter: вкладка табло, Delete: удалить"));
    table_->setModel(&filter_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without edit triggers a double click or a key never opens a cell editor, which leaves these
    // gestures to activation and the shortcuts.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(true);
    // Turning sorting on sorts at once by whatever section the header holds, so the starting
    // column and direction are set right after it.
    table_->sortByColumn(BoardTableModel::Number, Qt::AscendingOrder);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    // Rows of one height: the view never measures ten thousand of them.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->verticalHeader()->hide();
    QHeaderView* header = table_->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    // Widths go by column position, so a column inserted in the model moves the widths of those
    // after it. The last visible column is stretched to the edge, and a width given to it here
    // does not hold.
    const int widths[] = {48, 130, 120, 120, 110, 130, 160};
    for (int column = 0; column < int(std::size(widths)); ++column)
        header->resizeSection(column, widths[column]);
    connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // The list is empty when the row has no number in the profile, as for a board of another
        // site; activating such a row emits nothing.
        const std::vector<int> numbers = filter_.NumbersOf({index});
        if (!numbers.empty())
            Q_EMIT OpenRequested(numbers.front());
    });
    // The widget context limits Delete to the time the table itself has the focus. In the search
    // field the key goes on deleting text. The shortcut works only once the action is added to the
    // table, below.
    auto* remove = new QAction(table_);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, [this] {
        // Acts on the current row alone, even when several rows are selected.
        if (const int board = CurrentBoard(); board >= 0)
            Q_EMIT DeleteRequested(board);
    });
    table_->addAction(remove);
    layout()->addWidget(table_);
}

// Adds the row of command buttons and the interval field. The first five buttons all end in
// Command, which works on the selection, while the tab button works on the current row.
void BoardTablePanel::BuildCommands() {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    // Captures by reference and is called only inside this method. The run function itself is
    // copied into the connection, so it outlives the call and may hold only what lives as long as
    // the panel, here this.
    const auto add = [&](const char* name, const QString& text, const QString& tip,
                         const std::function<void()>& run) {
        QToolButton* b = CommandButton(text, tip, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QToolButton::clicked, this, run);
        row->addWidget(b);
    };
    add("TableSendData", QStringLiteral("Отправить"),
        QStringLiteral("Отправить активный документ на выбранные табло"),
        [this] { Command(Request::SendData); });
    add("TableGetData", QStringLiteral("Прочитать"),
        QStringLiteral("Прочитать сообщение выбранного табло в активный документ"),
        [this] { Command(Request::GetData); });
    add("TableSendTime", QStringLiteral("Время"),
        QStringLiteral("Установить время компьютера на выбранных табло"),
        [this] { Command(Request::SendTime); });
    add("TableSendBright", QStringLiteral("Яркость"),
        QStringLiteral("Установить яркость с ленты на выбранных табло"),
        [this] { Command(Request::SendBright); });
    add("TableCheck", QStringLiteral("Проверить"),
        QStringLiteral("Проверить связь с выбранными табло, ничего в них не меняя"),
        [this] { Command(kCheck); });
    add("TableOpenTab", QStringLiteral("Вкладка"),
        QStringLiteral("Открыть вкладку табло (Enter, двойной щелчок)"), [this] {
            // With no usable current row the click does nothing; unlike the commands above, it
            // sends no Told message.
            if (const int board = CurrentBoard(); board >= 0)
                Q_EMIT OpenRequested(board);
        });
    row->addStretch(1);
    auto* every = new QLabel(QStringLiteral("Проверять все:"), this);
    checkEvery_ = new QSpinBox(this);
    checkEvery_->setObjectName(QStringLiteral("CheckEveryMinutes"));
    checkEvery_->setAccessibleName(QStringLiteral("Проверять все табло каждые"));
    checkEvery_->setToolTip(
        QStringLiteral("Проверять связь со всеми табло через этот промежуток времени"));
    // Zero is the minimum on purpose: a spin box shows its special text only at the minimum, so 0
    // reads as "никогда" and stands for the check being off.
    checkEvery_->setRange(0, kMaxCheckEveryMinutes);
    checkEvery_->setSuffix(QStringLiteral(" мин"));
    checkEvery_->setSpecialValueText(QStringLiteral("никогда"));
    // Typing "15" is one choice, not "1" and then "15".
    checkEvery_->setKeyboardTracking(false);
    every->setBuddy(checkEvery_);
    // Wired straight to the signal, so any change of value counts as the operator's choice unless
    // signals are blocked, as ShowCheckInterval does.
    connect(checkEvery_, &QSpinBox::valueChanged, this, &BoardTablePanel::CheckIntervalChosen);
    row->addWidget(every);
    row->addWidget(checkEvery_);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// The blocker keeps a value loaded from storage from coming back as CheckIntervalChosen. The spin
// box clamps what it is given, so -5 would be shown as 0.
void BoardTablePanel::ShowCheckInterval(int minutes) {
    const QSignalBlocker quiet(checkEvery_);
    checkEvery_->setValue(minutes);
}

// Builds the block with the last pass's result in a widget of its own, so that caption, text and
// buttons are shown or hidden together.
void BoardTablePanel::BuildSummary() {
    summaryBox_ = new QWidget(this);
    summaryBox_->setObjectName(QStringLiteral("PassSummaryBox"));
    auto* box = new QVBoxLayout(summaryBox_);
    box->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Итог последнего обмена"), summaryBox_);
    summary_ = new QPlainTextEdit(summaryBox_);
    summary_->setObjectName(QStringLiteral("PassSummary"));
    summary_->setAccessibleName(caption->text());
    summary_->setReadOnly(true);
    summary_->setMaximumHeight(90);
    caption->setBuddy(summary_);
    auto* row = new QHBoxLayout;
    onlyFailed_ = CommandButton(
        QStringLiteral("Только неудавшиеся"),
        QStringLiteral("Показать в таблице только табло, где обмен не удался"), summaryBox_);
    onlyFailed_->setObjectName(QStringLiteral("OnlyFailedButton"));
    onlyFailed_->setCheckable(true);
    // The filter gets a copy of the failed list, not a view of it. That is why ShowPassSummary has
    // to hand over the new list again while this button is down. Releasing the button passes
    // nullopt, which lifts the restriction.
    connect(onlyFailed_, &QToolButton::toggled, this, [this](bool on) {
        filter_.SetOnlyBoards(on ? std::optional(failedBoards_) : std::nullopt);
    });
    retry_ = CommandButton(QStringLiteral("Повторить для неудавшихся"),
                           QStringLiteral("Ту же команду ещё раз для табло, где она не удалась"),
                           summaryBox_);
    retry_->setObjectName(QStringLiteral("RetryFailedButton"));
    // The list is read at the moment of the click, so a retry goes to the boards of the latest
    // pass and not to those known when the button was made.
    connect(retry_, &QToolButton::clicked, this, [this] { Q_EMIT RetryRequested(failedBoards_); });
    row->addWidget(onlyFailed_);
    row->addWidget(retry_);
    row->addStretch(1);
    box->addWidget(caption);
    box->addWidget(summary_);
    box->addLayout(row);
    // Stays hidden until the first ShowPassSummary; no other method here shows it.
    summaryBox_->hide();
    layout()->addWidget(summaryBox_);
}

// The selection model promises no order, and rows picked with Ctrl may come back as clicked.
// Sorting by view row makes commands follow what the operator sees: rows picked as 7, 2, 5 are
// returned as 2, 5, 7.
QModelIndexList BoardTablePanel::SelectedRows() const {
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

std::vector<int> BoardTablePanel::SelectedBoards() const {
    return filter_.NumbersOf(SelectedRows());
}

std::vector<RemoteBoardKey> BoardTablePanel::SelectedRemoteBoards() const {
    return filter_.RemoteBoardsOf(SelectedRows());
}

void BoardTablePanel::ShowBrokerNote(const QString& note) {
    brokerNote_->setText(note);
    brokerNote_->setVisible(!note.isEmpty());
}

// Returns -1 when the current row gives no profile number. Callers test for >= 0, so 0 counts as a
// real board number. The current row is not the same as the selection: a Ctrl click can deselect a
// row and still leave it current.
int BoardTablePanel::CurrentBoard() const {
    const std::vector<int> numbers = filter_.NumbersOf({table_->currentIndex()});
    return numbers.empty() ? -1 : numbers.front();
}

// Sends exactly one signal per call: Told when nothing is selected, RemoteCommandRequested as soon
// as one remote board is in the selection, CommandRequested otherwise. With boards 3 and 4 of the
// profile and one remote board selected, the remote signal carries all three, split into its two
// lists.
void BoardTablePanel::Command(std::optional<Request> request) {
    const std::vector<int> boards = SelectedBoards();
    const std::vector<RemoteBoardKey> remote = SelectedRemoteBoards();
    if (boards.empty() && remote.empty()) {
        Q_EMIT Told(QStringLiteral("Выберите в таблице одно или несколько табло."));
        return;
    }
    // Tested before the plain case, because CommandRequested has no place for remote keys and a
    // mixed selection would lose them there.
    if (!remote.empty()) {
        Q_EMIT RemoteCommandRequested(request, boards, remote);
        return;
    }
    Q_EMIT CommandRequested(request, boards);
}

// Installed on the search field only. The row count is part of the condition, so with nothing
// found Down stays with the field, and index(0, 0) below is asked for only when that row exists.
bool BoardTablePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && filter_.rowCount() > 0) {
        table_->setFocus(Qt::TabFocusReason);
        if (!table_->currentIndex().isValid())
            table_->setCurrentIndex(filter_.index(0, 0));
        // Swallows the key, so the search field does not handle the same press too. A row that was
        // already current is kept.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BoardTablePanel::FocusSearch() {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
}

void BoardTablePanel::ShowPassSummary(const QString& summary,
                                      const std::vector<int>& failedBoards) {
    // Stored first, because the button states, the filter below and a later retry all read this
    // member.
    failedBoards_ = failedBoards;
    // One way of failing a line, every board named.
    summary_->setPlainText(QString(summary).replace(QStringLiteral("; "), QStringLiteral("\n")));
    onlyFailed_->setEnabled(!failedBoards_.empty());
    retry_->setEnabled(!failedBoards_.empty());
    // The filter still holds the list of the previous pass, so a pressed button needs the new one
    // passed on without a toggle.
    if (onlyFailed_->isChecked())
        filter_.SetOnlyBoards(failedBoards_);
    summaryBox_->show();
}

} // namespace ornivel
