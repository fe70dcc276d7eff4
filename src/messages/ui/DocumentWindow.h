#pragma once
// DocumentWindow: the document window in which the operator writes one message for a board: the
// rich-text area Editor with the effect palette of the board's height beside it, behind the
// splitter Splitter, which the operator may drag to widen the palette (an entry that is still
// cut off shows its whole caption in its tooltip); under them the preview strip Preview, which
// plays the message as the board of the window's tab shows it, restarted once typing has paused
// for kPreviewDelayMs (F8 shows or hides it). It belongs to one ribbon tab (TabName) and
// may be bound to a file (FileName). Closing it destroys it without a question. The main window
// hosts it in its document area (QMdiArea::addSubWindow with SubWindowFlags()); when hosted, its
// caption, place and visibility are those of its sub-window. UI thread.

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "emulator/PreviewChoice.h"
#include "messages/EffectVocabulary.h"
#include "messages/Workspace.h"

class QSplitter;
class QTreeWidget;

namespace ornivel {

class MessageEdit;
class MessagePreview;

class DocumentWindow : public QWidget, public WorkspaceDocument {
    Q_OBJECT
public:
    // "Редактирование бегущей строки", client area 510 by 227, the 8-dot palette shown.
    explicit DocumentWindow(const QString& tabName, QWidget* parent = nullptr);

    // Title bar with the system menu and minimise only (the system menu brings close).
    static Qt::WindowFlags SubWindowFlags();

    MessageEdit* Editor() const { return editor_; }
    QTreeWidget* Palette8() const { return palette8_; }
    QTreeWidget* Palette16() const { return palette16_; }
    QSplitter* Splitter() const { return splitter_; }
    MessagePreview* Preview() const { return preview_; }

    // The pause after the last edit before the preview plays the new text.
    static constexpr int kPreviewDelayMs = 80;
    // The board of the window's tab: the kind of the board a board's tab stands for, of the
    // first board of the list for the all-boards tab, none when there is none. The preview
    // asks it whenever it starts again and when the window is shown or activated.
    using BoardOfTab = std::function<std::optional<BoardKind>()>;
    void SetBoardOfTab(BoardOfTab boardOfTab);
    // The preview's toggle; turned on, the preview plays the text as it is now.
    void SetPreviewShown(bool shown);
    bool IsPreviewShown() const;
    // Plays the text as it is now on the board of the tab as it is now (what the pause after
    // an edit ends in).
    void RestartPreview();
    // Plays again when the board of the tab is not the one the preview plays.
    void FollowBoard();

    // Hides the 8-dot palette and shows the 16-dot one with the splitter between it and the
    // text. Done once; there is no way back. The main window calls it for a board 16 dots high.
    void ShowPalette16();
    bool IsPalette16Shown() const;
    // The shown palette's width. SetPaletteWidth gives it another (no less than its minimum),
    // kept for the 16-dot palette too when it is shown later; 0 or less changes nothing.
    int PaletteWidth() const;
    void SetPaletteWidth(int width);

    // Shows or hides the window (its sub-window when hosted), raising it when shown.
    void SetShown(bool shown);
    // Shows the window and makes it the active one, with the focus in its text.
    void BringForward();

    // WorkspaceDocument
    QString TabName() const override { return tabName_; }
    QString Caption() const override;
    QString FileName() const override { return fileName_; }
    QRect Geometry() const override;
    Message Text() const override;
    TextFont DocumentFont() const override { return font_; }
    void SetCaption(const QString& caption) override;
    void SetFileName(const QString& fileName) override { fileName_ = fileName; }
    void SetGeometry(const QRect& geometry) override;
    void SetText(const Message& text) override;
    void SetDocumentFont(const TextFont& font) override { font_ = font; }

public Q_SLOTS:
    void InsertEffect8();
    void InsertEffect16();

Q_SIGNALS:
    // The operator dragged the splitter: the palette's new width.
    void PaletteResized(int width);
    // The operator turned the preview on or off (its toggle or F8).
    void PreviewToggled(bool shown);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Inserts the palette's current entry when its code is in the palette's accepted set.
    void InsertFromPalette(const QTreeWidget& tree, PaletteKind kind);
    QWidget* Frame() const; // the hosting sub-window, or the window itself
    // Gives the shown palette width pixels and the text the rest.
    void LayOutSplitter(int width);
    PreviewChoice ChooseBoard() const;

    const QString tabName_;
    QString fileName_;
    TextFont font_; // what a save writes the plain text in
    MessageEdit* editor_;
    QTreeWidget* palette8_;
    QTreeWidget* palette16_;
    QSplitter* splitter_;
    MessagePreview* preview_;
    QTimer previewDelay_;
    BoardOfTab boardOfTab_;
    PreviewChoice playing_;
    bool previewStale_ = true; // the text changed since the preview last started
    int chosenWidth_ = 0;      // the palette's width from SetPaletteWidth or a drag; 0 none
};

} // namespace ornivel
