#pragma once
// The boards of the list as the link takes them. The request dispatcher and the command line
// choose their boards the same way through BoardTargetsOf.

#include <QString>

#include <vector>

#include "link/BoardTarget.h"
#include "registry/BoardSelection.h"

namespace ornivel {

class BoardList;
struct BoardFields;

// What the link needs of board `number` with these stored fields.
BoardTarget BoardTargetOf(int number, const BoardFields& fields);

// Copies of the boards a request for that selection goes to, in list order. Same thread as the
// list.
std::vector<BoardTarget> BoardTargetsOf(const BoardList& list, const BoardSelection& selection);

} // namespace ornivel
