#pragma once
// The board chooser BoardChooserDialog: a modal list of every board (its name, with its type and
// connection as child lines) from which the operator picks the board a new serial port goes to.
// Created once and reused; UI thread. Lists every board, however many there are.

#include <QDialog>

#include <optional>

class QTreeWidget;

namespace ornivel {

class BoardList;

class BoardChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit BoardChooserDialog(QWidget* parent = nullptr);

    // Refills the tree: one top-level node per board of the list, in list order.
    void Fill(const BoardList& list);
    // The number of the board whose node, or one of whose child lines, is selected.
    std::optional<int> ChosenNumber() const;
    // Fills the tree and shows it modally; the chosen board's number when confirmed with
    // "Выбрать" while a line is selected, else nullopt.
    std::optional<int> Choose(const BoardList& list);

private:
    QTreeWidget* BoardTree;
};

} // namespace ornivel
