#pragma once
// The message a tagged text stands for, the text written in a test as UTF-8.

#include <QString>

#include "messages/Message.h"
#include "messages/TaggedText.h"

namespace ornivel::test {

inline Message Tagged(const char* tagged) {
    return ParseTaggedText(QString::fromUtf8(tagged));
}

} // namespace ornivel::test
