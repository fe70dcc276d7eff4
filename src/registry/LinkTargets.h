#pragma once
// The boards of the list as the link takes them. The request dispatcher and the command line
// choose their boards the same way through BoardTargetsOfTab.

#include <QString>

#include <vector>

#include "link/BoardTarget.h"

namespace ornivel {

class BoardList;
struct BoardFields;

// What the link needs of board `number` with these stored fields.
BoardTarget BoardTargetOf(int number, const BoardFields& fields);

// Copies of the boards a request made on that tab goes to, in list order: every board for
// "AllTablo", else the board with the tab's number, or none. Same thread as the list.
std::vector<BoardTarget> BoardTargetsOfTab(const BoardList& list, const QString& tabName);

} // namespace ornivel
