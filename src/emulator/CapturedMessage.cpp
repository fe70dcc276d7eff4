/*
 * Turns a message into board bytes one character at a time, collecting each character's bytes
 * apart first, so that the size limit cuts only between characters.
 */
#include "emulator/CapturedMessage.h"

#include "messages/BoardText.h"

namespace ornivel {

CapturedMessage LoadMessage(const Message& message, int boardType) {
    CapturedMessage out;
    out.bytes.reserve(kCapturedMessageCapacity);
    QByteArray group;
    for (const MessageChar& c : message) {
        group.clear();
        AppendBoardBytes(group, c, boardType);
        if (out.bytes.size() + group.size() > kCapturedMessageCapacity) {
            out.truncated = true;
            break;
        }
        out.bytes.append(group);
    }
    return out;
}

} // namespace ornivel
