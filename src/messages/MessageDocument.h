#pragma once
// A message inside a QTextDocument, the editor's document: an effect character is a character
// whose format names the font "HG_EFF" (its code by EffectCodeFromDocumentChar); a paragraph
// break is a block boundary (or a line separator); everything else is plain text. These
// adapters are how the frame codec, the emulators and the document store read and write an
// editor's text. UI thread, as the documents belong to editors.

#include <QString>
#include <QTextCharFormat>

#include "messages/Message.h"

class QTextCursor;
class QTextDocument;

namespace ornivel {

// The font of plain text typed into the editor.
inline constexpr char kPlainFontName[] = "Tahoma";

// The first font family a character format names, or an empty string.
QString FontNameOf(const QTextCharFormat& format);

// Font "HG_EFF" in pure blue: the format of an inserted effect character.
QTextCharFormat EffectCharFormat();
// Font "Tahoma" in black: the typing attributes of plain text.
QTextCharFormat PlainCharFormat();

Message MessageFromDocument(const QTextDocument& document);

// Inserts at the cursor, replacing its selection: plain characters in plainFormat, effect
// characters in EffectCharFormat(), paragraph breaks as new blocks. The cursor ends after them.
void InsertMessage(QTextCursor& cursor, const Message& message, const QTextCharFormat& plainFormat);

// Replaces the whole document (and its undo history) by the message, plain text in
// PlainCharFormat().
void SetDocumentMessage(QTextDocument& document, const Message& message);

} // namespace ornivel
