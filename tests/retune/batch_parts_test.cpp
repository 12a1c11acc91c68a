// retune-batch's parts called directly: the command line.
#include <gtest/gtest.h>

#include "batch/commands.h"
#include "tests/retune/fixture.h"

namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> words;
    const char* problem;  // a piece of what is said; "" for none
};

void PrintTo(const CommandLineCase& c, std::ostream* out)
{
    *out << c.name;
}

const CommandLineCase kCommandLines[] = {
    {"journal_value_is_an_option",
     {"change", "--from", "2", "--to", "4", "--journal", "--dry-run"},
     "--journal needs a value, and \"--dry-run\" is an option; a value that begins with - is written "
     "--journal=--dry-run"},
    {"value_with_equals_may_begin_with_a_dash", {"change", "--from", "2", "--to", "4", "--journal=--dry-run"}, ""},
    {"object_value_is_an_option", {"links", "--object", "--all-links"}, "--object needs a value"},
    {"a_single_dash_is_a_value", {"links", "--object", "-"}, ""},
    {"from_twice", {"change", "--from", "2", "--from", "3", "--to", "4"}, "--from is given twice"},
    {"journal_twice", {"undo", "j.csv", "--journal", "a", "--journal=b"}, "--journal is given twice"},
    {"picture_repeated", {"links", "--picture", "A*", "--picture", "B*"}, ""},
    {"double_dash_ends_options", {"undo", "--", "--odd.csv"}, ""},
    {"double_dash_then_two_operands", {"undo", "--", "a.csv", "b.csv"}, "undo needs one journal file"},
    {"option_after_double_dash_is_an_operand", {"links", "--", "--all-links"}, "unexpected argument \"--all-links\""},
    {"unknown_option", {"links", "--cycles", "2"}, "\"links\" takes no option --cycles"},
    {"switch_with_a_value", {"links", "--all-links=yes"}, "--all-links takes no value"},
    {"version", {"--version"}, ""},
    {"version_with_more", {"--version", "links"}, "--version takes nothing more"},
    {"project", {"links", "--project", "C:/Plant/Plant.mcp"}, ""},
    {"other_project_only_for_undo", {"change", "--from", "2", "--to", "4", "--other-project"}, "takes no option"},
    {"cycle_text_of_the_csv", {"links", "--cycle", "When changed"}, ""},
    {"summary_as_csv_of_some_pictures", {"summary", "--csv", "--picture", "B*"}, ""},
    {"csv_only_for_summary", {"links", "--csv"}, "\"links\" takes no option --csv"},
    {"summary_takes_no_object", {"summary", "--object", "Pump"}, "\"summary\" takes no option --object"},
    {"apply_needs_its_file", {"apply", "--dry-run"}, "apply needs one file of links with their new cycles"},
    {"apply_with_two_files", {"apply", "a.csv", "b.csv"}, "apply needs one file"},
    {"apply_into_its_own_file", {"apply", "a.csv", "--journal", "a.csv"}, "cannot also be its journal"},
    {"apply_dry_run_takes_no_journal", {"apply", "a.csv", "--dry-run", "--journal", "j.csv"}, "takes no --journal"},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, TakesOrRefusesAsItShould)
{
    const CommandLineCase& c = GetParam();
    Options options;
    const std::string problem = ParseOptions(c.words, &options);
    if (*c.problem == '\0')
        EXPECT_EQ(problem, "");
    else
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Words, CommandLineTest, testing::ValuesIn(kCommandLines), CaseName);

TEST(CommandLine, ValuesLandWhereTheySay)
{
    Options options;
    ASSERT_EQ(
        ParseOptions({"undo", "--journal=--j", "--other-project", "--project", "P.mcp", "--", "-x.csv"}, &options), "");
    EXPECT_EQ(options.journal, "--j");
    EXPECT_EQ(options.undoJournal, "-x.csv");
    EXPECT_EQ(options.project, "P.mcp");
    EXPECT_TRUE(options.otherProject);
    EXPECT_FALSE(options.dryRun);
}

TEST(CommandLine, HelpListsEveryOptionOfTheTable)
{
    // Each option a command takes, as the parser knows it, is in its help.
    for (const char* command : {"links", "change", "undo"}) {
        const std::string usage = Usage(command);
        for (const char* option : {"--picture", "--object", "--property", "--cycle", "--all-links", "--from", "--to",
                                   "--dry-run", "--list", "--journal", "--project", "--other-project", "--help"}) {
            Options options;
            const std::string problem = ParseOptions({command, option}, &options);
            const bool taken = problem.find("takes no option") == std::string::npos;
            EXPECT_EQ(usage.find(std::string("  ") + option + " ") != std::string::npos ||
                          usage.find(std::string("  ") + option + "\n") != std::string::npos,
                      taken)
                << command << " " << option << ": " << problem;
        }
    }
}

TEST(CommandLine, EveryCycleTextPrintedIsTakenBack)
{
    for (const UpdateCycleEntry& entry : kUpdateCycles) {
        EXPECT_EQ(ParseCycle(CycleText(entry.code)), entry.code) << CycleText(entry.code);
        EXPECT_EQ(ParseCycle(entry.listText), entry.code) << entry.listText;
        EXPECT_EQ(ParseCycle(std::to_string(entry.code)), entry.code);
    }
    EXPECT_EQ(ParseCycle("16"), std::nullopt);
    EXPECT_EQ(ParseCycle("-5"), std::nullopt);
}

}  // namespace
