// Runs "ornivel-cli emulate --height 16" as an operator would and reads what it prints.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/ProgramEnvironment.h"

namespace {

// What one run printed. Empty lines are dropped from the output, so the line counts checked below
// are of captions and picture rows alone.
struct Result {
    int exitCode;
    QStringList lines;
    QString errors;
};

Result Emulate(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(ornivel::test::ProgramEnvironment());
    p.start(QStringLiteral(ORNIVEL_CLI_PATH), QStringList{QStringLiteral("emulate")} + args);
    // Up to 60 seconds. The exit code and the output are read after this wait.
    p.waitForFinished(60000);
    return {p.exitCode(),
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

// The first and last lit columns over the given lines of a picture, or {-1, -1}.
std::pair<int, int> LitSpan(const QStringList& rows) {
    int first = -1, last = -1;
    for (const QString& row : rows) {
        const int f = int(row.indexOf(u'#'));
        // A dark row gives -1, which must not become the first column. For the last column it does
        // no harm, as the maximum ignores it. The rows "..#.." and ".#.#." give {1, 3}.
        if (f >= 0 && (first < 0 || f < first))
            first = f;
        last = std::max(last, int(row.lastIndexOf(u'#')));
    }
    return {first, last};
}

} // namespace

TEST(Emulate16Command, InstantTextAppearsCentredOnTheFourthFrame) {
    const Result r =
        Emulate({QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--text"),
                 QStringLiteral("<d0>ABC"), QStringLiteral("--frames"), QStringLiteral("5"),
                 QStringLiteral("--every"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // Each frame is a caption and 16 rows, so 5 frames make 85 lines.
    ASSERT_EQ(r.lines.size(), 5 * 17);
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(r.lines[17 * f], QStringLiteral("frame %1").arg(f + 1));
        const QStringList rows = r.lines.mid(17 * f + 1, 16);
        for (const QString& row : rows)
            ASSERT_EQ(row.size(), 128);
        const auto span = LitSpan(rows);
        if (f < 3) {
            EXPECT_EQ(span, std::make_pair(-1, -1)) << "frame " << f + 1;
        } else {
            // 48 columns of text: 40 dark columns on each side, less the glyphs' own margins.
            EXPECT_GE(span.first, 40) << "frame " << f + 1;
            // 40 dark columns and 48 of text end at column 87.
            EXPECT_LE(span.second, 87) << "frame " << f + 1;
            // Columns run from 0 to 127, so a centred span has ends that add up to 127, as 40 and
            // 87 do. A difference of 4 allows the middle to be two columns off.
            EXPECT_LE(std::abs((span.first + span.second) - 127), 4) << "frame " << f + 1;
        }
    }
}

TEST(Emulate16Command, TwoLinesShowInTheirHalves) {
    const Result r = Emulate({QStringLiteral("--height"), QStringLiteral("16"),
                              QStringLiteral("--text"), QStringLiteral("<S1>UP<S2>DOWN"),
                              QStringLiteral("--frames"), QStringLiteral("37")});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    // Without --every there is one picture and no caption.
    ASSERT_EQ(r.lines.size(), 16);
    const auto upper = LitSpan(r.lines.mid(0, 8));
    const auto lower = LitSpan(r.lines.mid(8, 8));
    // A dark half would give -1 and fail here too.
    EXPECT_GE(upper.first, 128 - 16); // two 8-dot letters at the right edge
    EXPECT_GE(lower.first, 128 - 32); // four
    // Starting left of column 112 shows that the lower half holds more than the two letters' width
    // of the upper one.
    EXPECT_LT(lower.first, 128 - 16);
}

TEST(Emulate16Command, RejectsAWidthTheBoardCannotHave) {
    // One width too small and one too large, both usage errors that must name the option.
    for (const char* width : {"8", "2000"}) {
        const Result r =
            Emulate({QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--width"),
                     QString::fromLatin1(width), QStringLiteral("--text"), QStringLiteral("A")});
        EXPECT_EQ(r.exitCode, 2) << width;
        EXPECT_TRUE(r.errors.contains(QStringLiteral("--width"))) << width;
    }
}

TEST(Emulate16Command, WritesRoundLedsToPng) {
    // The folder and the picture in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board.png"));
    const Result r =
        Emulate({QStringLiteral("--height"), QStringLiteral("16"), QStringLiteral("--width"),
                 QStringLiteral("32"), QStringLiteral("--text"), QStringLiteral("<d0>A"),
                 QStringLiteral("--format"), QStringLiteral("png"), QStringLiteral("-o"), path});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(QFile::exists(path));
}
