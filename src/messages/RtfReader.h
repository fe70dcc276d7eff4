#pragma once
// Reads a rich-text (RTF) message document, as rich-edit controls, word processors and office
// suites write it, into a message: plain characters, effect characters (any character in the
// font "HG_EFF"; its code is the character's Windows-1251 byte) and paragraph breaks. Every
// other property of the text is dropped. Pure; safe from any thread.

#include "messages/Message.h"

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace ornivel {

class RtfError : public std::runtime_error {
public:
    explicit RtfError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// Groups nested deeper than this make the document unreadable (no real document comes close).
inline constexpr int kMaxRtfGroupDepth = 1000;

// True when the bytes are an RTF document: "{\rtf" after optional blanks.
bool IsRtf(QByteArrayView data);

// Throws RtfError when the bytes are not RTF or nest groups deeper than kMaxRtfGroupDepth.
// Anything else (a truncated file, unbalanced braces, unknown control words, a \bin longer than
// the file) loads what can be read. The paragraph mark that closes the last paragraph is not
// part of the message.
Message ReadRtf(QByteArrayView data);

} // namespace ornivel
