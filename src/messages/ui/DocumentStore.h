#pragma once
// The document commands of the main window: new, open, save, save as; showing each tab's
// document windows; and storing the open windows in the workspace folder at the close and
// making them again at the start. A document belongs to the board selection it was made for and
// keeps that selection's tab name, which the workspace stores as it is. The main window keeps
// one DocumentStore and gives it a DocumentHost. Commands that fail throw DocumentError for the
// main window's error report. UI thread.

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "messages/ui/DocumentWindow.h"
#include "registry/BoardSelection.h"

class QFileDialog;

namespace ornivel {

class DocumentHost {
public:
    // The boards the operator has chosen on the ribbon.
    virtual BoardSelection ActiveSelection() const = 0;
    // The document window the commands act on (a visible one of the active tab), or null.
    virtual DocumentWindow* ActiveDocumentWindow() const = 0;
    // Takes a new window into the document area, shown, and owns it from then on.
    virtual void HostDocumentWindow(DocumentWindow& window) = 0;
    // Switches the window to the 16-dot palette when the one board selected is 16 dots high.
    virtual void ShowPaletteForBoard(DocumentWindow& window) = 0;
    // The kind of the first board that a request for the tab's selection goes to (the tab's
    // own board; the first of the list for every board), none when there is none.
    virtual std::optional<BoardKind> FirstBoardKind(const BoardSelection& tab) const = 0;
    virtual void ShowStatusHint(const QString& text) = 0;

protected:
    ~DocumentHost() = default;
};

class DocumentStore {
public:
    // dialogParent: the window the file dialogs belong to.
    DocumentStore(DocumentHost& host, QWidget* dialogParent);
    virtual ~DocumentStore() = default;

    // The live document windows, hidden ones included, in the order they were made.
    QList<DocumentWindow*> DocumentWindows() const;
    // Whether the window belongs to the boards the operator has chosen.
    bool OfActiveSelection(const DocumentWindow& window) const;

    // A new window for the active tab, captioned "NONAME" + (windows with it + 1).
    DocumentWindow& NewDocument();
    // Asks for a file and opens it; nothing when the operator cancels.
    void OpenDocument();
    // A window for the active tab bound to the path, with the file's text when it exists. When a
    // window of the active tab is bound to that file already, that one is brought forward.
    // Throws DocumentError when the file cannot be read; no window is made then.
    DocumentWindow& OpenDocument(const QString& path);
    // Saves the active window to its file, or as SaveDocumentAs when it has none.
    void SaveDocument();
    // Asks for a path and saves the active window there, which then carries its name.
    void SaveDocumentAs();

    // Shows the windows of the active tab (raised, with the palette of its board) and hides the
    // others: what the main window does when the active tab changes.
    void ShowActiveTabDocuments();

    // Stores every window in the workspace folder; throws DocumentError naming what failed.
    void SaveWorkspace(const QString& folder);
    // Makes the stored windows again and shows the active tab's. False, with nothing done, when
    // there is no stored workspace (then the start-up skips the update check too).
    bool RestoreWorkspace(const QString& folder);

    // Whether the windows show their preview: the operator's last choice with any window's
    // toggle (every window follows it), or the one given here, from the settings; shown when
    // there was none. PreviewToggleChoice: the choice itself, none when never made.
    bool PreviewShown() const { return previewShown_.value_or(true); }
    std::optional<bool> PreviewToggleChoice() const { return previewShown_; }
    void SetPreviewShown(std::optional<bool> shown);

    // The palette width the operator last chose by dragging a window's splitter (or the one
    // given here, from the settings); every window made after it opens with it. 0: none.
    int PaletteWidth() const { return paletteWidth_; }
    void SetPaletteWidth(int width) { paletteWidth_ = width; }

    // The dialogs the commands show, configured but not shown.
    static std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent);
    static std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent);

protected:
    // The confirmed path, or an empty string when the operator cancels.
    virtual QString AskOpenPath();
    virtual QString AskSavePath();

private:
    DocumentWindow& MakeWindow(const QString& tabName);
    void SaveAs(DocumentWindow& window, const QString& path);

    DocumentHost& host_;
    QWidget* dialogParent_;
    QList<QPointer<DocumentWindow>> windows_;
    int paletteWidth_ = 0;
    std::optional<bool> previewShown_;
};

} // namespace ornivel
