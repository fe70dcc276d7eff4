/*
 * Carries messages into and out of a QTextDocument. The font family alone marks an effect
 * character there, so reading depends on the formats that inserting applies.
 */
#include "messages/MessageDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ornivel {

// Empty when the format sets no family, which IsEffectCharacter takes as plain text.
QString FontNameOf(const QTextCharFormat& format) {
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// The blue is only for the eye; reading back looks at the family.
QTextCharFormat EffectCharFormat() {
    QTextCharFormat format;
    format.setFontFamilies({QLatin1String(kEffectFontName)});
    format.setForeground(QColor(0, 0, 255));
    return format;
}

QTextCharFormat PlainCharFormat() {
    QTextCharFormat format;
    format.setFontFamilies({QLatin1String(kPlainFontName)});
    format.setForeground(QColor(0, 0, 0));
    return format;
}

Message MessageFromDocument(const QTextDocument& document) {
    Message out;
    for (QTextBlock block = document.begin(); block != document.end(); block = block.next()) {
        // Breaks go between blocks, so three blocks give two breaks and none follows the last.
        if (block != document.begin())
            out.push_back(MessageChar::Plain(kParagraphBreak));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool effect = IsEffectCharacter(FontNameOf(fragment.charFormat()));
            for (const QChar qc : fragment.text()) {
                const char16_t c = qc.unicode();
                if (effect)
                    out.push_back(MessageChar::Effect(EffectCodeFromDocumentChar(c)));
                else if (c == QChar::LineSeparator)
                    out.push_back(MessageChar::Plain(kParagraphBreak));
                else if (c != QChar::ObjectReplacementCharacter) // an image: nothing a board shows
                    out.push_back(MessageChar::Plain(c));
            }
        }
    }
    return out;
}

// Collects neighbouring characters of one kind and inserts them as a run. The edit block makes the
// removal of the selection and all insertions a single undo step.
void InsertMessage(QTextCursor& cursor, const Message& message,
                   const QTextCharFormat& plainFormat) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextCharFormat effectFormat = EffectCharFormat();
    QString run;
    bool runIsEffect = false;
    const auto flush = [&] {
        if (!run.isEmpty())
            cursor.insertText(run, runIsEffect ? effectFormat : plainFormat);
        run.clear();
    };
    for (const MessageChar& c : message) {
        if (c.IsBreak()) {
            flush();
            // The plain format is passed so that a paragraph started after an effect does not take
            // over the effect font.
            cursor.insertBlock(cursor.blockFormat(), plainFormat);
            continue;
        }
        // The flush must come before runIsEffect changes, since it picks the format of the
        // finished run from that flag.
        if (c.effect != runIsEffect)
            flush();
        runIsEffect = c.effect;
        run += QChar(c.effect ? EffectCodeToDocumentChar(c.Code()) : c.ch);
    }
    flush();
    cursor.endEditBlock();
}

void SetDocumentMessage(QTextDocument& document, const Message& message) {
    document.clear();
    QTextCursor cursor(&document);
    cursor.setCharFormat(PlainCharFormat());
    InsertMessage(cursor, message, PlainCharFormat());
    // Loading is not an edit, so undo cannot step back to a document before this message.
    document.clearUndoRedoStacks();
}

} // namespace ornivel
