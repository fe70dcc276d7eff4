/*
 * Text area that draws each effect character as a boxed tag while the document keeps the bare
 * character. Two passes have to agree for this: a syntax highlighter stretches the character, in
 * transparent ink, to the width its tag needs, and the paint handler then reads that width from
 * the layout and draws box and tag there. Effects are told from plain text by the font name in
 * their stored format, so key presses, input methods and pasting go through one routine that sets
 * the caret to the plain format before Qt inserts anything. The scan that finds unshowable
 * characters for underlining also decides where a tooltip appears.
 */
#include "messages/ui/MessageEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "messages/BoardText.h"
#include "messages/MessageDocument.h"
#include "messages/TaggedText.h"

namespace ornivel {
namespace {

constexpr qreal kBoxPadding = 3; // pixels between the box and its tag, each side

QString TagOf(std::uint8_t code) {
    return ToTaggedText({MessageChar::Effect(code)});
}

// Calls back for each effect character of a block: its position in the block and its code.
template <class F>
void ForEachEffect(const QTextBlock& block, F&& f) {
    // A fragment is a run of characters with one format, so neighbouring effects arrive together
    // and are walked one by one. charFormat() gives the stored format without the highlighter's
    // display formats, which is why the font name is still found after highlighting.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!IsEffectCharacter(FontNameOf(fragment.charFormat())))
            continue;
        const QString text = fragment.text();
        // Fragment positions count from the start of the document, so the block's start is taken
        // off: a fragment at 43 in a block at 40 gives 3 for its first character and 4 for the
        // next.
        for (int i = 0; i < text.size(); ++i)
            f(fragment.position() - block.position() + i,
              EffectCodeFromDocumentChar(text[i].unicode()));
    }
}

// Calls back with the position in the block of each plain character the board cannot show.
template <class F>
void ForEachUnshowable(const QTextBlock& block, F&& f) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (IsEffectCharacter(FontNameOf(fragment.charFormat())))
            continue;
        const QString text = fragment.text();
        for (int i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // A line separator is a paragraph break and an object no text of the message.
            if (c != QChar::LineSeparator && c != QChar::ObjectReplacementCharacter &&
                !BoardCanShow(c))
                f(fragment.position() - block.position() + i);
        }
    }
}

bool IsUnshowableAt(const QTextDocument& document, int position) {
    // A position outside the document gives an invalid block, which has no fragments, so the
    // answer is then false.
    const QTextBlock block = document.findBlock(position);
    bool found = false;
    ForEachUnshowable(block, [&](int pos) { found = found || block.position() + pos == position; });
    return found;
}

// Lays each effect character out as wide as its tag, in an invisible pen, so that the editor
// can paint the tag over it, and marks the characters the board cannot show with a red wavy
// underline. Display formats only: the document is untouched.
class EffectHighlighter : public QSyntaxHighlighter {
public:
    EffectHighlighter(QTextDocument* document, const QFont& tagFont)
        : QSyntaxHighlighter(document)
        , tagFont_(tagFont)
        , metrics_(tagFont) {}

protected:
    void highlightBlock(const QString& text) override {
        ForEachEffect(currentBlock(), [&](int pos, std::uint8_t code) {
            QTextCharFormat format;
            // The font goes in before the spacing: FontPropertiesAll writes the letter spacing too
            // and would overwrite one set earlier. It also puts the character in the font its
            // width is measured in below.
            format.setFont(tagFont_, QTextCharFormat::FontPropertiesAll);
            format.setForeground(Qt::transparent);
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            // Letter spacing is added to the character's own advance, so only the difference is
            // set: for a tag 24 wide and a character 7 wide it is 24 + 6 - 7 = 23, and the
            // character takes up 30 in all.
            format.setFontLetterSpacing(metrics_.horizontalAdvance(TagOf(code)) + 2 * kBoxPadding -
                                        metrics_.horizontalAdvance(text[pos]));
            setFormat(pos, 1, format);
        });
        ForEachUnshowable(currentBlock(), [&](int pos) {
            QTextCharFormat format = this->format(pos);
            format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
            format.setUnderlineColor(Qt::red);
            setFormat(pos, 1, format);
        });
    }

private:
    QFont tagFont_;
    QFontMetricsF metrics_;
};

// True means the caller removes the selection before Qt sees the key, so a shortcut or an arrow
// key must give false. Backspace and Delete carry control characters as their text, fail the
// isPrint test and leave the selection to Qt.
bool InsertsText(const QKeyEvent& event) {
    // Control and command shortcuts type nothing; Ctrl+Alt is AltGr on some systems and does.
    const Qt::KeyboardModifiers mods = event.modifiers();
    if ((mods & Qt::MetaModifier) || ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)))
        return false;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return true;
    const QString text = event.text();
    return !text.isEmpty() && (text.front().isPrint() || text.front() == u'\t');
}

} // namespace

MessageEdit::MessageEdit(QWidget* parent)
    : QTextEdit(parent) {
    // Set before the highlighter is created, which copies this font to measure the tags.
    // paintEvent draws them with font(), so a font changed later would leave the boxes at the old
    // widths.
    setFont(QFont(QLatin1String(kPlainFontName), 8));
    setLineWrapMode(QTextEdit::NoWrap);
    // The text is black by rule, so the area stays light under any theme.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    // The document becomes its parent and deletes it, so no pointer is kept.
    new EffectHighlighter(document(), font());
}

void MessageEdit::InsertEffect(std::uint8_t code) {
    QTextCursor cursor = textCursor();
    cursor.insertText(QString(QChar(EffectCodeToDocumentChar(code))), EffectCharFormat());
    setTextCursor(cursor);
    // Comes last because a moved caret takes on the format of the character before it, here the
    // effect, and text typed next would then count as effects.
    setCurrentCharFormat(PlainCharFormat());
}

void MessageEdit::InsertPlain(const QString& text) {
    QTextCursor cursor = textCursor();
    InsertMessage(cursor, MessageFromPlainText(text), PlainCharFormat());
    setTextCursor(cursor);
    setCurrentCharFormat(PlainCharFormat());
}

Message MessageEdit::ToMessage() const {
    return MessageFromDocument(*document());
}

void MessageEdit::SetMessage(const Message& message) {
    SetDocumentMessage(*document(), message);
    setCurrentCharFormat(PlainCharFormat());
}

void MessageEdit::WithPlainTypingAttributes(bool insertsText,
                                            const std::function<void()>& process) {
    QTextCursor cursor = textCursor();
    // A read-only editor keeps its selection, since Qt will not put the typed text in its place.
    const bool replacing = insertsText && cursor.hasSelection() && !isReadOnly();
    if (replacing) {
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        setTextCursor(cursor);
    }
    // With a selection this call would reformat the selected text, and effects that lose their
    // font name turn into plain characters; so it is made for a bare caret only.
    if (!textCursor().hasSelection())
        setCurrentCharFormat(PlainCharFormat());
    process();
    if (replacing)
        cursor.endEditBlock();
}

void MessageEdit::keyPressEvent(QKeyEvent* event) {
    WithPlainTypingAttributes(InsertsText(*event), [&] { QTextEdit::keyPressEvent(event); });
}

void MessageEdit::inputMethodEvent(QInputMethodEvent* event) {
    // While a composition is still in progress the commit string is empty, and the selection stays
    // until there is final text to replace it.
    WithPlainTypingAttributes(!event->commitString().isEmpty(),
                              [&] { QTextEdit::inputMethodEvent(event); });
}

void MessageEdit::insertFromMimeData(const QMimeData* source) {
    WithPlainTypingAttributes(true, [&] { QTextEdit::insertFromMimeData(source); });
}

QString MessageEdit::ToolTipAt(const QPoint& at) const {
    // For a character drawn from x 10 to 20, a point at 17 is nearest to the boundary at 20, and
    // 17 < 20 takes one off the position; a point at 13 is nearest to the boundary at 10, and the
    // position stands.
    const QTextCursor cursor = cursorForPosition(at);
    // The cursor stands at the boundary nearest to the point: the character under the point is
    // the one before it when the point is left of the boundary.
    const int position = cursor.position() - (at.x() < cursorRect(cursor).x() ? 1 : 0);
    // The position is -1 for a point left of the very first character.
    if (position >= 0 && IsUnshowableAt(*document(), position))
        return QString::fromUtf8(kUnshowableTip);
    return QString();
}

bool MessageEdit::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTextEdit::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport());
    // The event counts as handled even without a tip, after hideText has taken down one left over
    // from a neighbouring character.
    return true;
}

void MessageEdit::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    // Block rectangles are in document coordinates and painting is in viewport coordinates: the
    // dirty area is moved by the scroll offset to compare the two, and each block's origin is
    // moved back by it to draw.
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF dirty = QRectF(event->rect()).translated(scroll);
    const QTextCursor selection = textCursor();
    const QColor blue(0, 0, 255);

    // Starting at the block at the top of the viewport and stopping below the dirty area keeps the
    // cost tied to what is visible, not to the length of the message.
    for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
        if (blockRect.top() > dirty.bottom())
            break;
        if (blockRect.bottom() < dirty.top() || !block.isVisible())
            continue;
        const QTextLayout* layout = block.layout();
        const QPointF origin = layout->position() - scroll;
        ForEachEffect(block, [&](int pos, std::uint8_t code) {
            const QTextLine line = layout->lineForTextPosition(pos);
            if (!line.isValid())
                return;
            // The distance between the two cursor places includes the letter spacing set by the
            // highlighter, so it is the whole width reserved for the tag. In right-to-left text x1
            // lies left of x0, hence min and abs below.
            const qreal x0 = line.cursorToX(pos);
            const qreal x1 = line.cursorToX(pos + 1);
            const QRectF box = QRectF(origin.x() + std::min(x0, x1), origin.y() + line.y(),
                                      std::abs(x1 - x0), line.height())
                                   .adjusted(1, 1, -1, -1);
            // The end of a selection is exclusive: with 3 to 5 selected, the effects at 3 and 4
            // are drawn highlighted and the one at 5 is not.
            const int docPos = block.position() + pos;
            const bool selected =
                docPos >= selection.selectionStart() && docPos < selection.selectionEnd();
            painter.fillRect(box, selected ? palette().highlight() : palette().base());
            painter.setPen(selected ? palette().highlightedText().color() : blue);
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            painter.drawText(box, Qt::AlignCenter, TagOf(code));
        });
    }
}

} // namespace ornivel
