/*
 * Runs a DocumentStore against a real QMdiArea, with the main window and the file dialogs replaced
 * by TestHost and TestStore. A test sets host.tab, calls the store and then looks at the windows,
 * the files in a temporary folder and what the host recorded. The store asks the host for the
 * active tab and window and hands it each new window, which the host shows and makes active. So
 * host.tab has to be set before the call it should affect, and a save acts on host.active.
 */
#include "messages/ui/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "emulator/ui/MessagePreview.h"
#include "messages/DocumentFile.h"
#include "messages/RtfReader.h"
#include "messages/TaggedText.h"
#include "messages/Workspace.h"
#include "messages/ui/MessageEdit.h"
#include "support/PrintQt.h"
#include "support/Tagged.h"

using namespace ornivel;
using ornivel::test::Tagged;

namespace {

// The main window's part: a document area, the active tab, boards 16 dots high.
class TestHost final : public DocumentHost {
public:
    TestHost() { area.resize(1000, 700); }

    BoardSelection ActiveSelection() const override {
        // The call to value() throws if the name is not a valid tab, so a test must put a real tab
        // name in tab.
        return BoardSelection::FromTabName(tab).value();
    }
    DocumentWindow* ActiveDocumentWindow() const override { return active; }
    void HostDocumentWindow(DocumentWindow& window) override {
        QMdiSubWindow* sub = area.addSubWindow(&window, DocumentWindow::SubWindowFlags());
        // Closing the subwindow deletes it along with the document window inside, which is how a
        // closed window leaves the store's list.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        // Stays on the window hosted last; the host does not follow activation in the area.
        active = &window;
    }
    void ShowPaletteForBoard(DocumentWindow& window) override {
        // Counted before the tab is looked at, so tests can tell that the store asked even when no
        // palette is due.
        ++paletteRequests;
        if (tabs16.contains(tab))
            window.ShowPalette16();
    }
    void ShowStatusHint(const QString& text) override { hints.append(text); }
    std::optional<BoardKind> FirstBoardKind(const BoardSelection& tab) const override {
        const auto kind = kinds.find(tab.TabName());
        // A tab without an entry has no board, which the preview has to report.
        return kind == kinds.end() ? std::nullopt : std::optional(kind->second);
    }

    QMdiArea area;
    QString tab = QStringLiteral("AllTablo");
    QSet<QString> tabs16;
    std::map<QString, BoardKind> kinds; // the first board of each tab
    DocumentWindow* active = nullptr;
    int paletteRequests = 0;
    QStringList hints;
};

// The store with scripted answers in place of the file dialogs.
class TestStore final : public DocumentStore {
public:
    explicit TestStore(TestHost& host)
        : DocumentStore(host, nullptr) {}
    QString nextPath;
    int asked = 0;

protected:
    QString AskOpenPath() override { return Answer(); }
    QString AskSavePath() override { return Answer(); }

private:
    QString Answer() {
        ++asked;
        // Each path answers one dialog and is then cleared; a dialog without a prepared path
        // returns an empty string, which the store takes as cancelled.
        return std::exchange(nextPath, QString());
    }
};

class DocumentStoreTest : public ::testing::Test {
protected:
    QString PathIn(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The order matters: store holds a reference to host, so host is built before it and destroyed
    // after it. The folder comes first and therefore outlives both.
    QTemporaryDir dir;
    TestHost host;
    TestStore store{host};
};

} // namespace

TEST_F(DocumentStoreTest, NewWindowsAreNumberedByTheWindowsOpen) {
    // The number is the count of windows already open plus two, over all tabs: none open gives 2,
    // and two open give 4.
    EXPECT_EQ(store.NewDocument().Caption(), QStringLiteral("NONAME2"));
    host.tab = QStringLiteral("ID1");
    store.NewDocument();
    DocumentWindow& third = store.NewDocument();
    EXPECT_EQ(third.Caption(), QStringLiteral("NONAME4"));
    EXPECT_EQ(third.TabName(), QStringLiteral("ID1"));
    EXPECT_EQ(store.NewDocument().Caption(), QStringLiteral("NONAME5"));
    EXPECT_EQ(host.paletteRequests, 4);

    third.close();
    // Deletion after a close is only queued and no event loop runs here, so it is carried out by
    // hand before the windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store.DocumentWindows().size(), 3);
    // Three windows are left, so the number is 5 again, although a window with that caption is
    // still open: captions need not be unique.
    EXPECT_EQ(store.NewDocument().Caption(), QStringLiteral("NONAME5"));
}

TEST_F(DocumentStoreTest, AWindowOfASixteenDotBoardShowsItsPalette) {
    host.tabs16.insert(QStringLiteral("ID2"));
    EXPECT_FALSE(store.NewDocument().IsPalette16Shown());
    host.tab = QStringLiteral("ID2");
    EXPECT_TRUE(store.NewDocument().IsPalette16Shown());
    // The file does not exist, yet its window must get the palette just as a new one does.
    EXPECT_TRUE(store.OpenDocument(PathIn("none.rtf")).IsPalette16Shown());
}

// Each window previews the first board of its tab; one window's toggle shows or hides the
// preview of every window, and windows made later follow the last choice.
TEST_F(DocumentStoreTest, WindowsPreviewTheirTabsBoardAndFollowOneToggle) {
    // The kinds are set before the windows are made. ID2 gets none on purpose, so its window has
    // to say that no board was found.
    host.kinds[QStringLiteral("AllTablo")] = BoardKind{kHeight16, kRunningString, 1, 96};
    host.kinds[QStringLiteral("ID1")] = BoardKind{kHeight8, kTextScreen, 2, 64};
    DocumentWindow& all = store.NewDocument();
    host.tab = QStringLiteral("ID1");
    DocumentWindow& one = store.NewDocument();
    host.tab = QStringLiteral("ID2");
    DocumentWindow& none = store.NewDocument();
    EXPECT_EQ(all.Preview()->Text(),
              QStringLiteral("Все Табло, как первое табло списка: 96 × 16, бегущая строка"));
    EXPECT_EQ(one.Preview()->Text(), QStringLiteral("64 × 8, текстовый экран, строк: 2"));
    EXPECT_EQ(none.Preview()->Text(), QStringLiteral("Табло не найдено: предпросмотр не показан"));
    // No choice is recorded until someone uses the toggle, which keeps the default apart from a
    // deliberate "shown".
    EXPECT_FALSE(store.PreviewToggleChoice().has_value());

    one.Preview()->Toggle()->click();
    EXPECT_EQ(store.PreviewToggleChoice(), std::optional(false));
    for (DocumentWindow* window : store.DocumentWindows())
        EXPECT_FALSE(window->IsPreviewShown()) << window->Caption().toStdString();
    // A window made after the click takes the stored choice, not the default.
    EXPECT_FALSE(store.NewDocument().IsPreviewShown());

    store.SetPreviewShown(true);
    for (DocumentWindow* window : store.DocumentWindows())
        EXPECT_TRUE(window->IsPreviewShown()) << window->Caption().toStdString();
}

TEST_F(DocumentStoreTest, SavingANewDocumentAsksOnceThenWritesSilently) {
    DocumentWindow& window = store.NewDocument();
    window.SetText(Tagged("<V1>Привет"));
    // No path was prepared, so the dialog counts as cancelled, and the window must keep its
    // caption and stay without a file.
    store.SaveDocument(); // cancelled
    EXPECT_EQ(store.asked, 1);
    EXPECT_EQ(window.Caption(), QStringLiteral("NONAME2"));
    EXPECT_TRUE(window.FileName().isEmpty());

    store.nextPath = PathIn("first.rtf");
    store.SaveDocument();
    EXPECT_EQ(store.asked, 2);
    EXPECT_EQ(window.Caption(), QStringLiteral("first.rtf"));
    EXPECT_EQ(window.FileName(), PathIn("first.rtf"));
    EXPECT_EQ(ReadDocumentFile(PathIn("first.rtf")).text, Tagged("<V1>Привет"));
    // The hint is for saves that happen without a dialog; here the user has just chosen the name.
    EXPECT_TRUE(host.hints.isEmpty());

    window.SetText(Tagged("second"));
    store.SaveDocument();
    // The window now has a file, so the count of dialogs stays at 2 and the hint is the only sign
    // of the save.
    EXPECT_EQ(store.asked, 2);
    EXPECT_EQ(ReadDocumentFile(PathIn("first.rtf")).text, Tagged("second"));
    EXPECT_EQ(host.hints, QStringList{QStringLiteral("Сохранен файл first.rtf")});
}

TEST_F(DocumentStoreTest, SaveAsOverwritesAndRebindsTheWindow) {
    QFile old(PathIn("old.rtf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old text");
    old.close();
    // The file a.rtf does not exist, so this gives an empty window bound to that name, which the
    // save must then bind to old.rtf.
    DocumentWindow& window = store.OpenDocument(PathIn("a.rtf"));
    window.SetText(Tagged("new"));
    store.nextPath = PathIn("old.rtf");
    store.SaveDocumentAs();
    EXPECT_EQ(window.Caption(), QStringLiteral("old.rtf"));
    EXPECT_EQ(ReadDocumentFile(PathIn("old.rtf")).text, Tagged("new"));
}

TEST_F(DocumentStoreTest, AFailedSaveChangesNothingAndIsReported) {
    DocumentWindow& window = store.NewDocument();
    store.nextPath = PathIn("no/such/folder/x.rtf");
    // The error reaches the caller, and the window may take its new name only after the write has
    // succeeded. Renaming first would leave it bound to a file that does not exist.
    EXPECT_THROW(store.SaveDocumentAs(), DocumentError);
    EXPECT_EQ(window.Caption(), QStringLiteral("NONAME2"));
    EXPECT_TRUE(window.FileName().isEmpty());
}

TEST_F(DocumentStoreTest, WithoutAnActiveWindowSavingDoesNothing) {
    store.SaveDocument();
    store.SaveDocumentAs();
    // The check for a window comes before the dialog, so the user is not asked for a name that
    // nothing would use.
    EXPECT_EQ(store.asked, 0);
}

TEST_F(DocumentStoreTest, OpeningLoadsTheFileOrBindsAnEmptyWindow) {
    WriteDocumentFile(PathIn("msg.rtf"), Tagged("<d3>text\n<P1>"));
    host.tab = QStringLiteral("ID7");
    DocumentWindow& opened = store.OpenDocument(PathIn("msg.rtf"));
    EXPECT_EQ(opened.Caption(), QStringLiteral("msg.rtf"));
    EXPECT_EQ(opened.FileName(), PathIn("msg.rtf"));
    EXPECT_EQ(opened.TabName(), QStringLiteral("ID7"));
    EXPECT_EQ(opened.Text(), Tagged("<d3>text\n<P1>"));

    DocumentWindow& missing = store.OpenDocument(PathIn("missing.rtf"));
    EXPECT_EQ(missing.Caption(), QStringLiteral("missing.rtf"));
    EXPECT_TRUE(missing.Text().empty());

    // Once more, by the dialog: the window that has the file comes forward, no second one.
    host.area.show();
    // The other window is activated first, so that opened coming forward is a visible change and
    // not the state it was already in.
    host.area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(missing.parentWidget()));
    // The extra "/./" spells the same file differently, so comparing the paths as plain strings
    // would open a second window.
    store.nextPath = dir.path() + QStringLiteral("/./msg.rtf");
    store.OpenDocument();
    EXPECT_EQ(store.DocumentWindows().size(), 2);
    EXPECT_EQ(host.area.activeSubWindow(), opened.parentWidget());
    // A window of another board's tab is that board's own.
    host.tab = QStringLiteral("ID8");
    // The search for an open window covers the file and the tab together: the same file under ID8
    // gets a window of its own.
    EXPECT_NE(&store.OpenDocument(PathIn("msg.rtf")), &opened);
    EXPECT_EQ(store.DocumentWindows().size(), 3);
}

TEST_F(DocumentStoreTest, SavingAgainKeepsTheFontOfTheFile) {
    QFile file(PathIn("arial.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\fs20 abc\\par}");
    file.close();
    // The font read from the file has to travel with the window, since SaveDocument has nothing
    // but the window to take it from.
    host.active = &store.OpenDocument(PathIn("arial.rtf"));
    store.SaveDocument();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("Arial;")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\\fs20 ")) << saved.toStdString();
}

TEST_F(DocumentStoreTest, AnUnreadableFileIsReportedAndGetsNoWindow) {
    QFile bad(PathIn("bad.rtf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // One group too many inside the opening one, so the reader refuses the file.
    bad.write("{\\rtf1 " + QByteArray(kMaxRtfGroupDepth + 1, '{'));
    bad.close();
    EXPECT_THROW(store.OpenDocument(PathIn("bad.rtf")), DocumentError);
    // No window bound to it, so no save can overwrite the file by accident.
    EXPECT_TRUE(store.DocumentWindows().isEmpty());
    // The failure comes before the window is handed over, so the host must not have been asked for
    // anything.
    EXPECT_EQ(host.paletteRequests, 0);
}

TEST_F(DocumentStoreTest, ATabShowsOnlyItsOwnWindows) {
    // Qt reports a widget as visible only if its ancestors are shown, so without this the checks
    // for visible windows could not hold.
    host.area.show();
    DocumentWindow& all = store.NewDocument();
    host.tab = QStringLiteral("ID1");
    DocumentWindow& one = store.NewDocument();
    host.tab = QStringLiteral("ID2");
    host.tabs16.insert(QStringLiteral("ID2"));
    DocumentWindow& two = store.NewDocument();
    host.tab = QStringLiteral("ID1");
    // The store does not notice a changed tab by itself; it reads the tab when this is called and
    // then shows or hides every window accordingly.
    store.ShowActiveTabDocuments();
    EXPECT_FALSE(all.parentWidget()->isVisible());
    EXPECT_TRUE(one.parentWidget()->isVisible());
    EXPECT_FALSE(two.parentWidget()->isVisible());
    host.tab = QStringLiteral("ID2");
    store.ShowActiveTabDocuments();
    EXPECT_FALSE(one.parentWidget()->isVisible());
    EXPECT_TRUE(two.parentWidget()->isVisible());
    EXPECT_TRUE(two.IsPalette16Shown());
}

TEST_F(DocumentStoreTest, TheDialogsOfferRtfAndAllFiles) {
    const auto open = DocumentStore::MakeOpenDialog(nullptr);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    // A name that does not exist is accepted: it opens an empty window bound to it.
    EXPECT_EQ(open->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(open->defaultSuffix(), QStringLiteral("rtf"));
    EXPECT_EQ(open->nameFilters(), (QStringList{QStringLiteral("Текстовые файлы *.rtf (*.rtf)"),
                                                QStringLiteral("Все файлы (*.*) (*)")}));
    // This option hides the part of a filter in parentheses, which is why the pattern is also
    // written in the visible part.
    EXPECT_TRUE(open->testOption(QFileDialog::HideNameFilterDetails));

    const auto save = DocumentStore::MakeSaveDialog(nullptr);
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Сохранить как..."));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("rtf"));
    // The dialog does not ask before replacing a file.
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save->nameFilters(), (QStringList{QStringLiteral("Текстовый файл *.rtf (*.rtf)"),
                                                QStringLiteral("Все файлы *.* (*)")}));
}

TEST_F(DocumentStoreTest, ClosingAndStartingAgainGivesTheSameWindows) {
    const QString folder = PathIn(kWorkspaceFolderName);
    // A missing folder is a normal case: the result is false, with no error and no window.
    EXPECT_FALSE(store.RestoreWorkspace(folder)); // the first run on a computer
    EXPECT_TRUE(store.DocumentWindows().isEmpty());

    host.tab = QStringLiteral("ID1");
    DocumentWindow& a = store.NewDocument();
    a.SetText(Tagged("<V1>первый"));
    a.SetGeometry({10, 20, 300, 150});
    DocumentWindow& b = store.OpenDocument(PathIn("b.rtf"));
    // This text is not saved to b.rtf, so the workspace has to carry it besides the file name.
    b.SetText(Tagged("второй\n<S1>"));
    b.SetGeometry({50, 60, 400, 200});
    host.tab = QStringLiteral("AllTablo");
    // A window of another tab, to show that the workspace keeps all windows and not just those of
    // the active tab.
    DocumentWindow& c = store.NewDocument();
    c.SetGeometry({0, 0, 520, 260});
    host.tab = QStringLiteral("ID1");
    store.SaveWorkspace(folder);

    // A second host and store play the next start, while the first pair stays alive so that its
    // windows can be compared.
    TestHost nextHost;
    nextHost.tab = QStringLiteral("ID1");
    nextHost.area.show();
    TestStore next(nextHost);
    ASSERT_TRUE(next.RestoreWorkspace(folder));
    const QList<DocumentWindow*> windows = next.DocumentWindows();
    // The loop indexes three windows, and comparing by position also demands that their order is
    // kept.
    ASSERT_EQ(windows.size(), 3);
    const DocumentWindow* before[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i]->TabName(), before[i]->TabName());
        EXPECT_EQ(windows[i]->Caption(), before[i]->Caption());
        EXPECT_EQ(windows[i]->FileName(), before[i]->FileName());
        EXPECT_EQ(windows[i]->Geometry(), before[i]->Geometry());
        EXPECT_EQ(windows[i]->Text(), before[i]->Text());
    }
    EXPECT_TRUE(windows[0]->parentWidget()->isVisible());
    EXPECT_TRUE(windows[1]->parentWidget()->isVisible());
    // The restored window belongs to AllTablo while ID1 is active, so it exists but stays hidden
    // until its tab is chosen.
    EXPECT_FALSE(windows[2]->parentWidget()->isVisible());
}

TEST_F(DocumentStoreTest, AWorkspaceThatCannotBeWrittenIsReported) {
    // A plain file takes the folder's name, so the folder cannot be created and the save has to
    // fail.
    QFile blocker(PathIn(kWorkspaceFolderName));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    store.NewDocument();
    EXPECT_THROW(store.SaveWorkspace(PathIn(kWorkspaceFolderName)), DocumentError);
}
