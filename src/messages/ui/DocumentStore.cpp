/*
 * Turns the operator's document commands into windows and files. New, open and restore all make
 * their window in MakeWindow, which hands it to the host and keeps a QPointer that goes null when
 * the window is deleted. Saving takes text and font from the host's active window. The palette
 * width and the preview choice travel from one window's signal into the store and from there to
 * other windows.
 */
#include "messages/ui/DocumentStore.h"

#include <QFileDialog>
#include <QFileInfo>

#include "messages/DocumentFile.h"
#include "messages/Workspace.h"

namespace ornivel {
namespace {

QString AskPath(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Two paths name the same file: compared after resolving links where the file exists.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // canonicalFilePath() is empty for a missing file, so two different missing files would
    // compare equal; unless both exist, the absolute paths are compared.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

DocumentStore::DocumentStore(DocumentHost& host, QWidget* dialogParent)
    : host_(host)
    , dialogParent_(dialogParent) {}

QList<DocumentWindow*> DocumentStore::DocumentWindows() const {
    QList<DocumentWindow*> live;
    for (const QPointer<DocumentWindow>& w : windows_)
        if (w)
            live.append(w);
    return live;
}

DocumentWindow& DocumentStore::MakeWindow(const QString& tabName) {
    windows_.removeAll(nullptr);
    auto* window = new DocumentWindow(tabName);
    host_.HostDocumentWindow(*window);
    window->SetPaletteWidth(paletteWidth_);
    // The window is the context object, so the connection ends with it; the lambda holds this, so
    // the store must outlive its windows.
    QObject::connect(window, &DocumentWindow::PaletteResized, window,
                     [this](int width) { paletteWidth_ = width; });
    // Set before the signal is connected, so the starting state cannot come back as the operator's
    // choice.
    window->SetPreviewShown(PreviewShown());
    QObject::connect(window, &DocumentWindow::PreviewToggled, window,
                     [this](bool shown) { SetPreviewShown(shown); });
    // The tab name is parsed once and the result kept by value. The window may call this at once,
    // so the host must already be able to answer.
    window->SetBoardOfTab([this, tab = BoardSelection::FromTabName(tabName)] {
        return tab ? host_.FirstBoardKind(*tab) : std::nullopt;
    });
    windows_.append(window);
    return *window;
}

void DocumentStore::SetPreviewShown(std::optional<bool> shown) {
    // Stored before the loop, since PreviewShown() reads it. A window already in that state
    // ignores the call, which ends the round when its own toggle started it.
    previewShown_ = shown;
    for (DocumentWindow* window : DocumentWindows())
        window->SetPreviewShown(PreviewShown());
}

bool DocumentStore::OfActiveSelection(const DocumentWindow& window) const {
    // A tab name that names no selection gives an empty optional, which equals no selection, so
    // such a window never counts as the active tab's.
    return BoardSelection::FromTabName(window.TabName()) == host_.ActiveSelection();
}

DocumentWindow& DocumentStore::NewDocument() {
    // Counted before the new window joins, over every tab and hidden windows too: with none open
    // the caption is NONAME2, with three NONAME5.
    const qsizetype existing = DocumentWindows().size();
    DocumentWindow& window = MakeWindow(host_.ActiveSelection().TabName());
    window.SetCaption(QStringLiteral("NONAME%1").arg(existing + 2));
    host_.ShowPaletteForBoard(window);
    return window;
}

void DocumentStore::OpenDocument() {
    const QString path = AskOpenPath();
    if (!path.isEmpty())
        OpenDocument(path);
}

DocumentWindow& DocumentStore::OpenDocument(const QString& path) {
    for (DocumentWindow* window : DocumentWindows()) {
        if (OfActiveSelection(*window) && !window->FileName().isEmpty() &&
            SameFile(window->FileName(), path)) {
            window->BringForward();
            return *window;
        }
    }
    // Read before a window exists: a file that cannot be read gets no window, so nothing can
    // overwrite it later by a save.
    const Document document = QFileInfo::exists(path) ? ReadDocumentFile(path) : Document{};
    DocumentWindow& window = MakeWindow(host_.ActiveSelection().TabName());
    window.SetCaption(QFileInfo(path).fileName());
    window.SetFileName(path);
    window.SetText(document.text);
    window.SetDocumentFont(document.font);
    host_.ShowPaletteForBoard(window);
    return window;
}

void DocumentStore::SaveDocument() {
    DocumentWindow* window = host_.ActiveDocumentWindow();
    if (!window)
        return;
    if (window->FileName().isEmpty()) {
        SaveDocumentAs();
        return;
    }
    WriteDocumentFile(window->FileName(), window->Text(), window->DocumentFont());
    host_.ShowStatusHint(QStringLiteral("Сохранен файл ") + window->Caption());
}

void DocumentStore::SaveDocumentAs() {
    DocumentWindow* window = host_.ActiveDocumentWindow();
    if (!window)
        return;
    const QString path = AskSavePath();
    if (!path.isEmpty())
        SaveAs(*window, path);
}

void DocumentStore::SaveAs(DocumentWindow& window, const QString& path) {
    // Written first: if this throws, the window keeps its old caption and file.
    WriteDocumentFile(path, window.Text(), window.DocumentFont());
    window.SetCaption(QFileInfo(path).fileName());
    window.SetFileName(path);
}

void DocumentStore::ShowActiveTabDocuments() {
    for (DocumentWindow* window : DocumentWindows()) {
        const bool mine = OfActiveSelection(*window);
        // Each shown window is raised, so the one made last ends on top.
        window->SetShown(mine);
        if (mine) {
            host_.ShowPaletteForBoard(*window);
            window->FollowBoard();
        }
    }
}

void DocumentStore::SaveWorkspace(const QString& folder) {
    const QList<DocumentWindow*> windows = DocumentWindows();
    // A list of derived pointers does not convert to a span of base pointers, hence the copy.
    std::vector<WorkspaceDocument*> documents(windows.begin(), windows.end());
    ornivel::SaveWorkspace(folder, documents);
}

bool DocumentStore::RestoreWorkspace(const QString& folder) {
    const bool found =
        ornivel::RestoreWorkspace(folder, [this](const QString& tab) -> WorkspaceDocument& {
            DocumentWindow& window = MakeWindow(tab);
            // The host shows a window when it takes it; hidden again here, it gets its text and
            // place unseen until ShowActiveTabDocuments runs.
            window.SetShown(false);
            return window;
        });
    if (found)
        ShowActiveTabDocuments();
    return found;
}

std::unique_ptr<QFileDialog> DocumentStore::MakeOpenDialog(QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist opens an empty window bound to it.
    dialog->setFileMode(QFileDialog::AnyFile);
    // Hides the last brackets of each filter, so the visible part repeats the pattern.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(
        {QStringLiteral("Текстовые файлы *.rtf (*.rtf)"), QStringLiteral("Все файлы (*.*) (*)")});
    dialog->setDefaultSuffix(QStringLiteral("rtf"));
    return dialog;
}

std::unique_ptr<QFileDialog> DocumentStore::MakeSaveDialog(QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Сохранить как..."));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilters(
        {QStringLiteral("Текстовый файл *.rtf (*.rtf)"), QStringLiteral("Все файлы *.* (*)")});
    dialog->setDefaultSuffix(QStringLiteral("rtf"));
    return dialog;
}

QString DocumentStore::AskOpenPath() {
    return AskPath(*MakeOpenDialog(dialogParent_));
}

QString DocumentStore::AskSavePath() {
    return AskPath(*MakeSaveDialog(dialogParent_));
}

} // namespace ornivel
