/*
 * Builds an editing window with a text area and, across a draggable splitter, a tree of effects to
 * insert. Both trees, one for each PaletteKind used here, exist from the start and carry the
 * effect codes in their items; the second stays hidden until ShowPalette16 swaps them. A double
 * click or a key on a tree leads to InsertFromPalette, which checks the code of the tree's current
 * item and hands it to the editor. Calls about place and visibility go through Frame(), so they
 * act on the enclosing QMdiSubWindow when there is one.
 */
#include "messages/ui/Stringform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>

#include "messages/EffectVocabulary.h"
#include "messages/ui/MessageEdit.h"

namespace ornivel {
namespace {

constexpr int kCodeRole = Qt::UserRole;
constexpr int kPaletteWidth8 = 174;
constexpr int kPaletteWidth16 = 160;
constexpr int kSplitterWidth = 6;

QTreeWidget* MakePalette(PaletteKind kind, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(kind == PaletteKind::Dots8 ? QStringLiteral("TreeViewEff")
                                                   : QStringLiteral("TreeViewEff16"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // Captions are longer than the palette is wide: scroll sideways rather than cut them.
    tree->header()->setStretchLastSection(false);
    // Works only because stretching of the last section is off: the single column is also the last
    // one and would otherwise follow the width of the view.
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    tree->setIndentation(19);
    tree->setMinimumSize(100, 100);
    tree->setMouseTracking(true);
    tree->viewport()->setAttribute(Qt::WA_Hover);
    tree->setAccessibleDescription(QStringLiteral(
        "Панель вставки в редактируемый текст спецэффектов управляющих выводом текста на табло"));
    for (const PaletteGroup& group : PaletteGroups(kind)) {
        auto* heading = new QTreeWidgetItem(tree, {QString::fromUtf8(group.heading)});
        // A heading can be made current and double-clicked like an entry, so it carries a code as
        // well, 0, for InsertFromPalette to test.
        heading->setData(0, kCodeRole, 0);
        for (const PaletteEntry& entry : group.entries) {
            auto* item = new QTreeWidgetItem(heading, {entry.Caption()});
            item->setData(0, kCodeRole, entry.code);
        }
    }
    // Done after filling, since it expands only the items already in the tree.
    tree->expandAll();
    return tree;
}

} // namespace

TStringFrm::TStringFrm(const QString& tabName, QWidget* parent)
    : QWidget(parent)
    , tabName_(tabName) {
    // A closed window deletes itself, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Редактирование бегущей строки"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    cxSplitter1_ = new QSplitter(Qt::Horizontal, this);
    cxSplitter1_->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1_->setHandleWidth(kSplitterWidth);
    cxSplitter1_->setChildrenCollapsible(false);
    // A widget created with a QSplitter as its parent joins it at once, so the order of these
    // constructions fixes the indexes that setStretchFactor and setSizes rely on: 0 the text, 1
    // and 2 the palettes.
    richEdit1_ = new MessageEdit(cxSplitter1_);
    richEdit1_->setObjectName(QStringLiteral("RichEdit1"));
    treeViewEff_ = MakePalette(PaletteKind::Dots8, cxSplitter1_);
    treeViewEff16_ = MakePalette(PaletteKind::Dots16, cxSplitter1_);
    treeViewEff16_->hide();
    cxSplitter1_->setStretchFactor(0, 1);
    cxSplitter1_->setStretchFactor(1, 0);
    cxSplitter1_->setStretchFactor(2, 0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxSplitter1_);
    resize(510, 227);
    // The window has not been shown yet, so the layout is run by hand to give the splitter its
    // width before it is read: the text then gets 510 - 174 - 6 = 330.
    layout->activate();
    cxSplitter1_->setSizes(
        {cxSplitter1_->width() - kPaletteWidth8 - kSplitterWidth, kPaletteWidth8, 0});

    connect(treeViewEff_, &QTreeWidget::itemDoubleClicked, this, &TStringFrm::TreeViewEffDblClick);
    connect(treeViewEff16_, &QTreeWidget::itemDoubleClicked, this,
            &TStringFrm::TreeViewEff16DblClick);
    // Enter and Space insert the selected entry too, so the palette works from the keyboard.
    for (auto [tree, insert] : {std::pair{treeViewEff_, &TStringFrm::TreeViewEffDblClick},
                                std::pair{treeViewEff16_, &TStringFrm::TreeViewEff16DblClick}})
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            auto* shortcut = new QShortcut(QKeySequence(key), tree);
            // Fires only while the tree itself has the focus; a wider context would take Enter and
            // Space away from the text.
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, insert);
        }
}

Qt::WindowFlags TStringFrm::SubWindowFlags() {
    // CustomizeWindowHint turns the default decorations off, so a button not listed here, such as
    // maximise, is absent.
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void TStringFrm::ShowPalette16() {
    // A repeated call must not reach setSizes, which would undo a width the operator has dragged.
    if (IsPalette16Shown())
        return;
    const int total = cxSplitter1_->width();
    treeViewEff_->hide();
    treeViewEff16_->show();
    cxSplitter1_->refresh(); // moves the handle now, not on the next layout pass
    cxSplitter1_->setSizes({total - kPaletteWidth16 - kSplitterWidth, 0, kPaletteWidth16});
}

bool TStringFrm::IsPalette16Shown() const {
    // isHidden() reflects the explicit hide() and show() calls, so the answer holds even before
    // the window is on screen, when isVisible() would still be false.
    return !treeViewEff16_->isHidden();
}

void TStringFrm::TreeViewEffDblClick() {
    InsertFromPalette(*treeViewEff_, PaletteKind::Dots8);
}

void TStringFrm::TreeViewEff16DblClick() {
    InsertFromPalette(*treeViewEff16_, PaletteKind::Dots16);
}

void TStringFrm::InsertFromPalette(const QTreeWidget& tree, PaletteKind kind) {
    const QTreeWidgetItem* item = tree.currentItem();
    // No current item reads as 0, the same as a heading, so the one test below covers both cases.
    const auto code = std::uint8_t(item ? item->data(0, kCodeRole).toUInt() : 0);
    if (!IsAcceptedCode(kind, code))
        return;
    richEdit1_->InsertEffect(code);
    richEdit1_->setFocus();
}

QWidget* TStringFrm::Frame() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return const_cast<TStringFrm*>(this);
}

void TStringFrm::SetShown(bool shown) {
    Frame()->setVisible(shown);
    if (shown)
        Frame()->raise();
}

void TStringFrm::BringForward() {
    // The order matters: a hidden sub-window cannot be activated, and activation may move the
    // focus, so the text takes it last.
    SetShown(true);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    richEdit1_->setFocus();
}

QString TStringFrm::Caption() const {
    return windowTitle();
}

void TStringFrm::SetCaption(const QString& caption) {
    // Set on the window itself and not on Frame(), because a QMdiSubWindow takes over the title of
    // the widget it holds.
    setWindowTitle(caption);
}

QRect TStringFrm::Geometry() const {
    return Frame()->geometry();
}

void TStringFrm::SetGeometry(const QRect& geometry) {
    Frame()->setGeometry(geometry);
}

Message TStringFrm::Text() const {
    return richEdit1_->ToMessage();
}

void TStringFrm::SetText(const Message& text) {
    richEdit1_->SetMessage(text);
}

} // namespace ornivel
