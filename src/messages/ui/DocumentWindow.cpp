/*
 * Builds one message window and keeps its three parts in step: the rich-text editor, two effect
 * palettes of which one is shown, and the preview strip. A palette entry carries its effect code
 * as item data, and a double click or key press sends that code through a check into the editor.
 * Each edit marks the preview stale and restarts a short timer, whose end plays the current text
 * on the board that the tab name and the supplied callback give. Visibility, stacking and geometry
 * go through Frame(), so the same calls work hosted or standalone.
 */
#include "messages/ui/DocumentWindow.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "emulator/ui/MessagePreview.h"
#include "messages/EffectVocabulary.h"
#include "messages/ui/MessageEdit.h"
#include "registry/BoardSelection.h"

namespace ornivel {
namespace {

constexpr int kCodeRole = Qt::UserRole;
// Widths in pixels. The first two apply until a width is chosen by a drag or SetPaletteWidth; the
// minimum bounds both palettes.
constexpr int kPaletteWidth8 = 174;
constexpr int kPaletteWidth16 = 160;
constexpr int kSplitterWidth = 6;
constexpr int kPaletteMinimumWidth = 100;

// An entry's whole caption as its tooltip while the palette shows only part of it.
class CutCaptionTip : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures the caption with the item's own font and margins. The column grows to its longest
    // caption, so an entry can fit its cell and still run past the viewport; the second test
    // catches that, including a caption scrolled partly out to the left.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString caption = index.data(Qt::DisplayRole).toString();
        const int margin =
            view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, view) + 1;
        const int textWidth = option.fontMetrics.horizontalAdvance(caption);
        const QRect text(option.rect.left() + margin, option.rect.top(), textWidth,
                         option.rect.height());
        if (textWidth + 2 * margin > option.rect.width() ||
            !view->viewport()->rect().contains(text))
            QToolTip::showText(event->globalPos(), caption, view->viewport(), option.rect);
        else
            QToolTip::hideText();
        // Counts as handled even when the tip is hidden, so the view does not go on to a tooltip
        // of its own.
        return true;
    }
};

QTreeWidget* MakePalette(PaletteKind kind, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(kind == PaletteKind::Dots8 ? QStringLiteral("Palette8")
                                                   : QStringLiteral("Palette16"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // Captions are longer than the palette is wide: scroll sideways rather than cut them.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    tree->setIndentation(19);
    tree->setMinimumSize(kPaletteMinimumWidth, 100);
    // The view does not take ownership of a delegate, so the tree is made its parent to have it
    // deleted.
    tree->setItemDelegate(new CutCaptionTip(tree));
    tree->setMouseTracking(true);
    tree->viewport()->setAttribute(Qt::WA_Hover);
    tree->setAccessibleDescription(QStringLiteral(
        "Панель вставки в редактируемый текст спецэффектов управляющих выводом текста на табло"));
    for (const PaletteGroup& group : PaletteGroups(kind)) {
        auto* heading = new QTreeWidgetItem(tree, {QString::fromUtf8(group.heading)});
        // Headings carry 0, the value InsertFromPalette also uses for no current item, so both
        // meet the same code check.
        heading->setData(0, kCodeRole, 0);
        for (const PaletteEntry& entry : group.entries) {
            auto* item = new QTreeWidgetItem(heading, {entry.Caption()});
            item->setData(0, kCodeRole, entry.code);
        }
    }
    tree->expandAll();
    return tree;
}

} // namespace

DocumentWindow::DocumentWindow(const QString& tabName, QWidget* parent)
    : QWidget(parent)
    , tabName_(tabName) {
    // Pointers kept elsewhere must be guarded, as the QPointer list in DocumentStore is.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Редактирование бегущей строки"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setHandleWidth(kSplitterWidth);
    // A drag therefore stops at the palette's minimum width and cannot bring it to 0, which
    // chosenWidth_ reserves for no choice.
    splitter_->setChildrenCollapsible(false);
    // The order of creation fixes the splitter indexes: 0 text, 1 the 8-dot palette, 2 the 16-dot
    // one. PaletteWidth, LayOutSplitter and the stretch factors rely on it.
    editor_ = new MessageEdit(splitter_);
    editor_->setObjectName(QStringLiteral("Editor"));
    palette8_ = MakePalette(PaletteKind::Dots8, splitter_);
    palette16_ = MakePalette(PaletteKind::Dots16, splitter_);
    palette16_->hide();
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setStretchFactor(2, 0);

    preview_ = new MessagePreview(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter_, 1);
    layout->addWidget(preview_);
    resize(510, 227);
    // Gives the splitter its real width before the sizes are computed from it: 510 - 174 - 6
    // leaves 330 for the text.
    layout->activate();
    LayOutSplitter(kPaletteWidth8);
    // setSizes does not emit splitterMoved, so widths set by code are not reported as the
    // operator's choice.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        chosenWidth_ = PaletteWidth();
        Q_EMIT PaletteResized(chosenWidth_);
    });

    connect(palette8_, &QTreeWidget::itemDoubleClicked, this, &DocumentWindow::InsertEffect8);
    connect(palette16_, &QTreeWidget::itemDoubleClicked, this, &DocumentWindow::InsertEffect16);
    // Enter and Space insert the selected entry too, so the palette works from the keyboard.
    for (auto [tree, insert] : {std::pair{palette8_, &DocumentWindow::InsertEffect8},
                                std::pair{palette16_, &DocumentWindow::InsertEffect16}})
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            auto* shortcut = new QShortcut(QKeySequence(key), tree);
            // Active only while the tree itself has the focus; a wider context could take Enter
            // and Space away from the editor.
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, insert);
        }

    // Each edit starts the wait again: edits at 0, 50 and 100 ms give one restart, at about 180
    // ms.
    previewDelay_.setSingleShot(true);
    previewDelay_.setInterval(kPreviewDelayMs);
    connect(&previewDelay_, &QTimer::timeout, this, &DocumentWindow::RestartPreview);
    connect(editor_, &QTextEdit::textChanged, this, [this] {
        previewStale_ = true;
        if (IsPreviewShown())
            previewDelay_.start();
    });
    connect(preview_, &MessagePreview::ShownToggled, this, [this](bool shown) {
        if (shown)
            RestartPreview();
        Q_EMIT PreviewToggled(shown);
    });
    auto* toggle = new QShortcut(QKeySequence(Qt::Key_F8), this);
    toggle->setContext(Qt::WidgetWithChildrenShortcut);
    connect(toggle, &QShortcut::activated, preview_->Toggle(), &QToolButton::click);
    // No board callback is set yet, so this plays without a board kind; SetBoardOfTab plays again
    // if the choice then differs.
    RestartPreview();
}

void DocumentWindow::SetBoardOfTab(BoardOfTab boardOfTab) {
    boardOfTab_ = std::move(boardOfTab);
    FollowBoard();
}

// The callback is asked only when it is set and the tab name parses; otherwise the choice is made
// with no board kind.
PreviewChoice DocumentWindow::ChooseBoard() const {
    const std::optional<BoardSelection> tab = BoardSelection::FromTabName(tabName_);
    return ChoosePreview(boardOfTab_ && tab ? boardOfTab_() : std::nullopt, tab && tab->IsAll());
}

void DocumentWindow::SetPreviewShown(bool shown) {
    if (shown == IsPreviewShown())
        return;
    preview_->SetShown(shown);
    if (shown)
        RestartPreview();
}

bool DocumentWindow::IsPreviewShown() const {
    return preview_->IsShown();
}

// Stopping the timer keeps a pending edit from playing twice. While the preview is hidden,
// playing_ and previewStale_ stay as they were, so the edit is not forgotten. Play also gets the
// caret's paragraph number, counted from 0.
void DocumentWindow::RestartPreview() {
    previewDelay_.stop();
    if (!IsPreviewShown())
        return;
    playing_ = ChooseBoard();
    previewStale_ = false;
    preview_->Play(playing_, editor_->ToMessage(), editor_->textCursor().blockNumber());
}

void DocumentWindow::FollowBoard() {
    if (previewStale_ || ChooseBoard() != playing_)
        RestartPreview();
}

void DocumentWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The board's settings may have changed in a dialog that had the window's place.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FollowBoard();
}

Qt::WindowFlags DocumentWindow::SubWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void DocumentWindow::ShowPalette16() {
    if (IsPalette16Shown())
        return;
    palette8_->hide();
    palette16_->show();
    splitter_->refresh(); // moves the handle now, not on the next layout pass
    LayOutSplitter(chosenWidth_ > 0 ? chosenWidth_ : kPaletteWidth16);
}

// Asks for the explicit hidden flag because isVisible() would also be false while the whole window
// is hidden.
bool DocumentWindow::IsPalette16Shown() const {
    return !palette16_->isHidden();
}

int DocumentWindow::PaletteWidth() const {
    return splitter_->sizes().at(IsPalette16Shown() ? 2 : 1);
}

// The width is kept after raising it to the minimum, so 40 becomes 100 and ShowPalette16 later
// uses 100 instead of its default.
void DocumentWindow::SetPaletteWidth(int width) {
    if (width <= 0)
        return;
    chosenWidth_ = std::max(width, kPaletteMinimumWidth);
    LayOutSplitter(chosenWidth_);
}

// Only one handle is subtracted, since the hidden palette's handle is hidden with it. With the
// 16-dot palette at its default, a 510 wide splitter gives {344, 0, 160}.
void DocumentWindow::LayOutSplitter(int width) {
    const int text = splitter_->width() - width - kSplitterWidth;
    splitter_->setSizes(IsPalette16Shown() ? QList<int>{text, 0, width}
                                           : QList<int>{text, width, 0});
}

void DocumentWindow::InsertEffect8() {
    InsertFromPalette(*palette8_, PaletteKind::Dots8);
}

void DocumentWindow::InsertEffect16() {
    InsertFromPalette(*palette16_, PaletteKind::Dots16);
}

// Works from the current item, so double click and keyboard share it. The focus returns to the
// text so that typing can go on after the inserted effect.
void DocumentWindow::InsertFromPalette(const QTreeWidget& tree, PaletteKind kind) {
    const QTreeWidgetItem* item = tree.currentItem();
    const auto code = std::uint8_t(item ? item->data(0, kCodeRole).toUInt() : 0);
    if (!IsAcceptedCode(kind, code))
        return;
    editor_->InsertEffect(code);
    editor_->setFocus();
}

// The const_cast lets const callers such as Geometry share this lookup with those that move or
// show the frame.
QWidget* DocumentWindow::Frame() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<DocumentWindow*>(this);
}

void DocumentWindow::SetShown(bool shown) {
    Frame()->setVisible(shown);
    if (shown)
        Frame()->raise();
}

void DocumentWindow::BringForward() {
    SetShown(true);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    editor_->setFocus();
}

QString DocumentWindow::Caption() const {
    return windowTitle();
}

void DocumentWindow::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

QRect DocumentWindow::Geometry() const {
    return Frame()->geometry();
}

void DocumentWindow::SetGeometry(const QRect& geometry) {
    Frame()->setGeometry(geometry);
}

Message DocumentWindow::Text() const {
    return editor_->ToMessage();
}

void DocumentWindow::SetText(const Message& text) {
    editor_->SetMessage(text);
}

} // namespace ornivel
