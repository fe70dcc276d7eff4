#pragma once
// What the port watcher's two buttons do to the board list, and the lines the board chooser
// shows, without a window. UI thread. The port and the connection kind are written in one
// transaction: a refused write of the settings file throws ProfileWriteError and changes neither.

#include <QString>
#include <QStringList>

#include <vector>

namespace ornivel {

class BoardList;
class BoardSelection;

// "Бегущая строка" for a running string, "Текстовый экран" for a text screen, else the number.
QString BoardTypeLabel(int type);

// "Выбрать": the first board with that number gets the port and is reached over the serial port
// from now on. false, changing nothing, when no board has it.
bool GivePortToBoard(BoardList& list, int number, const QString& port);
// "Установить": the same for the one board selected. false, changing nothing, for every board,
// a set, or a number of no board.
bool GivePortToSelectedBoard(BoardList& list, const BoardSelection& selection, const QString& port);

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
