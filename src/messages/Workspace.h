#pragma once
// The workspace: at the close every open document window is stored in the workspace folder as
// "Rich" + i + ".dat" (an RTF document) with its tab, caption, file and place in the document
// list "lst.dat" (7 lines per window, DocumentList.h); at the next start the windows are made
// again from it. No windows here: the editor window implements WorkspaceDocument and the main
// window creates them on request. UI thread (the documents are windows).

#include <QRect>
#include <QString>

#include <functional>
#include <span>

#include "messages/Message.h"
#include "messages/TextFont.h"

namespace ornivel {

// The workspace folder's name inside the program's profile folder.
inline constexpr char kWorkspaceFolderName[] = "Childs";
inline constexpr char kDocumentListFileName[] = "lst.dat";
// Beside the list: a program holds it locked while it saves the workspace (exclusive) or
// restores it (shared), so that each save is whole when two copies share one profile.
inline constexpr char kWorkspaceLockFileName[] = "lst.dat.lock";
inline constexpr int kDocumentListLinesPerEntry = 7;

// "Rich" + index + ".dat".
QString WorkspaceDocumentFileName(int index);

// One document window as the workspace sees it.
class WorkspaceDocument {
public:
    virtual QString TabName() const = 0;
    virtual QString Caption() const = 0;
    virtual QString FileName() const = 0;
    // Width, height, top and left in pixels, in the main window's document area.
    virtual QRect Geometry() const = 0;
    virtual Message Text() const = 0;
    virtual TextFont DocumentFont() const = 0;

    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetFileName(const QString& fileName) = 0;
    virtual void SetGeometry(const QRect& geometry) = 0;
    virtual void SetText(const Message& text) = 0;
    virtual void SetDocumentFont(const TextFont& font) = 0;

protected:
    ~WorkspaceDocument() = default;
};

// Makes the folder when missing, writes every document and then the list, each file replacing
// the old one only when written whole. Files of higher indices left from earlier closes stay.
// A document whose file cannot be written never gets an older file of that name restored under
// its caption: the older file is removed (the window then comes back empty), or, where it cannot
// be, the document is left out of the list and the next one takes its index. The others are
// stored, and then DocumentError names every failure.
void SaveWorkspace(const QString& folder, std::span<WorkspaceDocument* const> documents);

// Makes a document window, hidden, bound to the tab; the window stays the caller's.
using CreateHiddenDocument = std::function<WorkspaceDocument&(const QString& tabName)>;

// Remakes the windows of the list, in list order. Returns false, having done nothing, when the
// folder or its list is missing (or the list cannot be read). A failure inside one entry (a
// document that cannot be read, a line that is no number) ends that entry silently: its window
// keeps what was set before, and the next entry follows.
bool RestoreWorkspace(const QString& folder, const CreateHiddenDocument& create);

} // namespace ornivel
