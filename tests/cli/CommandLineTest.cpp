// The option framework of ornivel-cli on its own: number checks, global options before the
// command, the help's shape and the parse errors.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "cli/CliCommand.h"

using namespace ornivel;

namespace {

struct NumberCase {
    const char* text;
    std::optional<int> value; // nullopt: a usage error
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of NumberCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '\'' << c.text << '\'';
}

class WholeNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumberTest, TakesDecimalDigitsWithAnOptionalMinusOnly) {
    const NumberCase& c = GetParam();
    // Asks whether a number is expected, not whether it is nonzero: the case "0" holds the value 0
    // and still belongs here.
    if (c.value) {
        EXPECT_EQ(WholeNumber(QStringLiteral("--width"), QString::fromUtf8(c.text)), *c.value);
        return;
    }
    try {
        WholeNumber(QStringLiteral("--width"), QString::fromUtf8(c.text));
        // Reached only when WholeNumber returned instead of throwing.
        FAIL() << "accepted '" << c.text << "'";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("--width '") + c.text + "' is not a whole number");
    }
}

// The limits of int are tried from both sides: 2147483647 is taken, and one more is an error, not
// a wrapped number. Leading zeros don't mean octal, so "007" is 7. Spaces, a plus sign,
// hexadecimal, exponents and digits outside ASCII are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumberTest,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"128", 128}, NumberCase{"-1", -1},
                      NumberCase{"007", 7}, NumberCase{"2147483647", INT_MAX},
                      NumberCase{"-2147483648", INT_MIN}, NumberCase{"2147483648", std::nullopt},
                      NumberCase{"", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"+5", std::nullopt}, NumberCase{" 5", std::nullopt},
                      NumberCase{"5 ", std::nullopt}, NumberCase{"0x10", std::nullopt},
                      NumberCase{"1e3", std::nullopt}, NumberCase{"12a", std::nullopt},
                      NumberCase{"١٢", std::nullopt}));

TEST(NumberChecks, RangeAndChoiceErrorsNameTheOptionTheLimitsAndTheText) {
    // Both limits belong to the range.
    EXPECT_EQ(NumberInRange(QStringLiteral("--address"), QStringLiteral("10"), 0, 10), 10);
    EXPECT_EQ(NumberInRange(QStringLiteral("--address"), QStringLiteral("0"), 0, 10), 0);
    // Turns the outcome into text that can be compared. "no error" equals none of the expected
    // messages, so a check that lets its value through fails the test. Exceptions other than
    // UsageError are not caught and fail it as well.
    const auto error = [](auto&& f) {
        try {
            f();
        } catch (const UsageError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(
        error([] { NumberInRange(QStringLiteral("--address"), QStringLiteral("11"), 0, 10); }),
        "--address must be from 0 to 10, not '11'");
    EXPECT_EQ(
        error([] { NumberInRange(QStringLiteral("--address"), QStringLiteral("-1"), 0, 10); }),
        "--address must be from 0 to 10, not '-1'");
    EXPECT_EQ(error([] {
                  OneOf(QStringLiteral("--height"), QStringLiteral("12"), {8, 16});
              }),
              "--height must be 8 or 16, not '12'");
    // "2" is a number and fails on the range, while "yes" fails earlier, as a number, and so gets
    // the other message.
    EXPECT_EQ(error([] { Flag(QStringLiteral("--visible"), QStringLiteral("2")); }),
              "--visible must be 0 or 1, not '2'");
    EXPECT_EQ(error([] { Flag(QStringLiteral("--visible"), QStringLiteral("yes")); }),
              "--visible 'yes' is not a whole number");
    EXPECT_TRUE(Flag(QStringLiteral("--visible"), QStringLiteral("1")));
    EXPECT_FALSE(Flag(QStringLiteral("--visible"), QStringLiteral("0")));
}

// One command line and how TakeGlobalOptions must divide it. Help and version end up as flags and
// not in moved, which keeps the profile option as it was typed.
struct GlobalCase {
    QStringList words;
    QStringList rest;  // what is left: the command and its own words
    QStringList moved; // the options handed on to the command
    bool help;
    bool version;
};

void PrintTo(const GlobalCase& c, std::ostream* os) {
    *os << c.words.join(u' ').toStdString();
}

class GlobalOptionsTest : public ::testing::TestWithParam<GlobalCase> {};

TEST_P(GlobalOptionsTest, AreTakenFromTheFrontUpToTheCommand) {
    const GlobalCase& c = GetParam();
    // TakeGlobalOptions removes what it takes from the list it is given, so it works on a copy of
    // the constant parameter.
    QStringList words = c.words;
    const GlobalOptions found = TakeGlobalOptions(words);
    EXPECT_EQ(words, c.rest);
    EXPECT_EQ(found.moved, c.moved);
    EXPECT_EQ(found.help, c.help);
    EXPECT_EQ(found.version, c.version);
}

// In the second case "--profile" and "/p" are taken, "boards" ends the search, and the later
// "--json" stays with the command. With "--profile=/p" name and value are one word and are moved
// as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalOptionsTest,
    ::testing::Values(
        GlobalCase{{"boards", "list"}, {"boards", "list"}, {}, false, false},
        GlobalCase{{"--profile", "/p", "boards", "list", "--json"},
                   {"boards", "list", "--json"},
                   {"--profile", "/p"},
                   false,
                   false},
        GlobalCase{{"--profile=/p", "-h", "send"}, {"send"}, {"--profile=/p"}, true, false},
        GlobalCase{{"--version"}, {}, {}, false, true},
        // Options after the command are the command's: left where they are.
        GlobalCase{{"send", "--profile", "/p"}, {"send", "--profile", "/p"}, {}, false, false},
        // A folder that looks like an option is still the folder.
        GlobalCase{
            {"--profile", "--help", "frame"}, {"frame"}, {"--profile", "--help"}, false, false}));

TEST(GlobalOptions, UnknownOptionOrMissingFolderIsAUsageError) {
    // Named lists, because the function changes its argument. The first has an option that isn't
    // global before the command, the second ends where the folder should follow.
    QStringList unknown{QStringLiteral("--json"), QStringLiteral("boards")};
    EXPECT_THROW(TakeGlobalOptions(unknown), UsageError);
    QStringList missing{QStringLiteral("--profile")};
    EXPECT_THROW(TakeGlobalOptions(missing), UsageError);
}

// A command with an option with a value, one with a short name and two arguments.
struct SampleCommand {
    SampleCommand();
    // The first text is the summary, printed right below the usage line. The second is the longer
    // description, set off by an empty line.
    CommandLine line{QStringLiteral("change fields of a board"),
                     QStringLiteral("Each field is written at once, in the order given.")};
};

SampleCommand::SampleCommand() {
    line.addOption({QStringLiteral("name"), QStringLiteral("Board name."), QStringLiteral("N")});
    line.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                    QStringLiteral("Write to FILE."),
                    QStringLiteral("FILE")});
    line.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Board number."));
    // The last text is the form shown in the usage line, where the dots tell that the argument can
    // be repeated. Without one, as for N above, the name itself is shown.
    line.addPositionalArgument(QStringLiteral("FIELD=VALUE"), QStringLiteral("Fields to set."),
                               QStringLiteral("FIELD=VALUE..."));
}

TEST(CommandHelp, HasTheOneShape) {
    const QStringList lines =
        SampleCommand().line.HelpText(QStringLiteral("ornivel-cli boards set")).split(u'\n');
    // Guards the indexing of the first lines below.
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], "Usage: ornivel-cli boards set [options] N FIELD=VALUE...");
    EXPECT_EQ(lines[1], "change fields of a board");
    EXPECT_EQ(lines[2], "");
    // Trimmed, so that only the text counts and not the spaces around it.
    EXPECT_EQ(lines[3].trimmed(), "Each field is written at once, in the order given.");
    const QString help = lines.join(u'\n');
    EXPECT_TRUE(help.contains(QStringLiteral("\nOptions:\n  --name <N>")));
    EXPECT_TRUE(help.contains(QStringLiteral("\n  -o, --output <FILE>")));
    // SampleCommand adds none of these three options: CommandLine brings them to every command.
    EXPECT_TRUE(help.contains(QStringLiteral("\n  --profile <DIR>")));
    EXPECT_TRUE(help.contains(QStringLiteral("\n  --version")));
    EXPECT_TRUE(help.contains(QStringLiteral("\n  -h, --help")));
    EXPECT_TRUE(help.contains(QStringLiteral("\nArguments:\n  N ")));
    // Holds for the whole help, so long descriptions have to be wrapped to fit a terminal of 80
    // columns.
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 79) << line.toStdString();
}

TEST(CommandParse, TakesOptionsAndArgumentsInAnyOrder) {
    SampleCommand sample;
    CommandLine& line = sample.line;
    // The first word stands for the program and is not parsed. "/p" is used up as the value of
    // --profile, and "Name=A" has no dashes, so it is an argument although --name is an option.
    ASSERT_TRUE(line.Parse({QStringLiteral("ornivel-cli boards set"), QStringLiteral("3"),
                            QStringLiteral("--profile"), QStringLiteral("/p"),
                            QStringLiteral("Name=A"), QStringLiteral("--name=x")}));
    EXPECT_EQ(line.positionalArguments(), QStringList({"3", "Name=A"}));
    EXPECT_EQ(line.ProfileDir(), "/p");
    EXPECT_EQ(line.value(QStringLiteral("name")), "x");
}

TEST(CommandParse, ErrorsAreUsageErrorsInLowerCase) {
    const auto error = [](const QStringList& words) {
        // A new command for each call, so that options from one parse can't count towards the
        // next, as they might in the check for a repeated --profile.
        SampleCommand sample;
        QStringList args{QStringLiteral("ornivel-cli boards set")};
        args << words;
        try {
            sample.line.Parse(args);
        } catch (const UsageError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // These messages carry no command name. On the real program's error output the same texts
    // follow "ornivel-cli boards list: " or the like.
    EXPECT_EQ(error({"--bogus"}), "unknown option 'bogus'");
    EXPECT_EQ(error({"--name"}), "missing value after '--name'");
    EXPECT_EQ(error({"--profile", "/a", "--profile", "/b"}), "--profile is given more than once");
}

TEST(CommandParse, NumberOrChecksOnlyAGivenOption) {
    CommandLine line(QStringLiteral("play"));
    line.addOption({QStringLiteral("zoom"), QStringLiteral("Size."), QStringLiteral("Z")});
    line.addOption({QStringLiteral("frames"), QStringLiteral("Count."), QStringLiteral("N")});
    ASSERT_TRUE(line.Parse({QStringLiteral("ornivel-cli play"), QStringLiteral("--zoom=9")}));
    // "frames" was not given, so the fallback 50 comes back.
    EXPECT_EQ(line.NumberOr(QStringLiteral("frames"), 50, 1, 100), 50);
    // "zoom" was given as 9, outside 1 to 8. That is an error and is neither cut to 8 nor replaced
    // by the fallback 4.
    EXPECT_THROW(line.NumberOr(QStringLiteral("zoom"), 4, 1, 8), UsageError);
}

} // namespace
