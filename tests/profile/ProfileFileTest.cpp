/*
 * Runs ProfileFile against a real file in a temporary folder, looking at the bytes, the
 * permissions and the neighbouring files after each step. A read falls back to the caller's
 * default, while a write goes through a locked read, an edit and a replacement of the file. When a
 * step fails, the error must name the file and the old bytes must still be there. Several tests
 * set up the failure with POSIX means: file modes, flock, and a child process with a file-size
 * limit. Those that rely on file modes put the modes back before they read or leave the folder.
 */
#include "profile/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileBytes.h"
#include "support/KilledWriter.h"

using namespace ornivel;

namespace {

// Gives each test a folder of its own and a ProfileFile whose file does not exist until Put or a
// write makes it.
class ProfileFileTest : public ::testing::Test {
protected:
    QByteArray Bytes() const { return ornivel::test::ReadFileBytes(path); }
    // A failed ASSERT in here returns from Put, not from the test that called it.
    void Put(const QByteArray& bytes) { ASSERT_TRUE(ornivel::test::WriteFileBytes(path, bytes)); }

    // The order of the three members matters: the path is built from the folder and the profile
    // from the path, and members are initialized in the order they are declared.
    QTemporaryDir dir;
    QString path = dir.filePath("ornivel.ini");
    ProfileFile profile{path};
};

} // namespace

TEST_F(ProfileFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    EXPECT_EQ(profile.ReadString("Param1", "ComPort", "none"), QStringLiteral("none"));
    EXPECT_EQ(profile.ReadInteger("Param1", "t1", 100), 100);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(path));
    profile.WriteInteger("Param1", "t1", 7);
    EXPECT_EQ(Bytes(), QByteArray("[Param1]\r\nt1=7\r\n"));
}

TEST_F(ProfileFileTest, ReadsIntegersAndBooleansWithDefaultsForJunk) {
    // "abc" is no integer and "x" is no truth value, so those two keys must give the default,
    // while "$1" is hexadecimal.
    Put("[TBL1]\r\nIsUseRadio=1\r\nWidth=abc\r\nType=$1\r\nIsBlueTooth=0\r\nIsVisibleb=x\r\n");
    // Here and in the next line the default is the opposite of the stored value, so falling back
    // to it would fail the test.
    EXPECT_TRUE(profile.ReadBool("TBL1", "IsUseRadio", false));
    EXPECT_FALSE(profile.ReadBool("TBL1", "IsBlueTooth", true));
    EXPECT_TRUE(profile.ReadBool("TBL1", "IsVisibleb", true));
    EXPECT_EQ(profile.ReadInteger("TBL1", "Width", 128), 128);
    EXPECT_EQ(profile.ReadInteger("TBL1", "Type", 0), 1);
}

TEST_F(ProfileFileTest, WritesChangeOneKeyAndKeepUnknownSections) {
    // The comment, the blanks around "=", the trailing blank and the empty line are there because
    // a careless rewrite would lose them. "Width" also stands in a second section, which must not
    // change.
    const QByteArray before = "; written by hand\r\n[Custom]\r\nfoo = bar baz \r\n\r\n"
                              "[TBL0]\r\nName=A\r\nWidth=128\r\n[Windows]\r\nWidth=800\r\n";
    Put(before);
    profile.WriteInteger("TBL0", "Width", 96);
    // The replacement is made in a copy, so the expected text differs from the original in that
    // one value.
    EXPECT_EQ(Bytes(), QByteArray(before).replace("Width=128", "Width=96"));
    profile.EraseSection("TBL0");
    EXPECT_EQ(Bytes(), QByteArray("; written by hand\r\n[Custom]\r\nfoo = bar baz \r\n\r\n"
                                  "[Windows]\r\nWidth=800\r\n"));
}

TEST_F(ProfileFileTest, ReadOnlyFileRefusesTheWriteAndStaysWhole) {
    Put("[TBL0]\r\nName=A\r\n");
    // The folder stays writable, and the system would allow a new file to be renamed over this
    // one. The refusal therefore has to come from the mode of the file itself.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        profile.WriteString("TBL0", "Name", "B");
        FAIL() << "write to a read-only file succeeded";
    } catch (const ProfileWriteError& e) {
        // The message has to carry the path, so that whoever sees it knows which file is meant.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\r\nName=A\r\n"));
}

TEST_F(ProfileFileTest, MissingFolderRefusesTheWriteWithTheFileName) {
    // The missing folder is not created on the way; the write fails instead.
    ProfileFile p(dir.filePath("no-such-folder/ornivel.ini"));
    try {
        p.WriteBool("Param1", "isUseRadio", true);
        FAIL() << "write into a missing folder succeeded";
    } catch (const ProfileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("no-such-folder/ornivel.ini"));
    }
}

TEST_F(ProfileFileTest, ReadOnlyFolderRefusesTheWrite) {
    QTemporaryDir locked;
    const QString lockedPath = locked.filePath("ornivel.ini");
    // Without write permission on the folder no new file can be made in it, neither the profile
    // nor a temporary beside it.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    ProfileFile p(lockedPath);
    // A privileged user can create files here in spite of the mode, which would make the
    // expectation below wrong, so the test tries it first.
    if (QFile(locked.filePath("probe")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_THROW(p.WriteString("TBL0", "Name", "B"), ProfileWriteError);
    EXPECT_FALSE(QFile::exists(lockedPath));
    // The folder gets its usual owner rights back before QTemporaryDir removes it.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProfileFileTest, EveryWriteLeavesTheFileForItsOwnerOnly) {
    // QFile::permissions reports the rights of the current user beside those of the owner, so an
    // exact comparison needs both pairs of flags.
    constexpr auto kOwnerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    profile.WriteString("TBL0", "PassBlueTooth", "80597");
    EXPECT_EQ(QFile::permissions(path), kOwnerOnly);
    // Opens the file to others, so that the next write has something to take back.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    // The value has to differ from the first one, because a write that changes nothing leaves the
    // file and its mode alone.
    profile.WriteString("TBL0", "PassBlueTooth", "13579");
    EXPECT_EQ(QFile::permissions(path), kOwnerOnly);
}

TEST_F(ProfileFileTest, UnreadableFileIsAnErrorNamingItNeverAnEmptyFile) {
    Put("[TBL0]\r\nName=A\r\n");
    // The file can still be written but not read, which is the case where taking it for empty
    // would cost its contents.
    QFile::setPermissions(path, QFile::WriteOwner);
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    try {
        profile.Load();
        FAIL() << "an unreadable file loaded";
    } catch (const ProfileReadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
    // A write reads the file first to keep what it does not change, so it fails too, and with the
    // write error rather than the read error.
    EXPECT_THROW(profile.WriteString("TBL0", "Name", "B"), ProfileWriteError);
    // Reading has to be allowed again before Bytes can look at the file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\r\nName=A\r\n"));
}

TEST_F(ProfileFileTest, ALockHeldTooLongIsAnErrorNotASkip) {
    Put("[TBL0]\r\nName=A\r\n");
    // A short wait keeps the test fast; the lock below is held far longer than this.
    ProfileFile impatient(path, std::chrono::milliseconds(200));
    // The lock is a file of its own beside the profile. It is created here if no one has made it
    // yet.
    const int fd =
        ::open(QFile::encodeName(impatient.LockPath()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file, not to the process, so this one holds off a second
    // opening in the same process just as another program would.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    try {
        impatient.WriteString("TBL0", "Name", "B");
        FAIL() << "a write went past the lock";
    } catch (const ProfileWriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("locked")) << e.what();
    }
    // An exclusive lock stops readers as well, and they report it with the read error.
    EXPECT_THROW(impatient.Load(), ProfileReadError);
    // Readers share the lock with each other.
    ASSERT_EQ(flock(fd, LOCK_SH), 0);
    // The held lock is now a shared one, so the same object that just failed can read.
    EXPECT_EQ(impatient.ReadString("TBL0", "Name", {}), QStringLiteral("A"));
    ::close(fd);
    // Closing the descriptor gave up the lock, and the earlier failures have left nothing behind
    // that blocks a write.
    impatient.WriteString("TBL0", "Name", "B");
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\r\nName=B\r\n"));
}

TEST_F(ProfileFileTest, OneEditIsOneWriteAndAnEditThatChangesNothingWritesNothing) {
    // LF line ends and blanks around "=" show at once whether the section was rewritten.
    Put("[TBL0]\nName = A\n");
    const QDateTime before = QFileInfo(path).lastModified();
    // The right for others serves as a marker. A write would take it away, so a rewrite is noticed
    // even if the file time is too coarse to show it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Sets the value that is already there under names in another case, and erases a key and a
    // section that do not exist: three calls without a change.
    profile.Edit([](IniDocument& doc) {
        doc.SetValue("tbl0", "name", "A");
        doc.EraseKey("TBL0", "Width");
        doc.EraseSection("Nothing");
    });
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\nName = A\n"));
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOther) << "an untouched file was rewritten";
    // Two real changes and one empty one in the same transaction. The touched section turns to
    // CRLF, but the line "Name = A" keeps its blanks.
    profile.Edit([](IniDocument& doc) {
        doc.SetValue("TBL0", "Width", "96");
        doc.SetValue("Param1", "TCPPort", "47100");
        doc.EraseSection("Nothing");
    });
    EXPECT_EQ(Bytes(),
              QByteArray("[TBL0]\r\nName = A\r\nWidth=96\r\n[Param1]\r\nTCPPort=47100\r\n"));
    // An edit that throws leaves the file as it was.
    EXPECT_THROW(profile.Edit([](IniDocument& doc) {
        // The value changes in the document in memory before the exception. It passes through Edit
        // to the caller, and the file keeps 96.
        doc.SetValue("TBL0", "Width", "1");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_TRUE(Bytes().contains("Width=96"));
}

// A reading given an earlier one is the file as it is now: another program's change shows, also
// one that keeps the file's size and time; an unchanged file reads as it did.
TEST_F(ProfileFileTest, AReadingGivenAnEarlierOneIsTheFileAsItIsNow) {
    struct Case {
        const char* name;
        QByteArray now; // empty: the file removed
        bool editEarlier;
        std::optional<QString> width;
    };
    const QByteArray before = "[Windows]\r\nWidth=800\r\n";
    // "SameSizeAndTime" swaps 800 for 900, three digits for three, so the size cannot give the
    // change away.
    const Case cases[] = {
        {"Unchanged", before, false, "800"},
        {"SameSizeAndTime", "[Windows]\r\nWidth=900\r\n", false, "900"},
        {"Longer", "[Windows]\r\nWidth=1000\r\n", false, "1000"},
        {"Removed", {}, false, std::nullopt},
        {"EarlierEditedSince", before, true, "800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(before);
        const QDateTime time = QFileInfo(path).lastModified();
        IniDocument earlier = profile.Load();
        // An earlier reading that was edited in memory no longer matches the file, so the value 1
        // must not come back as if it had been read.
        if (c.editEarlier)
            earlier.SetValue("Windows", "Width", "1");
        if (c.now.isEmpty()) {
            ASSERT_TRUE(QFile::remove(path));
        } else {
            Put(c.now);
            // Put has just given the file a new time, so the old one is set again. With equal size
            // and equal time, the contents alone tell the two apart.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        // The earlier document is handed over and not used again after this line.
        const IniDocument read = profile.Load(std::move(earlier));
        EXPECT_EQ(read.Value("Windows", "Width"), c.width);
        // A reading starts without edits, also when the document handed in had one.
        EXPECT_FALSE(read.Modified());
    }
}

TEST_F(ProfileFileTest, FileSetAsideReadsEmptyAndRefusesEveryWrite) {
    Put("[TBL0]\r\nName=A\r\n");
    // The path is spelled with "./" here and without it in the fixture, and both must mean the
    // same file. The profile object existed before this call, so the mark is not kept in the
    // object.
    ProfileFile::SetAside(dir.filePath("./ornivel.ini"), "it could not be read at start-up");
    EXPECT_TRUE(profile.IsSetAside());
    // The file on disk does hold a section, but a file set aside is treated as having none.
    EXPECT_TRUE(profile.Load().Sections().isEmpty());
    try {
        profile.WriteString("TBL0", "Name", "B");
        FAIL() << "a file set aside was written";
    } catch (const ProfileWriteError& e) {
        // The reason given when the file was set aside comes back in the error.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("could not be read at start-up"));
    }
    EXPECT_EQ(Bytes(), QByteArray("[TBL0]\r\nName=A\r\n"));
    // A neighbour in the same folder is not affected.
    EXPECT_FALSE(ProfileFile(dir.filePath("other.ini")).IsSetAside());
}

// A file in each form the profile routines and editors write comes back byte for byte when an
// edit changes nothing, and in its own form when one does.
TEST_F(ProfileFileTest, EveryFileFormIsKeptAsFound) {
    // "[TBL0]\r\nName=Касса\r\n" by hand in each form.
    const QByteArray utf16 = QByteArray("\xFF\xFE[\0T\0B\0L\0"
                                        "0\0]\0\r\0\n\0N\0a\0m\0e\0=\0",
                                        28) +
                             QByteArray("\x1A\x04\x30\x04\x41\x04\x41\x04\x30\x04\r\0\n\0", 14);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* widthLine; // "Width=96" and its line end in the file's own form
    };
    // All five spell the same name in their own bytes. The UTF-16 case has no width line because
    // its zero bytes would end a C string early. The fourth ends without a line end, so one has to
    // be added before the new key, and the fifth carries a byte without a character.
    const Case cases[] = {
        {"Windows1251", "[TBL0]\r\nName=\xCA\xE0\xF1\xF1\xE0\r\n", "Width=96\r\n"},
        {"Utf8WithBom", "\xEF\xBB\xBF[TBL0]\r\nName=\xD0\x9A\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0\r\n",
         "Width=96\r\n"},
        {"Utf16LeWithBom", utf16, nullptr},
        {"LfNoFinalLineEnd", "[TBL0]\nName=\xCA\xE0\xF1\xF1\xE0", "Width=96\r\n"},
        {"UnassignedByte98", "[TBL0]\r\nName=\xCA\xE0\xF1\xF1\xE0\r\n;\x98\r\n", "Width=96\r\n"},
    };
    for (const Case& c : cases) {
        Put(c.bytes);
        EXPECT_EQ(profile.ReadString("TBL0", "Name", {}), QStringLiteral("Касса")) << c.name;
        // Writes the value just read, so the bytes must come back as they were.
        profile.WriteString("TBL0", "Name", QStringLiteral("Касса"));
        EXPECT_EQ(Bytes(), c.bytes) << c.name;
        profile.WriteInteger("TBL0", "Width", 96);
        const QByteArray after = Bytes();
        EXPECT_EQ(profile.ReadInteger("TBL0", "Width", 0), 96) << c.name;
        EXPECT_EQ(profile.ReadString("TBL0", "Name", {}), QStringLiteral("Касса")) << c.name;
        // The first two bytes tell the forms apart: "[T" without a mark, EF BB for UTF-8 and FF FE
        // for UTF-16.
        EXPECT_EQ(after.left(2), c.bytes.left(2)) << c.name << ": the form changed";
        if (c.widthLine) {
            EXPECT_TRUE(after.contains(c.widthLine)) << c.name;
        } else {
            // Ten units make 20 bytes. The literal is split before each digit so that "\0" does
            // not run on into a longer octal escape.
            EXPECT_TRUE(after.endsWith(QByteArray("W\0i\0d\0t\0h\0=\0"
                                                  "9\0"
                                                  "6\0\r\0\n\0",
                                                  20)))
                << c.name;
        }
    }
}

// A writer that dies or fails while the new text is going to disk must leave the old file whole:
// the child process writes with a file-size limit below the new text's size, so the kernel
// stops it in the middle of the write (SIGXFSZ), or refuses the write when the signal is ignored.
TEST_F(ProfileFileTest, WriterStoppedMidWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        bool ignoreSignal;
    };
    const Case cases[] = {{"KilledMidWrite", false}, {"RefusedMidWrite", true}};
    const QByteArray before = "[TBL0]\r\nName=A\r\nWidth=128\r\n";
    // With this name the new text has 4026 bytes, far above the limit of 27 set below.
    const QString longName(4000, u'x');
    constexpr int kRefusedExit = 3;
    for (const Case& c : cases) {
        Put(before);
        // When the refused case runs, the first round has already made the lock file, so the two
        // lists can differ only if a temporary is left over.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        // The limit and the signal setting are made in the child, so they do not bind the test
        // process.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The old text's size is the limit, so writing stops after as many bytes as the old
            // file has.
            const rlim_t limit = rlim_t(before.size());
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            // With the signal ignored, a write beyond the limit fails with an error instead of
            // ending the process.
            if (c.ignoreSignal)
                std::signal(SIGXFSZ, SIG_IGN);
            try {
                ProfileFile(path).WriteString("TBL0", "Name", longName);
            } catch (const ProfileWriteError&) {
                // _exit ends the child at once. A return would let it run on through the test and
                // remove the folder that the parent still uses.
                _exit(kRefusedExit);
            }
            // Code 0 means the write went through, which neither case accepts.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
        if (c.ignoreSignal) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kRefusedExit) << c.name;
            // A writer that lives to see the error has to clear away its own temporary.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore) << "temporary kept";
        } else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << c.name;
        EXPECT_EQ(Bytes(), before) << c.name;
        // What the stopped writer left behind, lock or temporary, must not block the next write.
        profile.WriteString("TBL0", "Name", "B");
        EXPECT_EQ(profile.ReadString("TBL0", "Name", {}), QStringLiteral("B")) << c.name;
    }
}

// A writer killed halfway leaves its temporary behind, a copy of the passwords. The next
// transaction removes it, whether or not it changes anything (so crash after crash never piles
// them up), and never touches the operator's own copies beside the file.
TEST_F(ProfileFileTest, NextTransactionRemovesWhatKilledWritersLeft) {
    struct Case {
        const char* name;
        std::function<void(ProfileFile&)> next;
    };
    // The second case edits nothing, so the clean-up cannot depend on the file being written.
    const Case cases[] = {
        {"Change", [](ProfileFile& p) { p.WriteString("TBL0", "Name", "B"); }},
        {"EditThatChangesNothing", [](ProfileFile& p) { p.Edit([](IniDocument&) {}); }},
    };
    const QByteArray before = "[TBL0]\r\nName=A\r\nPassBlueTooth=80597\r\n";
    const auto files = [&] {
        // Hidden files are listed as well, so a temporary under a dotted name would show. Sorting
        // by name lets the result be compared with a fixed list.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    for (const Case& c : cases) {
        Put(before);
        // Both names begin like the profile's, and the second even like a temporary's, but "copy"
        // has four characters after the dash where a temporary has six.
        for (const char* own : {"ornivel.ini.backup", "ornivel.ini.tmp-copy"})
            ASSERT_TRUE(ornivel::test::WriteFileBytes(dir.filePath(own), before));
        QStringList left;
        // The second writer has to remove the first one's temporary before it is killed itself, so
        // exactly one is left after each round.
        for (int crash = 0; crash < 2; ++crash) {
            // The limit is again the old text's size, and 4000 digits go well beyond it.
            ASSERT_TRUE(ornivel::test::KillWriterMidWrite(rlim_t(before.size()), [&] {
                ProfileFile(path).WriteString("TBL0", "PassBlueTooth", QString(4000, u'7'));
            })) << c.name;
            const QStringList now =
                files().filter(QRegularExpression("^ornivel\\.ini\\.tmp-\\w{6}$"));
            ASSERT_EQ(now.size(), 1) << c.name << ": " << files().join(' ').toStdString();
            EXPECT_FALSE(left.contains(now[0])) << "the earlier one is gone";
            // The leftover holds the beginning of the new text, so the writer did die while
            // writing and not before.
            EXPECT_TRUE(ornivel::test::ReadFileBytes(dir.filePath(now[0])).startsWith("[TBL0]"));
            left = now;
        }
        EXPECT_EQ(Bytes(), before) << c.name;

        c.next(profile);
        // The lock file stays, both of the operator's copies stay, and no temporary is left.
        EXPECT_EQ(files(), QStringList({"ornivel.ini", "ornivel.ini.backup", "ornivel.ini.lock",
                                        "ornivel.ini.tmp-copy"}))
            << c.name;
    }
}
