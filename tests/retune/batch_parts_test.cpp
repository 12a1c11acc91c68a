// retune-batch's parts called directly: the command line, the CSV reader and
// the journal reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "journal/csv.h"
#include "journal/journal.h"
#include "batch/commands.h"
#include "tests/retune/fixture.h"

namespace fs = std::filesystem;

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

// A file of the test's own, removed at the end.
class TextFile {
public:
    explicit TextFile(const std::string& text)
        : m_path(fs::temp_directory_path() /
                 ("retune_parts_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".csv"))
    {
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TextFile() { fs::remove(m_path); }
    std::string Name() const { return m_path.string(); }

private:
    fs::path m_path;
};

struct CsvCase {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> records;
    bool lastComplete;
};

void PrintTo(const CsvCase& c, std::ostream* out)
{
    *out << c.name;
}

const CsvCase kCsvCases[] = {
    {"crlf_and_lf", "a,b\r\nc,d\n", {{"a", "b"}, {"c", "d"}}, true},
    {"quoted", "\"a,\"\"b\"\"\r\nc\",d\r\n", {{"a,\"b\"\r\nc", "d"}}, true},
    {"last_without_line_end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, false},
    {"last_with_only_cr", "a,b\r\nc,d\r", {{"a", "b"}, {"c", "d"}}, false},
    {"cut_in_a_quoted_field", "a,b\r\nc,\"d", {{"a", "b"}}, false},
    {"empty_fields", ",,\r\n", {{"", "", ""}}, true},
    {"zeros_to_the_end", "a,b\r\nc,d\r\n" + std::string(300, '\0'), {{"a", "b"}, {"c", "d"}}, true},
    {"cut_short_before_zeros", "a,b\r\nc,d" + std::string(300, '\0'), {{"a", "b"}, {"c", "d"}}, false},
    {"a_zero_within", std::string("a,\0b\r\n", 6), {{"a", std::string("\0b", 2)}}, true},
};

class CsvReaderTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderTest, ReadsTheRecords)
{
    const CsvCase& c = GetParam();
    const TextFile file(c.text);
    FILE* in = std::fopen(file.Name().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    CsvReader reader(in);
    std::vector<std::vector<std::string>> records;
    bool lastComplete = true;
    for (std::vector<std::string> fields; reader.Next(&fields);) {
        records.push_back(fields);
        lastComplete = reader.LastComplete();
    }
    if (!reader.LastComplete()) lastComplete = false;
    std::fclose(in);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lastComplete, c.lastComplete);
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvReaderTest, testing::ValuesIn(kCsvCases), CaseName);

// What a journal of the project `project` with these records reads as.
struct JournalCase {
    const char* name;
    std::string before;   // before the header, or in place of it when it begins with "retune-batch"
    std::string records;  // after the column names
    long taken;           // records read
    const char* problem;  // a piece of what is said; "" for none
    bool endedShort;
};

void PrintTo(const JournalCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kRecord = "B.PDL,Pump,Speed,1,B/Pump.Speed,2,4\r\n";

const JournalCase kJournalCases[] = {
    {"plain", "", kRecord + kRecord, 2, "", false},
    {"byte_order_mark", "\xEF\xBB\xBF", kRecord, 1, "", false},
    {"blank_lines", "", "\r\n" + kRecord + "\n\r\n" + kRecord + "\r\n", 2, "", false},
    {"last_without_line_end", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", 2, "", false},
    {"last_cut_in_its_new_cycle", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,2,23", 1, "", true},
    {"last_cut_short", "", kRecord + "B.PDL,Fan,Spe", 1, "", true},
    // A run that ended before closing its journal leaves zeros past its records.
    {"zeros_past_the_last_record", "", kRecord + kRecord + std::string(4096, '\0'), 2, "", false},
    {"cut_short_before_zeros", "", kRecord + "B.PDL,Fan,Spe" + std::string(4096, '\0'), 1, "", true},
    {"empty_names", "", ",,,1,,2,4\r\n", 1, "", false},
    {"cycle_99", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,99,4\r\n" + kRecord, 1,
     "line 7: it is damaged: a cycle is no code", false},
    {"cycle_minus_5", "", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,-5\r\n", 0, "line 6: it is damaged: a cycle is no code",
     false},
    {"cycle_of_the_last_line_refused_too", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,99,4", 1,
     "line 7: it is damaged: a cycle is no code", false},
};

class JournalReaderTest : public testing::TestWithParam<JournalCase> {};

TEST_P(JournalReaderTest, TakesWhatItShould)
{
    const JournalCase& c = GetParam();
    const std::string project = (fs::temp_directory_path() / "Plant.mcp").string();
    const TextFile file(c.before + "retune-batch journal,1\r\nproject," + project +
                        "\r\ncommand,retune-batch change\r\ntime,2026-12-17T00:00:00Z\r\n"
                        "picture,object,property,link type,tag name,old cycle,new cycle\r\n" +
                        c.records);
    JournalReader reader;
    // The code page line is written on Windows only; its absence is taken.
    ASSERT_EQ(reader.Open(file.Name(), project), "");
    long taken = 0;
    for (JournalEntry entry; reader.Next(&entry);) ++taken;
    EXPECT_EQ(taken, c.taken);
    if (*c.problem == '\0')
        EXPECT_EQ(reader.Problem(), "");
    else
        EXPECT_NE(reader.Problem().find(c.problem), std::string::npos) << reader.Problem();
    EXPECT_EQ(reader.EndedShort(), c.endedShort);
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalReaderTest, testing::ValuesIn(kJournalCases), CaseName);

TEST(JournalReader, KnowsTheProjectReachedAnotherWay)
{
    const fs::path folder = fs::temp_directory_path() / "retune_parts_project";
    fs::create_directories(folder);
    const fs::path project = folder / "Plant.mcp";
    std::ofstream(project) << "project";
    const fs::path other = folder / "Other.mcp";
    std::ofstream(other) << "project";
    std::vector<std::string> names = {(folder / "." / "Plant.mcp").string(),
                                      (folder / ".." / folder.filename() / "Plant.mcp").string()};
#ifdef _WIN32
    names.push_back((folder / "PLANT.MCP").string());  // letter case is no part of a name there
#else
    fs::create_symlink(project, folder / "Link.mcp");
    names.push_back((folder / "Link.mcp").string());
#endif
    for (const std::string& named : names) {
        const TextFile file("retune-batch journal,1\r\nproject," + named +
                            "\r\npicture,object,property,link type,tag name,old cycle,new cycle\r\n" + kRecord);
        JournalReader same;
        EXPECT_EQ(same.Open(file.Name(), project.string()), "") << named;
        JournalReader another;
        EXPECT_NE(another.Open(file.Name(), other.string()).find("another project"), std::string::npos) << named;
        JournalReader copy;
        EXPECT_EQ(copy.Open(file.Name(), other.string(), true), "") << named;
    }
    fs::remove_all(folder);
}

}  // namespace
