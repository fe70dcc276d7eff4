#include "registry/ui/BoardChooserDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "registry/BoardList.h"
#include "registry/PortAssign.h"

namespace ornivel {
namespace {

// The data slot of column 0 in which Fill leaves the board number and ChosenNumber looks for it.
constexpr int kNumberRole = Qt::UserRole;

} // namespace

BoardChooserDialog::BoardChooserDialog(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("BoardChooserDialog"));
    setWindowTitle(QStringLiteral("Выберите табло из списка"));
    setModal(true);

    BoardTree = new QTreeWidget(this);
    BoardTree->setObjectName(QStringLiteral("BoardTree"));
    BoardTree->setHeaderHidden(true);
    BoardTree->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto* confirm = new QPushButton(QStringLiteral("Выбрать"), buttonPanel);
    confirm->setObjectName(QStringLiteral("ConfirmButton"));
    confirm->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), buttonPanel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoardTree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout(buttonPanel);
    buttons->addStretch(1);
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto* page = new QVBoxLayout(this);
    page->addWidget(BoardTree, 1);
    page->addWidget(buttonPanel);
    resize(360, 420);
}

void BoardChooserDialog::Fill(const BoardList& list) {
    // Deletes the old nodes and the selection with them, so an earlier choice does not carry over.
    BoardTree->clear();
    for (const BoardChoice& choice : BoardChoices(list)) {
        auto* node = new QTreeWidgetItem(BoardTree, QStringList{choice.name});
        node->setData(0, kNumberRole, choice.number);
        // Detail lines get no number of their own; ChosenNumber depends on finding it at the top
        // of the branch.
        for (const QString& line : choice.details)
            new QTreeWidgetItem(node, QStringList{line});
    }
    BoardTree->expandAll();
}

std::optional<int> BoardChooserDialog::ChosenNumber() const {
    const QList<QTreeWidgetItem*> selected = BoardTree->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    QTreeWidgetItem* node = selected.first();
    // Climbs to the top-level node: with a detail line of board 7 selected, one step up reaches
    // the node that holds 7.
    while (node->parent())
        node = node->parent();
    return node->data(0, kNumberRole).toInt();
}

std::optional<int> BoardChooserDialog::Choose(const BoardList& list) {
    Fill(list);
    // Cancelling and confirming without a selection both end in nullopt, so the caller cannot tell
    // them apart.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return ChosenNumber();
}

} // namespace ornivel
