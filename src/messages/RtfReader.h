#pragma once
// Reads a rich-text (RTF) message document, as rich-edit controls, word processors and office
// suites write it, into a message: plain characters, effect characters (any character in the
// font "HG_EFF"; its code is the character's Windows-1251 byte) and paragraph breaks. A table
// comes out one row per paragraph with its cells separated by a blank. Of every other property
// only the font of the plain text is kept. Time is linear in the size of the document, memory
// bounded by it. Pure; safe from any thread.

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

#include "messages/Message.h"
#include "messages/TextFont.h"

namespace ornivel {

class RtfError : public std::runtime_error {
public:
    explicit RtfError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// Groups nested deeper than this make the document unreadable. Mail clients nest a few thousand
// deep; the saved states of the enclosing groups live on the heap, a few bytes each.
inline constexpr int kMaxRtfGroupDepth = 100'000;

struct RtfDocument {
    Message text;
    // The font name and size of the first plain character; TextFont's defaults without one.
    TextFont font;
};

// True when the bytes are an RTF document: "{\rtf" after optional blanks.
bool IsRtf(QByteArrayView data);

// Throws RtfError when the bytes are not RTF or nest groups deeper than kMaxRtfGroupDepth.
// Anything else (a truncated file, unbalanced braces, unknown control words, a \bin longer than
// the file) loads what can be read. The paragraph mark that closes the last paragraph is not
// part of the message.
Message ReadRtf(QByteArrayView data);
// The same, with the font of the plain text.
RtfDocument ReadRtfDocument(QByteArrayView data);

} // namespace ornivel
