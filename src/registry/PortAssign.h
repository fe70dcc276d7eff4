#pragma once
// What the port watcher's two buttons do to the board list, and the lines the board chooser
// shows, without a window. UI thread. The port and the connection kind are written in one
// transaction: a refused write of the settings file throws ProfileWriteError and changes neither.

#include <QString>
#include <QStringList>

#include <vector>

namespace ornivel {

class BoardList;

// "Бегущая строка" for a running string, "Текстовый экран" for a text screen, else the number.
QString BoardTypeLabel(int type);

// "Выбрать": the first board with that number (it becomes CurrentBoard) gets the port and is
// reached over the serial port from now on. false, changing nothing, when no board has it.
bool GivePortToBoard(BoardList& list, int number, const QString& port);
// "Установить": the same for the board the active tab stands for. false, changing nothing, for
// the all-boards tab or a tab of no board.
bool GivePortToTabBoard(BoardList& list, const QString& tabName, const QString& port);

// One board as the chooser lists it: its name, then its type line and, for a serial or TCP
// board, its port or address line.
struct BoardChoice {
    int number = 0;
    QString name;
    QStringList details;

    friend bool operator==(const BoardChoice&, const BoardChoice&) = default;
};
// Every board of the list, in list order.
std::vector<BoardChoice> BoardChoices(const BoardList& list);

} // namespace ornivel
