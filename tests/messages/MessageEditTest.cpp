/*
 * Checks the message editor from its document conversion up to the window that holds it and the
 * effect palettes. Most tests parse tagged text such as "a<V1>b" into a message, load it with
 * SetMessage, act on the editor through keys, clipboard, mouse or direct calls, and read the
 * result back as tagged text, so that one string comparison covers both text and effects. Formats
 * are checked separately, because an effect is told from an ordinary character by its font and a
 * wrong typing format would turn later text into effects. The window tests share a fixture that
 * creates and shows a fresh window, and the palette cases drive its editor through real double
 * clicks. The clipboard is shared by the whole process, so the paste tests fill it themselves
 * first.
 */
#include "messages/ui/MessageEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "messages/EffectVocabulary.h"
#include "messages/MessageDocument.h"
#include "messages/TaggedText.h"
#include "messages/ui/DocumentWindow.h"
#include "support/PrintQt.h"
#include "support/Tagged.h"

using namespace ornivel;
using ornivel::test::Tagged;

namespace {

// Goes through ToMessage(), so it shows what the editor would hand on, with effects as tags and
// line breaks as '\n'.
QString TextOf(const MessageEdit& edit) {
    return ToTaggedText(edit.ToMessage());
}

// Every effect code and every Windows-1251 character as plain text.
Message EveryCharacter() {
    Message m;
    for (int code = 0; code < 256; ++code)
        m.push_back(MessageChar::Effect(std::uint8_t(code)));
    // Separates the two halves, so the message also has a second line and a break that directly
    // follows an effect.
    m.push_back(MessageChar::Plain(kParagraphBreak));
    // The byte is turned into its character by building an effect and taking its ch, so both
    // halves use the same mapping. Byte 0 is skipped, and so are '\r' and '\n', which stand for
    // line breaks rather than characters. That leaves 253 plain characters, or 510 entries with
    // the 256 effects and the break.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            m.push_back(MessageChar::Plain(MessageChar::Effect(std::uint8_t(b)).ch));
    return m;
}

// The format of the character just before the given position.
QTextCharFormat FormatBefore(const QTextDocument& document, int position) {
    // QTextCursor takes a non-const document; the cursor is used here for reading, so the cast
    // changes nothing.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position);
    // At the start of a non-empty block Qt returns the format of the character after the cursor
    // instead, so callers must not ask for a position right behind a paragraph separator.
    return cursor.charFormat();
}

// Both checks are non-fatal, so a wrong font does not hide a wrong colour and a calling loop runs
// on.
void ExpectPlainTypingFormat(const QTextCharFormat& format) {
    EXPECT_EQ(FontNameOf(format), QStringLiteral("Tahoma"));
    EXPECT_EQ(format.foreground().color(), QColor(Qt::black));
}

// The anchor goes to the first position and the caret to the second. Equal values give a bare
// caret, and a larger first value selects backwards.
void SelectRange(MessageEdit& edit, int from, int to) {
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the editor does not see the new selection until the cursor
    // is set back.
    edit.setTextCursor(cursor);
}

} // namespace

TEST(MessageDocument, EveryCharacterSurvivesTheDocument) {
    QTextDocument document;
    SetDocumentMessage(document, EveryCharacter());
    // The messages themselves are compared, not their tagged text, so a difference that the tags
    // would not show still fails.
    EXPECT_EQ(MessageFromDocument(document), EveryCharacter());
}

TEST(MessageDocument, ReadsWhatOtherSourcesPutIntoADocument) {
    QTextDocument document;
    // The font family alone makes an effect, and its case matters: "±" and "а" in HG_EFF become
    // <V1> and <F6>, while "±" in hg_eff, or merely in blue, stays plain. The <br/> counts as a
    // line break like a new paragraph, and the image is dropped, which joins "y" and "z".
    document.setHtml(QStringLiteral(
        "<p>a<span style=\"font-family:'HG_EFF'; color:#00f\">±а</span>"
        "<span style=\"font-family:'hg_eff'\">±</span><span style=\"color:#00f\">±</span></p>"
        "<p>x<br/>y<img src=\"none.png\"/>z</p>"));
    EXPECT_EQ(ToTaggedText(MessageFromDocument(document)), QStringLiteral("a<V1><F6>±±\nx\nyz"));
}

TEST(MessageEdit, InsertEffectReplacesTheSelectionAndRestoresPlainTyping) {
    MessageEdit edit;
    edit.SetMessage(Tagged("abcdef"));
    SelectRange(edit, 1, 4);
    // 177 is 0xB1, the code of <V1>. It replaces "bcd", so the caret lands at 2, right behind the
    // single character inserted.
    edit.InsertEffect(177);
    EXPECT_EQ(TextOf(edit), QStringLiteral("a<V1>ef"));
    EXPECT_EQ(edit.textCursor().position(), 2);
    EXPECT_FALSE(edit.textCursor().hasSelection());
    const QTextCharFormat inserted = FormatBefore(*edit.document(), 2);
    EXPECT_EQ(FontNameOf(inserted), QStringLiteral("HG_EFF"));
    EXPECT_EQ(inserted.foreground().color(), QColor(0, 0, 255));
    // The caret now stands behind a blue HG_EFF character, whose format Qt would normally carry on
    // into the next typed one. The insertion therefore has to reset the current format.
    ExpectPlainTypingFormat(edit.currentCharFormat());
}

namespace {

struct TypingCase {
    const char* name;
    const char* start;    // tagged text
    int anchor, position; // the selection (or caret) before the keys
    const char* keys;     // typed one by one; '\n' is Enter, '>' the right arrow
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

class Typing : public ::testing::TestWithParam<TypingCase> {};

} // namespace

// Whatever the caret follows, typed text is plain "Tahoma" in black.
TEST_P(Typing, TypedTextIsPlain) {
    const TypingCase& c = GetParam();
    MessageEdit edit;
    edit.SetMessage(Tagged(c.start));
    // Characters before the caret are effects, as after a palette insertion or a read-back.
    SelectRange(edit, c.anchor, c.position);
    // The first position whose text comes from the keys. Typing replaces a selection from its
    // lower end, and each '>' steps over one existing character: "CaretMovedBehindAnEffect" gives
    // 0 + 1 = 1, so <V1> is not checked and "c" is. This holds while the arrows come before the
    // typed characters in keys.
    const int typedFrom =
        std::min(c.anchor, c.position) + int(std::count(c.keys, c.keys + std::strlen(c.keys), '>'));
    // One byte makes one key, so keys must stay ASCII.
    for (const char* k = c.keys; *k; ++k) {
        if (*k == '\n')
            QTest::keyClick(&edit, Qt::Key_Return);
        else if (*k == '>')
            QTest::keyClick(&edit, Qt::Key_Right);
        else
            QTest::keyClicks(&edit, QString(QChar(*k)));
    }
    EXPECT_EQ(TextOf(edit), QString::fromUtf8(c.expected));
    const QTextDocument& doc = *edit.document();
    // FormatBefore() looks at the character before pos, hence the start at typedFrom + 1. A
    // paragraph separator is skipped: after "\nq" behind <V1>, position 2 is passed over and
    // position 3 checks "q".
    for (int pos = typedFrom + 1; pos <= edit.textCursor().position(); ++pos) {
        if (doc.characterAt(pos - 1) == QChar::ParagraphSeparator)
            continue;
        // Adds the position to a failure message, as the helper's own location is the same for all
        // positions.
        SCOPED_TRACE(pos);
        ExpectPlainTypingFormat(FormatBefore(doc, pos));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MessageEdit, Typing,
    ::testing::Values(TypingCase{"AfterAnEffect", "<V1>", 1, 1, "ab", "<V1>ab"},
                      TypingCase{"CaretMovedBehindAnEffect", "<V1><V2>", 0, 0, ">c", "<V1>c<V2>"},
                      TypingCase{"BetweenEffects", "<V1><V2>", 1, 1, "a", "<V1>a<V2>"},
                      TypingCase{"OverASelectedEffect", "x<V1><V2>y", 1, 3, "z", "xzy"},
                      TypingCase{"EnterAfterAnEffect", "<V1>", 1, 1, "\nq", "<V1>\nq"},
                      TypingCase{"AtTheStartBeforeAnEffect", "<V1>", 0, 0, "s", "s<V1>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageEdit, ReplacingASelectionIsOneUndoStep) {
    MessageEdit edit;
    edit.SetMessage(Tagged("x<V1><V2>y"));
    SelectRange(edit, 1, 3);
    QTest::keyClicks(&edit, QStringLiteral("z"));
    EXPECT_EQ(TextOf(edit), QStringLiteral("xzy"));
    // A single undo has to bring back both effects. If removing the selection and typing "z" were
    // separate steps, this would stop at "xy".
    edit.undo();
    EXPECT_EQ(TextOf(edit), QStringLiteral("x<V1><V2>y"));
}

TEST(MessageEdit, KeysThatTypeNothingLeaveASelectionAlone) {
    MessageEdit edit;
    edit.SetMessage(Tagged("a<V1><d3>b"));
    SelectRange(edit, 0, 4);
    // Neither key press types a character, so code that clears the selection ahead of typed text
    // must not run for them.
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Shift);
    EXPECT_EQ(TextOf(edit), QStringLiteral("a<V1><d3>b"));
    EXPECT_TRUE(edit.textCursor().hasSelection());
}

TEST(MessageEdit, CopyAndPasteBetweenEditorsKeepsEffects) {
    MessageEdit from;
    MessageEdit to;
    from.SetMessage(EveryCharacter());
    from.selectAll();
    from.copy();
    // The clipboard owns this object, and the pointer may become invalid once the clipboard
    // changes, so it is used before anything else is copied.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The font name has to travel with the copy: as bare text, effect 177 and an ordinary "±"
    // would be the same character.
    EXPECT_TRUE(mime->html().contains(QStringLiteral("HG_EFF")));
    to.SetMessage(Tagged("[]"));
    QTextCursor caret = to.textCursor();
    // Between the brackets, so that the comparison also shows whether the text around the pasted
    // part is kept.
    caret.setPosition(1);
    to.setTextCursor(caret);
    to.paste();
    Message expected = EveryCharacter();
    expected.insert(expected.begin(), MessageChar::Plain(u'['));
    expected.push_back(MessageChar::Plain(u']'));
    EXPECT_EQ(ToTaggedText(to.ToMessage()), ToTaggedText(expected));
}

TEST(MessageEdit, PastedPlainTextIsPlainEvenOverASelectedEffect) {
    MessageEdit edit;
    edit.SetMessage(Tagged("<V1><V2>"));
    SelectRange(edit, 0, 1);
    // Sets text without any formatting, so the result depends on the format the editor chooses,
    // not on one that came with the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    edit.paste();
    EXPECT_EQ(TextOf(edit), QStringLiteral("pasted<V2>"));
    // Position 3 looks at the "s" of "pasted", which must not have taken over the format of the
    // replaced <V1>.
    ExpectPlainTypingFormat(FormatBefore(*edit.document(), 3));
}

namespace {

// Pixels of pure blue in a picture of the editor.
int BluePixels(MessageEdit& edit) {
    // The viewport is grabbed rather than the editor, which leaves the frame and scroll bars out
    // of the count.
    const QImage image = edit.viewport()->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == QColor(0, 0, 255);
    // Only exact (0, 0, 255) pixels are counted. Smoothed edges of blue text are missed, so a
    // caller should compare with a modest lower bound, not an exact number.
    return n;
}

} // namespace

namespace {

// selectEffect has no influence when caretAtEnd is set, as the test then moves the caret by key
// and makes no selection.
struct CaretCase {
    const char* name;
    const char* around; // tagged text around the effect under test, '|' where it stands
    bool caretAtEnd;    // Ctrl+End; otherwise the caret stands right behind the effect
    bool selectEffect;  // the effect itself selected
};

void PrintTo(const CaretCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadBack : public ::testing::TestWithParam<CaretCase> {};

// The edits the read-back of a board's message makes in the editor, in order (the main window's
// editor sink maps Clear, InsertText and InsertEffect onto these).
void ReplayReadBack(MessageEdit& edit) {
    // Clearing removes the text, but the caret's format could still be that of the effect it stood
    // behind; the plain insertion that follows would show this.
    edit.SetMessage({});
    edit.InsertPlain(QStringLiteral("Привет "));
    edit.InsertEffect(0xA3);
    // The '\r' must become a line break, which is read back as '\n'.
    edit.InsertPlain(QStringLiteral("мир\rвторая"));
    edit.InsertEffect(0xB1);
    edit.InsertPlain(QStringLiteral("x"));
}

} // namespace

// Wherever the caret stood, and whatever effect it stood behind, the read-back gives the
// board's message exactly.
TEST_P(ReadBack, GivesTheBoardsMessageWhereverTheCaretStood) {
    const CaretCase& c = GetParam();
    // Each of the five caret cases runs with 256 effects, so behaviour tied to one particular code
    // would show up. The effect's tag is streamed into the comparison to name the failing one.
    for (int code = 0; code < 256; ++code) {
        const QString effect = ToTaggedText({MessageChar::Effect(std::uint8_t(code))});
        QString start = QString::fromUtf8(c.around);
        const int at = int(start.indexOf(u'|'));
        // The index of the mark is taken before this replacement. It stays valid, because the tag
        // begins where the mark stood.
        start.replace(u'|', effect);
        MessageEdit edit;
        edit.SetMessage(ParseTaggedText(start));
        if (c.caretAtEnd) {
            QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
        } else {
            QTextCursor cursor = edit.textCursor();
            // Counts document positions before the effect by parsing the text in front of it,
            // since a tag is several characters long in the string but one in the document. For
            // "a\nb|\nc" this gives 3, the break included, and the caret goes to 4.
            const int position = int(ParseTaggedText(start.left(at)).size());
            // Puts the anchor before the effect to select it, or behind it, where the next move
            // with KeepAnchor goes to the same place and leaves a bare caret.
            cursor.setPosition(c.selectEffect ? position : position + 1);
            cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            edit.setTextCursor(cursor);
        }
        ReplayReadBack(edit);
        EXPECT_EQ(TextOf(edit), QStringLiteral("Привет <P3>мир\nвторая<V1>x"))
            << effect.toStdString();
        // The last insertion was plain text after an effect, so the format left for further typing
        // must be plain too.
        ExpectPlainTypingFormat(edit.currentCharFormat());
        // The empty line of a break takes no effect format either.
        EXPECT_NE(FontNameOf(edit.document()->findBlockByNumber(1).charFormat()),
                  QStringLiteral("HG_EFF"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MessageEdit, ReadBack,
    ::testing::Values(CaretCase{"CtrlEndBehindTheLastEffect", "ab|", true, false},
                      CaretCase{"ClickedBehindAnEffect", "a|b", false, false},
                      CaretCase{"BehindAnEffectAtTheStart", "|ab", false, false},
                      CaretCase{"EffectSelected", "a|b", false, true},
                      CaretCase{"BehindAnEffectOnTheSecondLine", "a\nb|\nc", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageEdit, MarksWhatTheBoardCannotShow) {
    MessageEdit edit;
    edit.resize(400, 100);
    edit.show();
    edit.SetMessage(Tagged("a漢b<V1>✓"));
    // Lets pending events run, so that work queued by showing the editor and setting its text is
    // done before the layout is read.
    QCoreApplication::processEvents();
    const QTextBlock block = edit.document()->firstBlock();
    QList<int> marked;
    // These are extra formats held by the layout for display. They are not part of the document's
    // character formats, which is why the marks do not reach the message.
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (r.format.underlineStyle() != QTextCharFormat::WaveUnderline)
            continue;
        EXPECT_EQ(r.format.underlineColor(), QColor(Qt::red));
        // Ranges are unfolded into single positions, so the check does not depend on how
        // neighbouring characters are grouped.
        for (int i = r.start; i < r.start + r.length; ++i)
            marked.append(i);
    }
    // An effect takes one position: "a" is 0, "漢" 1, "b" 2, <V1> 3 and "✓" 4.
    EXPECT_EQ(marked, (QList<int>{1, 4}));
    // Typed characters are marked as they come.
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    // No key code stands for this character, so the event carries it as text, much as an input
    // source for such characters would.
    QTest::sendKeyEvent(QTest::Press, &edit, Qt::Key_unknown, QStringLiteral("漢"), Qt::NoModifier);
    int wavy = 0;
    for (const QTextLayout::FormatRange& r : edit.document()->firstBlock().layout()->formats())
        wavy += r.format.underlineStyle() == QTextCharFormat::WaveUnderline ? r.length : 0;
    // Lengths are summed because the typed "漢" follows "✓" directly and both may share one range.
    // With the first "漢" that makes three.
    EXPECT_EQ(wavy, 3);
    // The document itself carries no mark: what is saved and sent is the text alone.
    EXPECT_EQ(TextOf(edit), QStringLiteral("a漢b<V1>✓漢"));

    // The tooltip over a marked character says why; over another character there is none.
    const auto tipAt = [&](int position) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        // The cursor rectangle is a thin strip at the left edge of the character, so the point is
        // moved 3 pixels right to lie over the character itself.
        const QRect r = edit.cursorRect(cursor);
        return edit.ToolTipAt(QPoint(r.x() + 3, r.center().y()));
    };
    EXPECT_EQ(tipAt(1), QString::fromUtf8(MessageEdit::kUnshowableTip));
    EXPECT_EQ(tipAt(0), QString());
}

TEST(MessageEdit, ShowsEachEffectAsItsTagInABox) {
    MessageEdit edit;
    edit.resize(400, 100);
    edit.show();
    // A plain "±" has the same character as <V1> but not the effect font, so it must be drawn
    // without any blue.
    edit.SetMessage(Tagged("±"));
    EXPECT_EQ(BluePixels(edit), 0);
    edit.SetMessage(Tagged("<V1>"));
    EXPECT_GT(BluePixels(edit), 20);
    // The character is laid out as wide as its tag, not as a narrow glyph.
    QTextCursor cursor(edit.document());
    // The new cursor stands at 0. The distance from here to the cursor at 1 is the width that the
    // layout gives the effect.
    const int left = edit.cursorRect(cursor).left();
    cursor.setPosition(1);
    EXPECT_GE(edit.cursorRect(cursor).left() - left,
              QFontMetrics(edit.font()).horizontalAdvance(QStringLiteral("<V1>")));
}

namespace {

// Compares the tag with the start of the caption up to the following space and returns the first
// match. An unknown tag gives nullptr, which the caller has to check.
QTreeWidgetItem* Entry(QTreeWidget& tree, const char* tag) {
    for (int g = 0; g < tree.topLevelItemCount(); ++g)
        for (int e = 0; e < tree.topLevelItem(g)->childCount(); ++e)
            if (tree.topLevelItem(g)->child(e)->text(0).startsWith(QLatin1String(tag) +
                                                                   QLatin1Char(' ')))
                return tree.topLevelItem(g)->child(e);
    return nullptr;
}

void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item) {
    // Has to come before the rectangle is taken: scrolling moves the item, and a click outside the
    // visible area would miss it.
    tree.scrollToItem(item);
    // Near the start of the caption: a long caption runs past the palette's right edge.
    const QRect rect = tree.visualItemRect(item);
    const QPoint at(rect.left() + 20, rect.center().y());
    // Item views receive mouse events through their viewport, so the events are sent there, in the
    // order of a real double click and ending with a release.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = new DocumentWindow(QStringLiteral("ID3"));
        window->show();
    }
    void TearDown() override { delete window.data(); }
    // Becomes null when the window is destroyed by closing, so the delete in TearDown does nothing
    // in that case instead of deleting twice.
    QPointer<DocumentWindow> window;
};

} // namespace

TEST_F(EditorWindow, StartsAsAnEightDotEditorOfItsTab) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Редактирование бегущей строки"));
    EXPECT_EQ(window->size(), QSize(510, 227));
    EXPECT_EQ(window->TabName(), QStringLiteral("ID3"));
    EXPECT_TRUE(window->FileName().isEmpty());
    EXPECT_EQ(window->Editor()->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(window->Editor()->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(window->Editor()->font().pointSize(), 8);
    EXPECT_TRUE(window->Palette8()->isVisible());
    EXPECT_FALSE(window->Palette16()->isVisible());
    EXPECT_EQ(window->Palette8()->width(), 174);
    EXPECT_EQ(window->Splitter()->handleWidth(), 6);
}

TEST_F(EditorWindow, PalettesHoldTheVocabulary) {
    // Entries per group, written out by hand. Comparing the tree with PaletteGroups() alone would
    // not notice an entry lost from the vocabulary itself, so a change there has to be repeated
    // here.
    const int sizes8[] = {6, 11, 6, 4, 4, 2, 4};
    const int sizes16[] = {6, 22, 8, 3, 4, 2, 4, 3};
    for (const auto kind : {PaletteKind::Dots8, PaletteKind::Dots16}) {
        QTreeWidget& tree = kind == PaletteKind::Dots8 ? *window->Palette8() : *window->Palette16();
        const std::span<const int> sizes = kind == PaletteKind::Dots8
                                               ? std::span<const int>(sizes8)
                                               : std::span<const int>(sizes16);
        const auto groups = PaletteGroups(kind);
        // Fatal, as the loop below uses the same index for the tree, the sizes and the groups.
        ASSERT_EQ(tree.topLevelItemCount(), int(sizes.size()));
        ASSERT_EQ(groups.size(), sizes.size());
        for (int g = 0; g < tree.topLevelItemCount(); ++g) {
            const QTreeWidgetItem* heading = tree.topLevelItem(g);
            EXPECT_EQ(heading->text(0), QString::fromUtf8(groups[g].heading));
            // A heading carries no code; toInt() also gives 0 when nothing is stored under the
            // role.
            EXPECT_EQ(heading->data(0, Qt::UserRole).toInt(), 0);
            ASSERT_EQ(heading->childCount(), sizes[g]) << heading->text(0).toStdString();
            for (int e = 0; e < heading->childCount(); ++e) {
                const QTreeWidgetItem* item = heading->child(e);
                const PaletteEntry& entry = groups[g].entries[e];
                EXPECT_EQ(item->text(0), entry.Caption());
                EXPECT_TRUE(item->text(0).startsWith(QLatin1String(entry.tag) + u' '));
                EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), entry.code);
                // Listed codes must be accepted by their own kind. The reverse does not hold: 183
                // is accepted by the 8-dot palette without being listed.
                EXPECT_TRUE(IsAcceptedCode(kind, entry.code)) << entry.tag;
            }
        }
    }
}

namespace {

struct PaletteCase {
    const char* name;
    bool palette16;
    const char* tag;         // nullptr: the first group heading
    // As 0 means "leave the code alone", code 0 itself cannot be forced by a case.
    std::uint8_t forcedCode; // 0: the entry's own code
    const char* expected;
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.name;
}

class PaletteDoubleClick : public EditorWindow,
                           public ::testing::WithParamInterface<PaletteCase> {};

} // namespace

// The text "abc" with "b" selected gets the double-clicked entry in place of the selection.
TEST_P(PaletteDoubleClick, InsertsAcceptedCodesOnly) {
    const PaletteCase& c = GetParam();
    // The 16-dot palette starts hidden, and it must be shown before its items can be located and
    // clicked.
    if (c.palette16)
        window->ShowPalette16();
    QTreeWidget& tree = c.palette16 ? *window->Palette16() : *window->Palette8();
    window->Editor()->SetMessage(Tagged("abc"));
    SelectRange(*window->Editor(), 1, 2);
    QTreeWidgetItem* item = c.tag ? Entry(tree, c.tag) : tree.topLevelItem(0);
    ASSERT_NE(item, nullptr);
    // Replaces the code stored in the item while the caption stays as it is. The <V1> entry with
    // 48 then inserts <S0> from the 16-dot palette and nothing from the 8-dot one, so the stored
    // code decides, not the caption.
    if (c.forcedCode)
        item->setData(0, Qt::UserRole, c.forcedCode);
    DoubleClick(tree, item);
    // A refused code must also leave the selected "b" in place, hence "abc" and not "ac".
    EXPECT_EQ(TextOf(*window->Editor()), QString::fromUtf8(c.expected));
}

// Codes without a tag of their own are read back in hexadecimal: 183 as <#B7> and 240 as <#F0>.
// Code 240 appears with both palettes, since the 16-dot one accepts it and the 8-dot one refuses
// it.
INSTANTIATE_TEST_SUITE_P(
    EditorWindow, PaletteDoubleClick,
    ::testing::Values(PaletteCase{"Speed8", false, "<V1>", 0, "a<V1>c"},
                      PaletteCase{"LetterByLetter8", false, "<d10>", 0, "a<d10>c"},
                      PaletteCase{"Curtains16SameCharacter", true, "<d10>", 0, "a<d10>c"},
                      PaletteCase{"Font8", false, "<F6>", 0, "a<F6>c"},
                      PaletteCase{"LineMode16", true, "<S2>", 0, "a<S2>c"},
                      PaletteCase{"HeadingInsertsNothing", false, nullptr, 0, "abc"},
                      PaletteCase{"HeadingInsertsNothing16", true, nullptr, 0, "abc"},
                      PaletteCase{"LineModeRefusedBy8", false, "<V1>", 48, "abc"},
                      PaletteCase{"LineModeAcceptedBy16", true, "<V1>", 48, "a<S0>c"},
                      PaletteCase{"UnlistedButAccepted", false, "<V1>", 183, "a<#B7>c"},
                      PaletteCase{"UnlistedButAccepted16", true, "<V1>", 240, "a<#F0>c"},
                      PaletteCase{"OutsideTheSet8", false, "<V1>", 240, "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindow, SixteenDotPaletteComesOnceWithTheSplitter) {
    window->ShowPalette16();
    EXPECT_FALSE(window->Palette8()->isVisible());
    EXPECT_TRUE(window->Palette16()->isVisible());
    EXPECT_EQ(window->Palette16()->width(), 160);
    // QRect::right() is the last column inside the editor, so 1 leads to the first column past it
    // and 6 more cross the splitter handle.
    EXPECT_EQ(window->Editor()->geometry().right() + 1 + 6, window->Palette16()->x());
    window->ShowPalette16();
    EXPECT_EQ(window->Palette16()->width(), 160);

    // Dragging the splitter handle resizes the 16-dot palette.
    QSplitterHandle* handle = window->Splitter()->handle(2);
    // In a QSplitter, handle(2) lies to the left of the widget at index 2. A hidden handle could
    // not be dragged, so the test stops here if it is not visible.
    ASSERT_TRUE(handle->isVisible());
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // Moving the handle 40 pixels to the left widens the palette on its right from 160 to 200.
    QTest::mouseMove(handle, grip - QPoint(40, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(40, 0));
    EXPECT_EQ(window->Palette16()->width(), 200);
}

TEST_F(EditorWindow, ClosingDiscardsTheTextWithoutAQuestion) {
    window->Editor()->SetMessage(Tagged("unsaved <V1>"));
    EXPECT_TRUE(window->close());
    // Deferred deletion waits for an event loop that this test does not run, so the pending delete
    // events are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
