#pragma once
// The editor's rich-text area (Editor): a QTextEdit that keeps the message's typing rules,
// shows every effect character as its tag ("<V1>") in a blue box, whether or not a font
// "HG_EFF" is installed, and underlines in red the characters the board cannot show; the
// document itself keeps the font name and the code character.
// UI thread.

#include <QTextEdit>

#include <cstdint>
#include <functional>

#include "messages/Message.h"

namespace ornivel {

class MessageEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MessageEdit(QWidget* parent = nullptr);

    // Inserts one effect character at the caret, replacing the selection, and leaves the caret
    // after it with plain typing attributes ("Tahoma", black).
    void InsertEffect(std::uint8_t code);
    // Inserts plain text at the caret, replacing the selection, in the plain format whatever the
    // caret stands next to; a CR (or LF, or CR LF) is a paragraph break. Caret after the text.
    void InsertPlain(const QString& text);

    Message ToMessage() const;
    // Replaces the whole text; the undo history starts afresh.
    void SetMessage(const Message& message);

    // The tooltip of a character the board cannot show (marked with a red wavy underline).
    static constexpr char kUnshowableTip[] = "Табло не может показать этот символ";
    // The tooltip at a point of the viewport: kUnshowableTip over such a character, else none.
    QString ToolTipAt(const QPoint& at) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Text typed or pasted is plain "Tahoma" in black, never the font of the character before
    // the caret. A selection about to be replaced goes first, in the same undo step, so the
    // new text does not take its format; a selection that stays is never reformatted.
    void WithPlainTypingAttributes(bool insertsText, const std::function<void()>& process);
};

} // namespace ornivel
