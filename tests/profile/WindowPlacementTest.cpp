// Section "Windows" beyond the window's place: the periodic check's interval as stored, what an
// operator's hand-edited value reads as, and its write, which leaves the other keys alone.

#include "profile/WindowPlacement.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FileBytes.h"

using namespace ornivel;

namespace {

TEST(CheckEveryMinutes, ReadsAWholeNumberOfMinutesUpToADayAndAnythingElseAsOff) {
    struct Case {
        const char* text; // the section's lines; null: no such key
        int minutes;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"CheckEveryMinutes=0", 0},
        {"CheckEveryMinutes=15", 15},
        {"checkeveryminutes = 5 ", 5}, // names without regard to case, blanks trimmed
        {"CheckEveryMinutes=$1E", 30}, // the profile readers' hexadecimal
        {"CheckEveryMinutes=1440", 1440},
        {"CheckEveryMinutes=1441", 0},
        {"CheckEveryMinutes=-5", 0},
        {"CheckEveryMinutes=", 0},
        {"CheckEveryMinutes=15 мин", 0},
        {"CheckEveryMinutes=1.5", 0},
        {"CheckEveryMinutes=99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        QByteArray text = "[Windows]\r\nWidth=800\r\n";
        if (c.text)
            text += QString::fromUtf8(c.text).toUtf8() + "\r\n";
        EXPECT_EQ(ReadCheckEveryMinutes(IniDocument::Parse("\xEF\xBB\xBF" + text)), c.minutes);
    }
    EXPECT_EQ(ReadCheckEveryMinutes(IniDocument::Parse("[Setting]\r\nCheckEveryMinutes=5\r\n")), 0)
        << "only the window's section holds it";
}

TEST(CheckEveryMinutes, IsWrittenInTheWindowsSectionAndLeavesEveryOtherKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ornivel.ini"));
    ASSERT_TRUE(test::WriteFileBytes(
        path, "[Windows]\r\nWidth=800\r\nPreview=0\r\n[TBL1]\r\nName=A\r\n; note\r\n"));
    ProfileFile profile(path);
    SaveCheckEveryMinutes(profile, 20);
    EXPECT_EQ(test::ReadFileBytes(path), QByteArray("[Windows]\r\nWidth=800\r\nPreview=0\r\n"
                                                    "CheckEveryMinutes=20\r\n[TBL1]\r\nName=A\r\n"
                                                    "; note\r\n"));
    EXPECT_EQ(ReadCheckEveryMinutes(profile.Load()), 20);
    SaveCheckEveryMinutes(profile, 0);
    EXPECT_EQ(ReadCheckEveryMinutes(profile.Load()), 0);
    EXPECT_TRUE(test::ReadFileBytes(path).contains("CheckEveryMinutes=0\r\n"));
}

} // namespace
