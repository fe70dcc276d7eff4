/*
 * Gives a request its stored word, which JournalEntryOf() looks up again, throwing if the journal
 * has no such request.
 */
#include "link/BoardResult.h"

namespace ornivel {

QString RequestKindName(std::optional<Request> request) {
    if (!request)
        return QStringLiteral("check");
    switch (*request) {
    case Request::SendData:
        return QStringLiteral("send");
    case Request::GetData:
        return QStringLiteral("read");
    case Request::SendTime:
        return QStringLiteral("time");
    case Request::SendBright:
        return QStringLiteral("brightness");
    case Request::SendBlueTooth:
        // Leaves for the last return, which also ends the function.
        break;
    }
    return QStringLiteral("bluetooth");
}

} // namespace ornivel
