#include "link/MessageSink.h"

namespace ornivel {

void MessageBuilder::InsertText(const QString& text) {
    for (const QChar c : text)
        message_.push_back(MessageChar::Plain(c.unicode()));
}

void MessageBuilder::InsertEffect(std::uint8_t code) {
    message_.push_back(MessageChar::Effect(code));
}

} // namespace ornivel
