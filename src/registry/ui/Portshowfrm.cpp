/*
 * Offers the boards as a two-level tree and returns the number of the one the operator picks.
 * Choose runs the whole cycle: it refills the tree from the list, executes the dialog and, once it
 * is accepted, reads the selection back. A top-level item stands for a board and carries its
 * number as item data, while the detail lines under it carry only text.
 */
#include "registry/ui/Portshowfrm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "registry/PortAssign.h"
#include "registry/TabloList.h"

namespace ornivel {
namespace {

// Fill writes the board's number under this role in column 0 and ChosenNumber reads it from there,
// so both must keep the same role and column.
constexpr int kNumberRole = Qt::UserRole;

} // namespace

TPortShowForm::TPortShowForm(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPortShowForm"));
    setWindowTitle(QStringLiteral("Выберите табло из списка"));
    setModal(true);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* cxButton1 = new QPushButton(QStringLiteral("Выбрать"), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    auto* cxButton2 = new QPushButton(QStringLiteral("Отмена"), Panel1);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    auto* page = new QVBoxLayout(this);
    page->addWidget(TreeView1, 1);
    page->addWidget(Panel1);
    resize(360, 420);
}

void TPortShowForm::Fill(const TabloList& list) {
    TreeView1->clear();
    for (const BoardChoice& choice : BoardChoices(list)) {
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{choice.name});
        node->setData(0, kNumberRole, choice.number);
        for (const QString& line : choice.details)
            new QTreeWidgetItem(node, QStringList{line});
    }
    TreeView1->expandAll();
}

std::optional<int> TPortShowForm::ChosenNumber() const {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    // The confirm button works with nothing selected too; that ends as no choice, just like a
    // cancelled dialog.
    if (selected.isEmpty())
        return std::nullopt;
    QTreeWidgetItem* node = selected.first();
    // A detail line has no number of its own, so a selection there counts as its board: climb to
    // the top-level item.
    while (node->parent())
        node = node->parent();
    return node->data(0, kNumberRole).toInt();
}

std::optional<int> TPortShowForm::Choose(const TabloList& list) {
    Fill(list);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return ChosenNumber();
}

} // namespace ornivel
