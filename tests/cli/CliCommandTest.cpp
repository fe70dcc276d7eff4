// The conventions every ornivel-cli command keeps, tried on the real program: global options
// before or after the command, help in one shape, errors naming the command, the version, and
// the manual page naming every command.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/RunProgram.h"

namespace {

// What one run of the program left behind. The code stays -1 unless a run fills it in, so a run
// that never finished can't be taken for success (0) or a usage error (2).
struct CliRun {
    int code = -1;
    QString out, err;
};

// Runs ornivel-cli from a folder of its own, with ORNIVEL_PROFILE pointing at `envProfile`.
CliRun Cli(const QStringList& args, const QString& envProfile) {
    ornivel::test::ProgramSetup setup;
    setup.environment.insert(QStringLiteral("ORNIVEL_PROFILE"), envProfile);
    // The working folder is the profile folder too, so a file written to a relative path lands in
    // the temporary folder and not where the tests were started.
    setup.workingDirectory = envProfile;
    const auto run = ornivel::test::RunProgram(QStringLiteral(ORNIVEL_CLI_PATH), args, setup);
    // A run that didn't finish yields the default CliRun, whose -1 fails every exit code check
    // below.
    if (!run.finished)
        return {};
    return {run.exitCode, run.Out(), run.Err()};
}

class CliConventions : public ::testing::Test {
protected:
    CliRun Run(const QStringList& args) const { return Cli(args, env.path()); }

    // The command names of the overall help: "boards list", "send", ...
    QStringList CommandNames() const {
        // Reads the names from the program's own help, so a new command joins the tests that loop
        // over them without being listed here. Checks are EXPECT because an ASSERT can't be used
        // in a function that returns a value.
        const CliRun help = Run({QStringLiteral("--help")});
        EXPECT_EQ(help.code, 0);
        QStringList names;
        // Two spaces, one or two lower-case words, at least two spaces, then the summary. The
        // wider gap is what ends the name: a single space would make the next word part of it.
        const QRegularExpression row(QStringLiteral("^  ([a-z]+(?: [a-z]+)?)  +(\\S.*)$"));
        const QStringList lines = help.out.split(u'\n');
        const qsizetype from = lines.indexOf(QStringLiteral("Commands:"));
        EXPECT_GE(from, 0) << help.out.toStdString();
        // The list ends at the first empty line or at the end of the output.
        for (qsizetype i = from + 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
            const auto m = row.match(lines[i]);
            EXPECT_TRUE(m.hasMatch()) << lines[i].toStdString();
            names << m.captured(1);
            // Kept as a side effect, hence the mutable member: a test must call CommandNames()
            // before it reads summaries.
            summaries[m.captured(1)] = m.captured(2);
        }
        return names;
    }

    // Each test gets a fixture of its own, so both folders start empty and are removed when it
    // ends.
    QTemporaryDir env;     // ORNIVEL_PROFILE and the working folder
    QTemporaryDir profile; // the folder given with --profile
    mutable QHash<QString, QString> summaries;
};

TEST_F(CliConventions, EveryCommandsHelpHasTheOneShape) {
    const QStringList names = CommandNames();
    // Keeps the loop from passing with nothing, or next to nothing, to check.
    ASSERT_GE(names.size(), 12);
    const QString buildDir = QFileInfo(QStringLiteral(ORNIVEL_CLI_PATH)).absolutePath();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // "boards list" has to reach the program as two arguments.
        QStringList args = name.split(u' ');
        const CliRun after = Run(args + QStringList{QStringLiteral("--help")});
        ASSERT_EQ(after.code, 0) << after.err.toStdString();
        EXPECT_TRUE(after.err.isEmpty()) << after.err.toStdString();
        const QStringList lines = after.out.split(u'\n');
        ASSERT_GE(lines.size(), 4);
        // The space after the name stops a longer command name from matching.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Usage: ornivel-cli ") + name + u' '))
            << lines[0].toStdString();
        // The help's summary is the one of the overall list: lower case, no full stop.
        EXPECT_EQ(lines[1], summaries.value(name));
        EXPECT_TRUE(lines[1].front().isLower()) << lines[1].toStdString();
        EXPECT_FALSE(lines[1].endsWith(u'.'));
        // The newline in front ties each option to the start of a line, so a mention within a
        // sentence doesn't count.
        for (const char* global : {"\n  --profile <DIR>", "\n  --version", "\n  -h, --help"})
            EXPECT_TRUE(after.out.contains(QLatin1String(global))) << global;
        EXPECT_FALSE(after.out.contains(buildDir)) << "the help shows the program's folder";
        // Help asked for before the command, and with "help", is the same text.
        EXPECT_EQ(Run(QStringList{QStringLiteral("--help")} + args).out, after.out);
        EXPECT_EQ(Run(QStringList{QStringLiteral("help")} + args).out, after.out);
    }
}

TEST_F(CliConventions, ProfileGoesBeforeOrAfterTheCommand) {
    const QString dir = profile.path();
    // Three spellings of the option write to the same folder. The numbers 0, 1 and 2 in the list
    // below show that each run added to what the run before had stored.
    ASSERT_EQ(Run({"--profile", dir, "boards", "add", "--name", "Before"}).code, 0);
    ASSERT_EQ(Run({"boards", "add", "--name", "After", "--profile", dir}).code, 0);
    ASSERT_EQ(Run({"--profile=" + dir, "boards", "add", "--name", "Joined"}).code, 0);
    const CliRun before = Run({"--profile", dir, "boards", "list"});
    EXPECT_EQ(before.code, 0) << before.err.toStdString();
    const QStringList rows = before.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << before.out.toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0\tBefore\t")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("1\tAfter\t")));
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("2\tJoined\t")));
    EXPECT_EQ(Run({"boards", "list", "--profile", dir}).out, before.out);
    // Without --profile the environment's profile is used, and it is still empty.
    EXPECT_EQ(Run({"boards", "list"}).out, "");
    // The settings file appears where --profile points, and the listing without --profile has not
    // created one in the environment's folder.
    EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("ornivel.ini"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(env.path()).filePath(QStringLiteral("ornivel.ini"))));
}

TEST_F(CliConventions, VersionBeforeOrAfterTheCommand) {
    const QString expected = QStringLiteral("ornivel-cli " ORNIVEL_PROJECT_VERSION "\n");
    // The whole output is compared, so "boards list --version" must print the version line and no
    // list.
    for (const QStringList& args : {QStringList{"--version"}, QStringList{"--version", "send"},
                                    QStringList{"boards", "list", "--version"},
                                    QStringList{"--profile", profile.path(), "--version"}}) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.code, 0) << args.join(u' ').toStdString();
        EXPECT_EQ(run.out, expected) << args.join(u' ').toStdString();
    }
}

struct ErrorCase {
    QStringList args;
    const char* error; // the start of stderr
};

TEST_F(CliConventions, ErrorsNameTheCommandAndAreUsageErrors) {
    // Both ways of naming no command, no words at all and only a global option with its value, get
    // the usage text. A wrong word before the command is reported by the program alone, one after
    // it with the command's name.
    const ErrorCase cases[] = {
        {{}, "Usage: ornivel-cli"},
        {{"frobnicate"}, "ornivel-cli: unknown command 'frobnicate'"},
        {{"--json", "boards", "list"}, "ornivel-cli: unknown option '--json' before the command"},
        {{"--profile"}, "ornivel-cli: missing value after '--profile'"},
        {{"--profile", "/tmp"}, "Usage: ornivel-cli"},
        {{"boards", "frob"}, "ornivel-cli boards: unknown command 'boards frob'"},
        {{"boards", "list", "--bogus"}, "ornivel-cli boards list: unknown option 'bogus'"},
        {{"send", "--address"}, "ornivel-cli send: missing value after '--address'"},
        {{"frame", "--address", "11", "--text", "A"},
         "ornivel-cli frame: --address must be from 0 to 10, not '11'"},
        {{"emulate", "--height", "8", "--zoom", "x", "--text", "A"},
         "ornivel-cli emulate: --zoom 'x' is not a whole number"},
        {{"convert", "a", "--to", "html"}, "ornivel-cli convert: --to takes rtf, tagged or text"},
        {{"boards", "list", "--profile", "/a", "--profile", "/b"},
         "ornivel-cli boards list: --profile is given more than once"},
    };
    for (const ErrorCase& c : cases) {
        const CliRun run = Run(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(run.code, 2) << what;
        // Only the start is compared, which leaves room for more text on the same line.
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.error)))
            << what << ": " << run.err.toStdString();
        // An error is a single line, counted by its one newline. The usage text is longer and
        // exempt.
        if (!run.err.startsWith(QStringLiteral("Usage"))) {
            EXPECT_EQ(run.err.count(u'\n'), 1) << what << ": one line";
        }
    }
}

TEST_F(CliConventions, TheManualPageNamesEveryCommand) {
    QFile page(QStringLiteral(ORNIVEL_SOURCE_DIR "/packaging/man/ornivel-cli.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // The newlines on both sides make the name fill its .B line, so a longer name that starts the
    // same way doesn't stand in for it.
    for (const QString& name : CommandNames())
        EXPECT_TRUE(text.contains(QStringLiteral("\n.B ") + name + u'\n')) << name.toStdString();
}

} // namespace
