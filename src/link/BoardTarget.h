#pragma once
// A board as a request sees it: a copy of what the link needs of it, taken from the board list on
// the UI thread so that the link worker can use it without touching the list.

#include <QString>

#include "link/ConnectBoard.h"

namespace ornivel {

// The number of a board reached by its address alone (the command line's --tcp or --serial),
// not a board of the profile; a profile's first board is numbered 0.
inline constexpr int kAddressOnlyBoard = -1;

struct BoardTarget {
    int number = kAddressOnlyBoard;
    QString name; // may be empty
    int type = 0; // what the text is framed for: a running string or a text screen
    LinkTarget link;
    QString blueToothName, blueToothPassword;
    bool blueToothVisible = false;
};

} // namespace ornivel
