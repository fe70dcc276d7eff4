#include "messages/ui/DocumentWindow.h"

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
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Редактирование бегущей строки"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setHandleWidth(kSplitterWidth);
    splitter_->setChildrenCollapsible(false);
    editor_ = new MessageEdit(splitter_);
    editor_->setObjectName(QStringLiteral("Editor"));
    treeViewEff_ = MakePalette(PaletteKind::Dots8, splitter_);
    treeViewEff16_ = MakePalette(PaletteKind::Dots16, splitter_);
    treeViewEff16_->hide();
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setStretchFactor(2, 0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    resize(510, 227);
    layout->activate();
    splitter_->setSizes({splitter_->width() - kPaletteWidth8 - kSplitterWidth, kPaletteWidth8, 0});

    connect(treeViewEff_, &QTreeWidget::itemDoubleClicked, this, &DocumentWindow::InsertEffect8);
    connect(treeViewEff16_, &QTreeWidget::itemDoubleClicked, this, &DocumentWindow::InsertEffect16);
    // Enter and Space insert the selected entry too, so the palette works from the keyboard.
    for (auto [tree, insert] : {std::pair{treeViewEff_, &DocumentWindow::InsertEffect8},
                                std::pair{treeViewEff16_, &DocumentWindow::InsertEffect16}})
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            auto* shortcut = new QShortcut(QKeySequence(key), tree);
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, insert);
        }
}

Qt::WindowFlags DocumentWindow::SubWindowFlags() {
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

void DocumentWindow::ShowPalette16() {
    if (IsPalette16Shown())
        return;
    const int total = splitter_->width();
    treeViewEff_->hide();
    treeViewEff16_->show();
    splitter_->refresh(); // moves the handle now, not on the next layout pass
    splitter_->setSizes({total - kPaletteWidth16 - kSplitterWidth, 0, kPaletteWidth16});
}

bool DocumentWindow::IsPalette16Shown() const {
    return !treeViewEff16_->isHidden();
}

void DocumentWindow::InsertEffect8() {
    InsertFromPalette(*treeViewEff_, PaletteKind::Dots8);
}

void DocumentWindow::InsertEffect16() {
    InsertFromPalette(*treeViewEff16_, PaletteKind::Dots16);
}

void DocumentWindow::InsertFromPalette(const QTreeWidget& tree, PaletteKind kind) {
    const QTreeWidgetItem* item = tree.currentItem();
    const auto code = std::uint8_t(item ? item->data(0, kCodeRole).toUInt() : 0);
    if (!IsAcceptedCode(kind, code))
        return;
    editor_->InsertEffect(code);
    editor_->setFocus();
}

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
