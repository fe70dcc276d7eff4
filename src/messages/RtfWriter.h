#pragma once
// Writes a message as an RTF document in the rich-edit control's own style: Windows-1251 text in
// the given font ("Tahoma" 8 pt unless the document came with another; character set 204), effect
// characters in "HG_EFF" (character set 1) and blue, one \par per paragraph. Characters outside
// Windows-1251 are written as \uN with a '?' fallback, and effect characters carry their Unicode
// form too, so readers that do not apply the default character set keep them. Pure; safe from any
// thread.

#include <QByteArray>

#include "messages/Message.h"
#include "messages/TextFont.h"

namespace ornivel {

QByteArray WriteRtf(const Message& message, const TextFont& font = {});

} // namespace ornivel
