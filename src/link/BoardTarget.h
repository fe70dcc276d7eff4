#pragma once
// A board as a request sees it: its number and a copy of its stored fields, taken from the board
// list on the UI thread so that the link worker can use it without touching the list. The
// request dispatcher and the command line choose their boards the same way through
// BoardTargetsOfTab.

#include "link/ConnectTablo.h"
#include "registry/Tabloclass.h"

#include <QString>

#include <vector>

namespace ornivel {

class TabloList;

struct BoardTarget {
    int number = 0;
    TabloFields fields;

    // What ConnectTablo takes of the board.
    LinkTarget Link() const;
};

// Copies of the boards a request made on that tab goes to, in list order: every board for
// "AllTablo", else the board with the tab's number, or none. Same thread as the list.
std::vector<BoardTarget> BoardTargetsOfTab(const TabloList& list, const QString& tabName);

} // namespace ornivel
