// retune-batch's command line: mistakes said in one line, help, --, --version
// and --project; and the parser called directly.
#include <algorithm>
#include <filesystem>

#include "batch/commands.h"
#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

// A command line that the program must refuse, run as a whole command; said is a piece of the
// message on standard error.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* said;
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Where said goes on past the option's full stop to "See", it also proves that no near name is
// offered: in "--frobnicate. See" there is no room for a "did you mean". The same holds for
// --lsit, which is near --list but not an option of links.
const UsageCase kUsageCases[] = {
    {"no_command", {}, "no command given"},
    {"unknown_command", {"bogus"}, "unknown command \"bogus\". See retune-batch --help."},
    // Near names: a letter swapped, one left out, one wrong; letter case ignored.
    {"command_with_letters_swapped", {"chnage"}, "unknown command \"chnage\"; did you mean \"change\"? See"},
    {"command_with_a_letter_left_out", {"jornals"}, "did you mean \"journals\"?"},
    {"command_in_capitals", {"UNDO"}, "did you mean \"undo\"?"},
    {"help_of_no_command", {"help", "bogus"}, "unknown command \"bogus\""},
    {"help_of_a_near_command", {"help", "dcotor"}, "did you mean \"doctor\"?"},
    {"option_near_one_of_the_command", {"change", "--dryrun"}, "takes no option --dryrun; did you mean --dry-run?"},
    {"option_near_none", {"change", "--frobnicate"}, "\"change\" takes no option --frobnicate. See"},
    // Another command's option is no near name of this one's.
    {"near_only_another_commands_option", {"links", "--lsit"}, "\"links\" takes no option --lsit. See"},
    {"no_to", {"change", "--from", "500 ms"}, "change needs --to"},
    {"unknown_cycle", {"change", "--from", "16", "--to", "2 s"}, "unknown cycle \"16\" for --from"},
    {"option_of_another_command", {"links", "--to", "2 s"}, "\"links\" takes no option --to"},
    {"undo_without_journal", {"undo"}, "undo needs one journal file"},
    {"journal_of_a_dry_run",
     {"change", "--from", "2", "--to", "4", "--dry-run", "--journal", "j.csv"},
     "takes no --journal"},
    // A forgotten value must not take the next option: a preview stays one.
    {"journal_without_its_name",
     {"change", "--from", "2", "--to", "4", "--journal", "--dry-run"},
     "--journal needs a value, and \"--dry-run\" is an option"},
    {"from_twice", {"change", "--from", "2", "--to", "4", "--from", "3"}, "--from is given twice"},
    {"project_twice", {"links", "--project", "a.mcp", "--project=b.mcp"}, "--project is given twice"},
    {"journal_and_none",
     {"change", "--from", "2", "--to", "4", "--journal", "j.csv", "--no-journal"},
     "--journal and --no-journal exclude each other"},
    {"undo_last_and_a_journal", {"undo", "--last", "j.csv"}, "undo takes a journal file or --last, not both"},
    {"undo_of_nothing", {"undo"}, "undo needs one journal file, or --last"},
};

class UsageTest : public BatchTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, SaysWhatIsWrongInOneLine)
{
    const UsageCase& c = GetParam();
    // With a project open, a refusal can only come from the words given, not from the lack of
    // something to work on.
    MakePlant();
    const Result result = Batch(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // One line break in all of standard error means one line was said, and that it was ended.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_TRUE(Calls().empty());  // nothing was started
}

INSTANTIATE_TEST_SUITE_P(Mistakes, UsageTest, testing::ValuesIn(kUsageCases), CaseName);

// Every command of the table has its help, both ways of asking, and is
// listed in the program's: a command added to the table is checked here too.
TEST_F(BatchTest, HelpForEachCommandOfTheTable)
{
    const Result all = Batch({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out.rfind("Usage: retune-batch COMMAND", 0), 0u) << all.out;
    // The program's own table drives the loop, so the expected help is not kept a second time
    // here.
    for (const Subcommand& command : Subcommands()) {
        SCOPED_TRACE(command.name);
        // The line break and two spaces in front, and the space behind, tie the match to the
        // command's own entry in the list; the name inside a sentence does not count.
        EXPECT_NE(all.out.find(std::string("\n  ") + command.name + " "), std::string::npos) << all.out;
        EXPECT_NE(all.out.find(command.summary), std::string::npos) << all.out;
        const Result asked = Batch({command.name, "--help"});
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.out.rfind(std::string("Usage: retune-batch ") + command.name, 0), 0u) << asked.out;
        // "help NAME" and "NAME --help" must print the same text, to the byte.
        EXPECT_EQ(Batch({"help", command.name}).out, asked.out);
    }
}

TEST_F(BatchTest, DoubleDashEndsTheOptionsAndVersionIsSaid)
{
    MakePlant();
    // The state before the change is what the undo has to bring back exactly.
    const std::string before = Dump();
    const std::string journal = Journal("-change.csv");  // a name that reads as an option
    // The journal is given with an equals sign because a value that begins with a dash is refused
    // as a separate word.
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal=" + journal});
    ASSERT_EQ(change.status, 0) << change.err;
    // After -- the journal's name is an operand, whatever it begins with. The equal dumps below
    // show that this journal was found and undone.
    const Result undo = Batch({"undo", "--", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);

    const Result version = Batch({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the beginning is fixed, so the rest of the version may change without touching the
    // test.
    EXPECT_EQ(version.out.rfind("retune-batch 0.", 0), 0u) << version.out;
}

TEST_F(BatchTest, SeveralOpenProjectsAreChosenAmongWithProject)
{
    const std::string other = MakePlant("Other");
    const std::string plant = MakePlant("Plant");
    // The order here is the order in which the refusal below must list the projects: Other first,
    // then Plant.
    SetVariable("ENGSIM_PROJECTS", other + kListSeparator + plant);
    const std::string before = Dump();

    // With two projects open and none chosen, even the reading command links must stop with status
    // 2 instead of picking one.
    const Result unchosen = Batch({"links"});
    EXPECT_EQ(unchosen.status, 2);
    EXPECT_NE(
        unchosen.err.find("Several projects are open in the engineering system; choose one with --project FILE:\n  " +
                          other + "\n  " + plant + "\n"),
        std::string::npos)
        << unchosen.err;

    // The same file, written another way.
    const std::string another = (fs::path(plant).parent_path() / "." / "Plant.mcp").string();
    const Result chosen = Batch({"change", "--from", "500 ms", "--to", "2 s", "--project", another});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err.rfind("Project: " + plant, 0), 0u) << chosen.err;
    // The dump has to differ, or the change would have been accepted without reaching a project.
    EXPECT_NE(Dump(), before);

    // A project that is not among the open ones is refused, not opened.
    const Result notOpen = Batch({"links", "--project", Journal("Closed.mcp")});
    EXPECT_EQ(notOpen.status, 2);
    EXPECT_NE(notOpen.err.find("is not open in the engineering system"), std::string::npos) << notOpen.err;
}

namespace {

// Words handed straight to ParseOptions, without running the program; the answer is the problem it
// reports.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> words;
    const char* problem;  // a piece of what is said; "" for none
};

void PrintTo(const CommandLineCase& c, std::ostream* out)
{
    *out << c.name;
}

// An empty problem means the words must be accepted. In value_with_equals_may_begin_with_a_dash
// that also shows how the value is read: were --dry-run taken as the switch, the line would be
// refused, since a dry run takes no --journal.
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
    {"reason_of_an_undo", {"undo", "--last", "--reason", "as agreed, \"MOC 17\";\r\nsee the log"}, ""},
    {"reason_with_a_nul",
     {"change", "--from", "2", "--to", "4", "--reason", std::string("a\0b", 3)},
     "--reason cannot hold a NUL byte"},
    {"reason_empty", {"apply", "a.csv", "--reason="}, "--reason needs a text"},
    {"reason_of_a_dry_run", {"change", "--from", "2", "--to", "4", "--dry-run", "--reason", "x"}, "takes no --reason"},
    {"reason_without_a_journal", {"apply", "a.csv", "--no-journal", "--reason", "x"}, "keeps no journal"},
    {"reason_only_for_changes", {"links", "--reason", "x"}, "\"links\" takes no option --reason"},
    {"history_as_csv", {"journals", "--all", "--csv"}, ""},
    {"history_as_csv_and_page", {"journals", "--csv", "--html", "h.html"}, "--csv and --html exclude each other"},
};

// Stands on GoogleTest's plain base instead of BatchTest, as parsing alone needs no plant and no
// folder.
class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, TakesOrRefusesAsItShould)
{
    const CommandLineCase& c = GetParam();
    // A fresh Options for each case: ParseOptions fills it in, and values left from another line
    // could hide a mistake.
    Options options;
    const std::string problem = ParseOptions(c.words, &options);
    // An empty piece would be found in any message, so the accepted cases need this comparison
    // with "" of their own.
    if (*c.problem == '\0')
        EXPECT_EQ(problem, "");
    else
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Words, CommandLineTest, testing::ValuesIn(kCommandLines), CaseName);

// One line that mixes the forms: a value behind an equals sign that begins with dashes, a switch,
// a value as a word of its own, and an operand behind --. Each must land in its own field, and
// dryRun, which was not given, stays false.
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

// The reason has a line of its own in the journal: the command recorded is
// the rest, on one line.
TEST(CommandLine, TheReasonIsKeptWholeAndOutOfTheCommandRecorded)
{
    // A comma, quotes, a semicolon and all three kinds of line end: CR LF, LF and a lone CR. The
    // reason must come back with none of them altered.
    const std::string reason = "MOC-17, \"fast\"; pumps\r\nsecond\nthird\r";
    Options options;
    // The second --reason uses the equals form, so the two ways of writing an option count as the
    // same one.
    ASSERT_EQ(ParseOptions({"change", "--reason", reason, "--from", "2", "--to", "4", "--reason=again"}, &options),
              "--reason is given twice; it takes one value");
    Options once;
    ASSERT_EQ(ParseOptions({"change", "--from", "2", "--reason", reason, "--to", "4"}, &once), "");
    EXPECT_EQ(once.reason, reason);
    // Both the option and its value are gone, and the words around them close up in their order.
    EXPECT_EQ(once.commandLine, "change --from 2 --to 4");
    Options equals;
    // The first --reason is the option, with a value that holds a space. The second stands behind
    // -- and is the journal's name, so it stays in the recorded command together with the --.
    ASSERT_EQ(ParseOptions({"undo", "--reason=x y", "--", "--reason"}, &equals), "");
    EXPECT_EQ(equals.reason, "x y");
    EXPECT_EQ(equals.undoJournal, "--reason");
    EXPECT_EQ(equals.commandLine, "undo -- --reason");
}

TEST(CommandLine, HelpListsEveryOptionOfTheTable)
{
    // Each option a command takes, as the parser knows it, is in its help.
    for (const char* command : {"links", "change", "undo"}) {
        const std::string usage = Usage(command);
        // The list mixes options that these commands take with ones that some of them refuse,
        // because the comparison below works both ways: listed in the help exactly when the parser
        // takes it.
        for (const char* option : {"--picture", "--object", "--property", "--cycle", "--all-links", "--from", "--to",
                                   "--dry-run", "--list", "--journal", "--project", "--other-project", "--help"}) {
            Options options;
            // The option is given alone, so a missing value or operand is often reported too. Such
            // problems still show that the option is known; only "takes no option" counts as
            // refused.
            const std::string problem = ParseOptions({command, option}, &options);
            const bool taken = problem.find("takes no option") == std::string::npos;
            // The two spaces in front and the space or line end behind keep a longer option, or a
            // mention in running text, from counting as the entry.
            EXPECT_EQ(usage.find(std::string("  ") + option + " ") != std::string::npos ||
                          usage.find(std::string("  ") + option + "\n") != std::string::npos,
                      taken)
                << command << " " << option << ": " << problem;
        }
    }
}

TEST(CommandLine, EveryCycleTextPrintedIsTakenBack)
{
    // Three ways to write a cycle must lead back to its code: the text the program prints, the
    // text of the list, and the code as a number. Walking kUpdateCycles brings a new entry under
    // the check by itself.
    for (const UpdateCycleEntry& entry : kUpdateCycles) {
        EXPECT_EQ(ParseCycle(CycleText(entry.code)), entry.code) << CycleText(entry.code);
        EXPECT_EQ(ParseCycle(entry.listText), entry.code) << entry.listText;
        EXPECT_EQ(ParseCycle(std::to_string(entry.code)), entry.code);
    }
    // A number is taken only if it is a code of the table; others, negative ones included, give no
    // cycle instead of a nearby one.
    EXPECT_EQ(ParseCycle("16"), std::nullopt);
    EXPECT_EQ(ParseCycle("-5"), std::nullopt);
}

}  // namespace
