/*
 * Builds board targets from a tab's entries, in the order the list gives them, and picks the
 * connection settings out of a target's fields.
 */
#include "link/BoardTarget.h"

#include "registry/TabloList.h"

namespace ornivel {

LinkTarget BoardTarget::Link() const {
    return {fields.ComPort, fields.Mode, fields.IsUseRadio, fields.IPAdress, fields.TCPPort};
}

std::vector<BoardTarget> BoardTargetsOfTab(const TabloList& list, const QString& tabName) {
    std::vector<BoardTarget> out;
    for (const TTablo* t : list.TargetsOfTab(tabName))
        out.push_back({t->Number(), t->Fields()});
    return out;
}

} // namespace ornivel
