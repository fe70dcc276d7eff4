#pragma once
// Where a message read back from a board goes: the three edits a message editor offers (clear,
// insert plain text at the caret, insert an effect character at the caret). Inserting at the caret
// leaves the caret after the insertion, so edits made one after another after a clear appear in
// order. MessageBuilder collects the result as a Message; RecordedEdits keeps the edits to replay
// them into an editor later, on the editor's own thread, in one go.

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

#include "messages/Message.h"

namespace ornivel {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Clear() = 0;
    // Plain text; a CR in it is a paragraph break.
    virtual void InsertText(const QString& text) = 0;
    virtual void InsertEffect(std::uint8_t code) = 0;
};

class MessageBuilder : public MessageSink {
public:
    void Clear() override { message_.clear(); }
    void InsertText(const QString& text) override;
    void InsertEffect(std::uint8_t code) override;
    const Message& Result() const { return message_; }

private:
    Message message_;
};

class RecordedEdits : public MessageSink {
public:
    void Clear() override { edits_.emplace_back(ClearEdit{}); }
    void InsertText(const QString& text) override { edits_.emplace_back(text); }
    void InsertEffect(std::uint8_t code) override { edits_.emplace_back(code); }

    bool IsEmpty() const { return edits_.empty(); }
    // Makes the same edits, in the same order.
    void ReplayInto(MessageSink& editor) const;

private:
    struct ClearEdit {};
    std::vector<std::variant<ClearEdit, QString, std::uint8_t>> edits_;
};

} // namespace ornivel
