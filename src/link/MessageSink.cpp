/*
 * Turns edits into the characters of a message, or passes recorded edits on to another sink, which
 * may itself be a builder.
 */
#include "link/MessageSink.h"

namespace ornivel {

void MessageBuilder::InsertText(const QString& text) {
    for (const QChar c : text)
        message_.push_back(MessageChar::Plain(c.unicode()));
}

void MessageBuilder::InsertEffect(std::uint8_t code) {
    message_.push_back(MessageChar::Effect(code));
}

// The stored type tells which edit it was. The record is left as it is, so it can be replayed
// again.
void RecordedEdits::ReplayInto(MessageSink& editor) const {
    for (const auto& edit : edits_) {
        if (const auto* text = std::get_if<QString>(&edit))
            editor.InsertText(*text);
        else if (const auto* code = std::get_if<std::uint8_t>(&edit))
            editor.InsertEffect(*code);
        else
            editor.Clear();
    }
}

} // namespace ornivel
