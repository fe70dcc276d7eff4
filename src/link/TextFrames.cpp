/*
 * Encodes a message into one text frame, and in the other direction requests a stored message,
 * unescapes the reply and rebuilds it as text and effects. ReadText collects the body before
 * touching the editor, so its outcome flags describe the same bytes the editor receives.
 */
#include "link/TextFrames.h"

#include "link/BodyUnescaper.h"
#include "messages/BoardText.h"

namespace ornivel {

void SendText(ByteSink& out, const Message& message, std::uint8_t address, int boardType) {
    out.BeginTextFrame();
    PutFrameStart(out);
    out.PutByteEsc(std::uint8_t(address + kTextFrameBase));
    QByteArray group;
    for (const MessageChar& c : message) {
        group.clear();
        AppendBoardBytes(group, c, boardType);
        qsizetype i = 0;
        // Relies on AppendBoardBytes giving at least one byte for an effect.
        if (c.effect)
            out.PutByte(std::uint8_t(group[i++])); // the effect escape goes out as it is
        for (; i < group.size(); ++i)
            out.PutByteEsc(std::uint8_t(group[i]));
    }
    PutFrameEnd(out);
}

ReadTextOutcome ReadText(ByteSink& out, ByteSource& in, MessageSink& editor, std::uint8_t address) {
    PutFrameStart(out); // a read request has no end mark
    out.PutByteEsc(std::uint8_t(address + kReadRequestBase));
    out.EndFrame();

    ReadTextOutcome outcome;
    std::uint8_t b = 0;
    // Returning here leaves header false and the editor untouched.
    if (!in.GetByte(b) || b != kDle)
        return outcome;
    if (!in.GetByte(b) || b != std::uint8_t(address + kTextFrameBase))
        return outcome;
    outcome.header = true;

    QByteArray body;
    BodyUnescaper unescaper;
    while (in.GetByte(b)) {
        const BodyUnescaper::Step step = unescaper.Feed(b);
        if (step.event == BodyUnescaper::Event::End) {
            outcome.complete = true;
            break;
        }
        if (step.event != BodyUnescaper::Event::Data)
            continue;
        // Tested before appending: a body of exactly 65536 bytes may still meet its end mark, and
        // one more data byte makes it too long.
        if (body.size() == kMaxReplyBytes) {
            outcome.tooLong = true;
            break;
        }
        body.append(char(step.byte));
    }

    // The editor gets the whole reply in one go: one hand-over when it lives on another thread.
    editor.Clear();
    QString run;
    for (const MessageChar& c : DecodeBoardBody(body)) {
        if (!c.effect) {
            run.append(QChar(c.ch));
            continue;
        }
        // Gathered text goes in before the effect to keep the order: A, B, effect, C becomes text
        // AB, the effect, then text C.
        if (!run.isEmpty()) {
            editor.InsertText(run);
            run.clear();
        }
        editor.InsertEffect(c.Code());
    }
    if (!run.isEmpty())
        editor.InsertText(run);
    return outcome;
}

} // namespace ornivel
