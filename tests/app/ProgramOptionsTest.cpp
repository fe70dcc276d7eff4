// The window program's command line: what it reads, what it refuses, and its version text.

#include "app/ProgramOptions.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// Feeds command lines to ParseProgramOptions and compares the parsed options, or the mere fact of
// a refusal, with a table row. The row's words get the program's name put in front, as a real
// command line has it. A refused row is checked for its error alone, so the other expected values
// in such a row count for nothing. A separate test pins the version text and the beginning of the
// usage text.
struct OptionsCase {
    const char* name;
    QStringList args; // after the program's name
    // Passed on as the parser's second argument. When true, a word with a single dash is left out
    // without an error: "-style x" leaves just "x" in rest. When false such a word is refused, as
    // "-profile" is. A misspelt double-dash option is refused even when this is true.
    bool toolkitPending;
    QString profile;
    bool demo;
    bool version;
    QStringList rest;
    bool refused;
};

class ProgramOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ProgramOptionsTest, ReadsOrRefusesTheCommandLine) {
    const OptionsCase& c = GetParam();
    const ProgramOptions o =
        ParseProgramOptions(QStringList{QStringLiteral("ornivel")} + c.args, c.toolkitPending);
    // A non-empty error is the only sign of a refusal. The text is printed on a mismatch, so an
    // unexpected refusal tells its reason.
    EXPECT_EQ(!o.error.isEmpty(), c.refused) << qPrintable(o.error);
    if (c.refused)
        return;
    // Rows without a folder expect a null string, which QString compares equal to an empty one.
    EXPECT_EQ(o.profileDir, c.profile);
    EXPECT_EQ(o.demo, c.demo);
    EXPECT_EQ(o.version, c.version);
    // The "--" itself must not be left here: "autosend -- -m.rtf" gives "autosend" and "-m.rtf",
    // the latter kept as a plain word in spite of its dash.
    EXPECT_EQ(o.rest, c.rest);
}

// The lambda at the end makes a row's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramOptionsTest,
    ::testing::Values(
        OptionsCase{"None", {}, false, {}, false, false, {}, false},
        OptionsCase{"ProfileSpaced", {"--profile", "/p"}, false, "/p", false, false, {}, false},
        OptionsCase{"ProfileJoined", {"--profile=/p q"}, false, "/p q", false, false, {}, false},
        OptionsCase{"ProfileWithoutFolder", {"--profile"}, false, {}, false, false, {}, true},
        OptionsCase{"ProfileEmptyJoined", {"--profile="}, false, {}, false, false, {}, true},
        OptionsCase{"Autosend",
                    {"--demo", "autosend", "/m.rtf"},
                    false,
                    {},
                    true,
                    false,
                    {"autosend", "/m.rtf"},
                    false},
        OptionsCase{
            "OtherWordsStayForTheWindow", {"x", "y"}, false, {}, false, false, {"x", "y"}, false},
        OptionsCase{"FileAfterDoubleDash",
                    {"autosend", "--", "-m.rtf"},
                    false,
                    {},
                    false,
                    false,
                    {"autosend", "-m.rtf"},
                    false},
        OptionsCase{"Version", {"--version"}, false, {}, false, true, {}, false},
        OptionsCase{"Misspelt", {"--profil", "/p"}, false, {}, false, false, {}, true},
        OptionsCase{"MisspeltBeforeTheToolkit", {"--demoo"}, true, {}, false, false, {}, true},
        OptionsCase{
            "SingleDashLeftToTheToolkit", {"-style", "x"}, true, {}, false, false, {"x"}, false},
        OptionsCase{
            "SingleDashTheToolkitDidNotTake", {"-profile"}, false, {}, false, false, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramOptions, VersionNamesTheProgramAndItsNumber) {
    // Compared whole, so a new version number has to be changed here and in the "--version" row of
    // the SettleCommandLine test.
    EXPECT_EQ(VersionText(), QStringLiteral("ornivel 1.108"));
    EXPECT_TRUE(UsageText().startsWith(QStringLiteral("usage: ornivel")));
}

} // namespace
