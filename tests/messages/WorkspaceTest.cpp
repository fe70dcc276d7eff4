/*
 * Stores a set of document windows in a folder and checks what comes back, with in-memory windows
 * in place of real ones. A test builds FakeDocument values with Doc, hands them through Save to
 * SaveWorkspace, and compares them with what Restore collects from the callback of
 * RestoreWorkspace. On disk, a list file holds seven lines per window, and RichN.dat holds the
 * text of window N, counted from zero. Several tests write or damage those files directly to see
 * how a restore or a later save copes.
 */
#include "messages/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "messages/DocumentFile.h"
#include "messages/DocumentList.h"
#include "messages/RtfReader.h"
#include "messages/TaggedText.h"
#include "support/FileBytes.h"
#include "support/KilledWriter.h"
#include "support/PrintQt.h"

using namespace ornivel;

namespace {

using ornivel::test::ReadFileBytes;
using ornivel::test::WriteFileBytes;

// A document window as the workspace sees it, with the defaults of a fresh editor window.
struct FakeDocument final : WorkspaceDocument {
    QString tab, caption, file;
    QRect geometry{0, 0, 510, 227};
    Message text;
    TextFont font;

    QString TabName() const override { return tab; }
    QString Caption() const override { return caption; }
    QString FileName() const override { return file; }
    QRect Geometry() const override { return geometry; }
    Message Text() const override { return text; }
    void SetCaption(const QString& c) override { caption = c; }
    void SetFileName(const QString& f) override { file = f; }
    void SetGeometry(const QRect& g) override { geometry = g; }
    void SetText(const Message& t) override { text = t; }
    TextFont DocumentFont() const override { return font; }
    void SetDocumentFont(const TextFont& f) override { font = f; }
};

// Compares the six stored fields, so EXPECT_EQ on whole documents covers the font as well. A field
// added to FakeDocument has to be added here too, or its loss would go unnoticed.
bool operator==(const FakeDocument& a, const FakeDocument& b) {
    return a.tab == b.tab && a.caption == b.caption && a.file == b.file &&
           a.geometry == b.geometry && a.text == b.text && a.font == b.font;
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// FakeDocument. The rectangle prints as width, height, left and top, for example 510x227@-5,0.
void PrintTo(const FakeDocument& d, std::ostream* os) {
    *os << d.tab.toStdString() << " | " << d.caption.toStdString() << " | " << d.file.toStdString()
        << " | " << d.geometry.width() << 'x' << d.geometry.height() << '@' << d.geometry.left()
        << ',' << d.geometry.top() << " | " << ToTaggedText(d.text).toStdString();
}

// The rectangle is given as left, top, width, height, which is not the order of the list file. The
// font keeps its default.
FakeDocument Doc(const char* tab, const char* caption, const char* file, QRect g,
                 const char* tagged) {
    FakeDocument d;
    d.tab = QString::fromUtf8(tab);
    d.caption = QString::fromUtf8(caption);
    d.file = QString::fromUtf8(file);
    d.geometry = g;
    d.text = ParseTaggedText(QString::fromUtf8(tagged));
    return d;
}

class WorkspaceTest : public ::testing::Test {
protected:
    // The folder is not created here. SaveWorkspace makes it when it is absent, and tests that put
    // files into it beforehand use mkpath or WriteList.
    QString Folder() const { return dir_.filePath(QLatin1String(kWorkspaceFolderName)); }
    QString PathIn(const QString& name) const { return QDir(Folder()).filePath(name); }

    void Save(std::vector<FakeDocument>& docs) {
        std::vector<WorkspaceDocument*> pointers;
        for (FakeDocument& d : docs)
            pointers.push_back(&d);
        SaveWorkspace(Folder(), pointers);
    }

    // The restored windows, in creation order.
    std::deque<FakeDocument> Restore(bool expectFound = true) {
        // A deque keeps references to its elements valid when more are added at the end. The
        // callback hands out a reference to each window, which a growing vector could leave
        // dangling.
        std::deque<FakeDocument> made;
        const bool found =
            RestoreWorkspace(Folder(), [&](const QString& tab) -> WorkspaceDocument& {
                made.emplace_back();
                // The tab is recorded here because the fake has no setter for it; caption, file
                // name, place, text and font can arrive through the setters afterwards.
                made.back().tab = tab;
                return made.back();
            });
        EXPECT_EQ(found, expectFound);
        return made;
    }

    void WriteList(const QByteArray& content) {
        QDir().mkpath(Folder());
        ASSERT_TRUE(WriteFileBytes(PathIn(QLatin1String(kDocumentListFileName)), content));
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(WorkspaceTest, ThreeWindowsComeBackAsTheyWere) {
    std::vector<FakeDocument> docs = {
        Doc("ID1", "NONAME2", "", {10, 20, 300, 200}, "<V1>первый\n<P2>"),
        Doc("ID1", "msg.rtf", "/tmp/msg.rtf", {-5, 0, 510, 227}, "второй"),
        Doc("AllTablo", "NONAME4", "", {40, 50, 100, 90}, ""),
    };
    Save(docs);
    // A window takes seven lines: tab, caption, file, width, height, top, left. The rectangle {10,
    // 20, 300, 200} thus comes out as 300, 200, 20, 10. An empty file name still takes its line,
    // so the later values keep their positions.
    EXPECT_EQ(ReadFileBytes(PathIn(QStringLiteral("lst.dat"))),
              "ID1\r\nNONAME2\r\n\r\n300\r\n200\r\n20\r\n10\r\n"
              "ID1\r\nmsg.rtf\r\n/tmp/msg.rtf\r\n510\r\n227\r\n0\r\n-5\r\n"
              "AllTablo\r\nNONAME4\r\n\r\n100\r\n90\r\n50\r\n40\r\n");
    EXPECT_EQ(ReadDocumentFile(PathIn(QStringLiteral("Rich0.dat"))).text, docs[0].text);
    const std::deque<FakeDocument> back = Restore();
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(back[i], docs[i]) << i;
}

TEST_F(WorkspaceTest, NoFolderOrNoListRestoresNothing) {
    EXPECT_TRUE(Restore(false).empty());
    QDir().mkpath(Folder());
    EXPECT_TRUE(Restore(false).empty());
}

TEST_F(WorkspaceTest, NoWindowsWritesAnEmptyListAndLeavesOldDocuments) {
    QDir().mkpath(Folder());
    ASSERT_TRUE(WriteFileBytes(PathIn(QStringLiteral("Rich5.dat")), "old"));
    std::vector<FakeDocument> none;
    Save(none);
    EXPECT_EQ(ReadFileBytes(PathIn(QStringLiteral("lst.dat"))), "");
    EXPECT_EQ(ReadFileBytes(PathIn(QStringLiteral("Rich5.dat"))), "old");
    // An empty list counts as found, unlike a missing one. Rich5.dat brings back no window,
    // because the list decides how many there are.
    EXPECT_TRUE(Restore(true).empty());
}

namespace {

struct RestoreCase {
    const char* name;
    QByteArray list;
    std::vector<FakeDocument> expected;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkspaceRestore : public WorkspaceTest, public ::testing::WithParamInterface<RestoreCase> {};

const QRect kDefault{0, 0, 510, 227};

} // namespace

// Rich0.dat holds "<V1>zero", Rich1.dat is missing, Rich2.dat is unreadable.
TEST_P(WorkspaceRestore, RestoresEachEntryOnItsOwn) {
    // Has to run first, because WriteList creates the folder that the two RichN.dat files go into.
    WriteList(GetParam().list);
    WriteDocumentFile(PathIn(QStringLiteral("Rich0.dat")),
                      ParseTaggedText(QStringLiteral("<V1>zero")));
    // The opening group plus kMaxRtfGroupDepth + 1 more braces nest deeper than the limit, and
    // none is closed.
    ASSERT_TRUE(WriteFileBytes(PathIn(QStringLiteral("Rich2.dat")),
                               "{\\rtf1 " + QByteArray(kMaxRtfGroupDepth + 1, '{')));
    const std::deque<FakeDocument> back = Restore();
    ASSERT_EQ(back.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(back[i], GetParam().expected[i]) << i;
}

// Entry N takes its text from RichN.dat, so the first window shows "zero" and the second none.
// Fifteen lines are two entries of seven plus a lone ID2, which makes no window. The numbers 1, 2,
// 3, 4 are width, height, top, left, hence {4, 3, 1, 2}. A bad width keeps the whole default
// place, while a bad position stays at 0,0 but accepts 100 by 90. With Rich2.dat unreadable,
// caption and file are set but the place is not, since the text is read before the place is
// applied.
INSTANTIATE_TEST_SUITE_P(
    Workspace, WorkspaceRestore,
    ::testing::Values(
        RestoreCase{
            "FifteenLinesMakeTwoWindows",
            "ID1\r\nA\r\n\r\n1\r\n2\r\n3\r\n4\r\nAllTablo\r\nB\r\n/f\r\n5\r\n6\r\n7\r\n8\r\n"
            "ID2\r\n",
            {Doc("ID1", "A", "", {4, 3, 1, 2}, "<V1>zero"),
             Doc("AllTablo", "B", "/f", {8, 7, 5, 6}, "")}},
        RestoreCase{
            "NonNumericWidthKeepsTheDefaultPlace",
            "ID1\nA\n\nwide\n2\n3\n4\nID1\nB\n\n5\n6\n7\n8\n",
            {Doc("ID1", "A", "", kDefault, "<V1>zero"), Doc("ID1", "B", "", {8, 7, 5, 6}, "")}},
        RestoreCase{"NonNumericTopKeepsWidthAndHeightOnly",
                    "ID1\rA\r\r100\r90\r\rx\r",
                    {Doc("ID1", "A", "", {0, 0, 100, 90}, "<V1>zero")}},
        RestoreCase{"UnreadableDocumentEndsItsEntryBeforeThePlace",
                    "ID1\r\nA\r\n\r\n1\r\n2\r\n3\r\n4\r\nID1\r\nB\r\n\r\n1\r\n2\r\n3\r\n4\r\n"
                    "ID3\r\nC\r\n/c\r\n1\r\n2\r\n3\r\n4\r\n",
                    {Doc("ID1", "A", "", {4, 3, 1, 2}, "<V1>zero"),
                     Doc("ID1", "B", "", {4, 3, 1, 2}, ""), Doc("ID3", "C", "/c", kDefault, "")}},
        RestoreCase{"Utf8ListWithBom",
                    "\xEF\xBB\xBFID9\r\n\xe4\xb8\xad\r\n/\xe4\xb8\xad.rtf\r\n1\r\n2\r\n3\r\n4\r\n",
                    {Doc("ID9", "中", "/中.rtf", {4, 3, 1, 2}, "<V1>zero")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkspaceTest, UnwritableFolderIsReported) {
    ASSERT_TRUE(
        WriteFileBytes(dir_.filePath(QLatin1String(kWorkspaceFolderName)), "a file, not a folder"));
    std::vector<FakeDocument> docs = {Doc("ID1", "A", "", kDefault, "x")};
    try {
        Save(docs);
        FAIL() << "no error";
    } catch (const DocumentError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(kWorkspaceFolderName)));
    }
}

TEST_F(WorkspaceTest, UnwritableDocumentIsReportedAndTheRestIsStored) {
    // Unlike a permission bit, a folder at this path also stops a root user from writing the file.
    QDir().mkpath(PathIn(QStringLiteral("Rich1.dat"))); // a folder where the file should go
    std::vector<FakeDocument> docs = {Doc("ID1", "A", "", kDefault, "a"),
                                      Doc("ID1", "B", "", kDefault, "b"),
                                      Doc("ID1", "C", "", kDefault, "c")};
    try {
        Save(docs);
        FAIL() << "no error";
    } catch (const DocumentError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Rich1.dat")));
    }
    // The error does not cut the save short: the list and the texts of A and C are complete, and B
    // returns with its caption but no text.
    const std::deque<FakeDocument> back = Restore();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], docs[0]);
    EXPECT_EQ(back[2], docs[2]);
    EXPECT_EQ(back[1].caption, QStringLiteral("B"));
    EXPECT_TRUE(back[1].text.empty());
}

// An older RichN.dat (another window's text from an earlier close) that cannot be replaced never
// comes back under this window's caption.
TEST_F(WorkspaceTest, AnUnwritableDocumentNeverRestoresAnOlderText) {
    QDir().mkpath(Folder());
    const QString stale = PathIn(QStringLiteral("Rich1.dat"));
    WriteDocumentFile(stale, ParseTaggedText(QStringLiteral("stale text")));
    QFile::setPermissions(stale, QFileDevice::ReadOwner);
    if (QFileInfo(stale).isWritable())
        GTEST_SKIP() << "this user may write read-only files (root): no way to fail one write";
    std::vector<FakeDocument> docs = {Doc("ID1", "A", "", kDefault, "a"),
                                      Doc("ID1", "B", "", kDefault, "b"),
                                      Doc("ID1", "C", "", kDefault, "c")};
    EXPECT_THROW(Save(docs), DocumentError);
    const std::deque<FakeDocument> back = Restore();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], docs[0]);
    EXPECT_EQ(back[1].caption, QStringLiteral("B"));
    EXPECT_TRUE(back[1].text.empty());
    EXPECT_EQ(back[2], docs[2]);
}

TEST_F(WorkspaceTest, DocumentsKeepTheirFontAcrossTheWorkspace) {
    std::vector<FakeDocument> docs = {Doc("ID1", "A", "", kDefault, "a"),
                                      Doc("ID1", "B", "", kDefault, "b")};
    // The first window keeps the default font, which shows that a font does not spill over to a
    // neighbour.
    docs[1].font = {QStringLiteral("Arial"), 20};
    Save(docs);
    const std::deque<FakeDocument> back = Restore();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].font, TextFont{});
    EXPECT_EQ(back[1].font, docs[1].font);
}

// A save killed halfway through a document's file leaves its temporary; the next save, under the
// same lock, removes it and leaves the folder as a whole save does.
TEST_F(WorkspaceTest, NextSaveRemovesWhatAKilledSaveLeft) {
    std::vector<FakeDocument> docs = {Doc("ID1", "A", "", kDefault, "<V1>первый"),
                                      Doc("ID2", "B", "", kDefault, "второй")};
    Save(docs);
    // Hidden files are listed too, so a leftover temporary can't be missed, and the fixed order
    // lets two listings be compared directly.
    const auto files = [&] {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    const QStringList saved = files();
    ASSERT_EQ(saved, QStringList({"Rich0.dat", "Rich1.dat", "lst.dat"}));
    ASSERT_TRUE(ornivel::test::KillWriterMidWrite(16, [&] { Save(docs); }));
    // One temporary has to exist at this point, or the save below would have nothing to remove and
    // the last checks would prove nothing.
    ASSERT_EQ(files().filter(QStringLiteral(".dat.tmp-")).size(), 1)
        << files().join(' ').toStdString();

    Save(docs);
    EXPECT_EQ(files(), saved);
    const std::deque<FakeDocument> back = Restore();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], docs[0]);
    EXPECT_EQ(back[1], docs[1]);
}
