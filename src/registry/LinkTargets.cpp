/*
 * Copies the stored fields of the chosen boards into values for the link; BoardList alone decides
 * which boards a selection means.
 */
#include "registry/LinkTargets.h"

#include "registry/BoardList.h"

namespace ornivel {

BoardTarget BoardTargetOf(int number, const BoardFields& f) {
    // Filled by position, so the order must match BoardTarget.
    return {number,          f.Name,
            f.Type,          {f.ComPort, f.Mode, f.IsUseRadio, f.IPAdress, f.TCPPort},
            f.NameBlueTooth, f.PassBlueTooth,
            f.IsVisibleb};
}

std::vector<BoardTarget> BoardTargetsOf(const BoardList& list, const BoardSelection& selection) {
    std::vector<BoardTarget> out;
    for (const Board* t : list.TargetsOf(selection))
        out.push_back(BoardTargetOf(t->Number(), t->Fields()));
    return out;
}

} // namespace ornivel
