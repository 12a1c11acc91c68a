// retune-batch's parts called directly: the CSV reader and the journal
// reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "journal/csv.h"
#include "journal/journal.h"
#include "tests/retune/fixture.h"

namespace fs = std::filesystem;

namespace {

// A file of the test's own, removed at the end.
class TextFile {
public:
    // The address of the object goes into the name, so two that live at the same time in one
    // process do not share a file.
    explicit TextFile(const std::string& text)
        : m_path(fs::temp_directory_path() /
                 ("retune_parts_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".csv"))
    {
        // Binary mode keeps the line ends as the case gives them. The stream is a temporary that
        // closes at the end of this statement, so the text is on file before a reader opens it.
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
    // False when the text stops before the last record's line end, whether or not that record is
    // given.
    bool lastComplete;
};

void PrintTo(const CsvCase& c, std::ostream* out)
{
    *out << c.name;
}

// The cut cases differ in what is given. "c,d" without a line end still comes out as a record,
// marked incomplete; a field whose closing quote is missing is not given at all. Zeros up to the
// end of the file count as nothing, but a zero with text after it stays in its field, which is why
// that string has its length, 6, written out.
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
        // Each round overwrites the last, so the value kept is that of the last record given.
        lastComplete = reader.LastComplete();
    }
    // Needed for a record that is dropped: in cut_in_a_quoted_field the loop ends with true from
    // "a,b", and only this look after the final Next shows that more had begun.
    if (!reader.LastComplete()) lastComplete = false;
    // The test opened the file and closes it, after its last question to the reader and before
    // TextFile removes it.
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

// For a last line without its line end, the place of the bad cycle matters. New cycle 23 may be
// what a cut left of the line, so the journal only ended short; old cycle 99 is closed by a comma
// and cannot come from a cut, so it is damage. A last line whose seven fields all hold good values
// is taken here, which makes 2.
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
    // The same text goes into the header and to Open, which without a third argument refuses a
    // journal of another project.
    const std::string project = (fs::temp_directory_path() / "Plant.mcp").string();
    const TextFile file(c.before + "retune-batch journal,1\r\nproject," + project +
                        "\r\ncommand,retune-batch change\r\ntime,2026-12-17T00:00:00Z\r\n"
                        "picture,object,property,link type,tag name,old cycle,new cycle\r\n" +
                        c.records);
    // Declared after the file, so it is destroyed before the file is removed.
    JournalReader reader;
    // The code page line is written on Windows only; its absence is taken.
    ASSERT_EQ(reader.Open(file.Name(), project), "");
    long taken = 0;
    for (JournalEntry entry; reader.Next(&entry);) ++taken;
    EXPECT_EQ(taken, c.taken);
    // The empty case is compared outright, since a search for "" succeeds in whatever text there
    // is.
    if (*c.problem == '\0')
        EXPECT_EQ(reader.Problem(), "");
    else
        EXPECT_NE(reader.Problem().find(c.problem), std::string::npos) << reader.Problem();
    // Stays false for damage: the two ways of stopping are told apart here and by Problem.
    EXPECT_EQ(reader.EndedShort(), c.endedShort);
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalReaderTest, testing::ValuesIn(kJournalCases), CaseName);

TEST(JournalReader, KnowsTheProjectReachedAnotherWay)
{
    // The name is fixed, so the folder must be gone before the next run: create_symlink throws if
    // Link.mcp already exists.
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
        // A new journal for each spelling of the project, removed at the end of the round.
        const TextFile file("retune-batch journal,1\r\nproject," + named +
                            "\r\npicture,object,property,link type,tag name,old cycle,new cycle\r\n" + kRecord);
        JournalReader same;
        EXPECT_EQ(same.Open(file.Name(), project.string()), "") << named;
        JournalReader another;
        EXPECT_NE(another.Open(file.Name(), other.string()).find("another project"), std::string::npos) << named;
        // The same journal and project as the refused call above; only the added true makes Open
        // take it.
        JournalReader copy;
        EXPECT_EQ(copy.Open(file.Name(), other.string(), true), "") << named;
    }
    // Reached even after a failed check, because the loop uses EXPECT and not ASSERT, which would
    // return early.
    fs::remove_all(folder);
}

}  // namespace
