// retune-batch undo: a journal puts the project back, leaves what changed
// since and says so, refuses a journal it cannot trust and takes one as
// editors and spreadsheets leave it.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

// Follows a change through its journal, back by undo, and forward again by the undo's own journal.
// Whole dumps are compared, so a link that should have stayed alone would show as well.
TEST_F(BatchTest, UndoReturnsTheProjectToItsStateBeforeTheChange)
{
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    const std::string changed = Dump();
    const std::string text = ReadFile(journal);
    // rfind from position 0 tests the beginning only. The comparison ends at "command," because
    // what follows depends on the arguments of the run.
    EXPECT_EQ(
        text.rfind("retune-batch journal,2\r\nproject," + m_projectFile + "\r\nprogram,retune-batch\r\ncommand,", 0),
        0u)
        << text;
    // Only the century can be foretold of the time.
    EXPECT_NE(text.find("\r\ntime,20"), std::string::npos) << text;
    // A record holds picture, object, property, link type, tag, old cycle and new cycle: 500 ms is
    // code 2 and 2 s is code 4.
    EXPECT_NE(text.find("B.PDL,Pump,Speed,1,B/Pump.Speed,2,4\r\n"), std::string::npos) << text;
    // The closing line repeats the number of records, 8, which is also what the undo reports.
    EXPECT_TRUE(text.ends_with("\r\nend,8,ended\r\n")) << text;

    // The undo can be undone in its turn.
    const std::string undoJournal = Journal("undo.csv");
    // This journal records the way back, so undoing it must lead to the changed state and not to
    // the first one.
    const Result undo = Batch({"undo", journal, "--journal", undoJournal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "In all: 8 links put back, 0 links already back, 0 links changed since the journal and left "
                        "as they are.\n");
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Batch({"undo", undoJournal}).status, 0);
    EXPECT_EQ(Dump(), changed);
}

// The second change writes no journal. The first journal says that B/Fan.Speed was left at 2 s,
// undo finds 1 s, and so keeps its hands off that link and puts back the other 7 of 8.
TEST_F(BatchTest, UndoLeavesALinkChangedSinceAndSaysSo)
{
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 s", "--picture", "B.PDL", "--object", "Fan"}).status, 0);

    const Result undo = Batch({"undo", journal});
    // Status 1, not 0: the undo ran, but something was left as it is.
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("picture \"B.PDL\", object \"Fan\", property \"Speed\": now Indirect tag, 1 s"),
              std::string::npos)
        << undo.err;
    EXPECT_NE(undo.out.find("7 links put back, 0 links already back, 1 link changed since"), std::string::npos)
        << undo.out;
    // The state before the change except for the one link, which keeps code 3 (1 s) where it had
    // code 2.
    const std::string expected = std::regex_replace(before, std::regex(R"(type 2 cycle 2 tag "B/Fan.Speed")"),
                                                    R"(type 2 cycle 3 tag "B/Fan.Speed")");
    // Makes sure the replacement found its line; otherwise the dump would be compared with the
    // plain old state.
    EXPECT_NE(expected, before);
    EXPECT_EQ(Dump(), expected);
}

// The change touches A.PDL only, so the link in the torn record still has its old cycle. Passing
// the record over therefore gives back the full state before, with status 0 and a message.
TEST_F(BatchTest, ALastLineCutShortIsAChangeNeverMade)
{
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--picture", "A.PDL", "--journal", journal}).status,
              0);
    // Stops in the middle of the tag and has no line end. The temporary stream closes at the end
    // of the statement, so undo reads the file with the piece in it.
    std::ofstream(journal, std::ios::app | std::ios::binary) << "B.PDL,Pump,Speed,1,B/Pump.Spe";
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.err.find("is torn (cut short or never written whole): passed over; every whole record before it is "
                            "undone."),
              std::string::npos)
        << undo.err;
    EXPECT_EQ(Dump(), before);
}

// A journal that cannot be trusted is refused whole: nothing is written.
struct RefusedCase {
    const char* name;
    // Plain text, not a pattern: only its first occurrence is replaced.
    const char* from;  // a piece of the journal, replaced by `to`
    const char* to;
    const char* said;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

const RefusedCase kRefusedCases[] = {
    {"damaged_record", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,2,B/Fan.Speed,2",
     "line 14: it is damaged"},
    {"no_number", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,two,B/Fan.Speed,2,4", "line 14: it is damaged"},
    {"another_project", "/Plant.mcp\r\n", "/Other.mcp\r\n", "line 2: it is the journal of another project"},
    {"not_a_journal", "retune-batch journal,2", "picture,object", "line 1: this is not a journal"},
    {"cycle_99", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,99",
     "line 14: it is damaged: a cycle is no code"},
    {"cycle_minus_5", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", "B.PDL,Fan,Speed,2,B/Fan.Speed,-5,4",
     "line 14: it is damaged: a cycle is no code"},
};

class RefusedJournalTest : public BatchTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedJournalTest, NamesTheLineAndWritesNothing)
{
    const RefusedCase& c = GetParam();
    MakePlant();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    std::string text = ReadFile(journal);
    // One more line in the header on both systems: the code page line comes on
    // Windows only, and a line of a name unknown to undo is passed over.
    if (TextCodePage() == 0) text = std::regex_replace(text, std::regex("time,"), "note,x\r\ntime,");
    const std::size_t at = text.find(c.from);
    // Without this a journal that lacks the piece would go to undo unedited, or the replacement
    // would throw.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::strlen(c.from), c.to);
    // Binary, so that the \r\n already in the text is written as it is on both systems.
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    const std::string changed = Dump();
    // The change above set links too; its calls must be out of the trace before the check that
    // undo set none.
    ClearTrace();

    const Result undo = Batch({"undo", journal});
    // Status 2 sets a refused journal apart from an undo that left links alone, which gives 1.
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find(c.said), std::string::npos) << undo.err;
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_EQ(Dump(), changed);
}

INSTANTIATE_TEST_SUITE_P(Journals, RefusedJournalTest, testing::ValuesIn(kRefusedCases), CaseName);

// What undo takes: a journal as editors and spreadsheets leave it, and the
// same project reached another way.
struct TakenJournalCase {
    const char* name;
    // A regular expression here, and `to` may use its groups, unlike the plain text of
    // RefusedCase.
    const char* from;  // a piece of the journal, replaced by `to`
    const char* to;
    std::vector<std::string> arguments;
};

void PrintTo(const TakenJournalCase& c, std::ostream* out)
{
    *out << c.name;
}

// The copied project needs --other-project, since its header names another file; "/./Plant.mcp" is
// the same file spelt otherwise and needs nothing. The last case turns "journal,2" into
// "journal,1" and drops the program line, while $1 keeps the project line between them.
const TakenJournalCase kTakenJournalCases[] = {
    {"last_line_without_its_end", ",ended\r\n$", ",ended", {}},
    {"byte_order_mark", "^retune-batch", "\xEF\xBB\xBFretune-batch", {}},
    {"blank_lines", "new cycle\r\n", "new cycle\r\n\r\n\r\n", {}},
    {"project_by_another_path", "/Plant.mcp\r\n", "/./Plant.mcp\r\n", {}},
    {"copied_project", "/Plant.mcp\r\n", "/Original.mcp\r\n", {"--other-project"}},
    {"of_the_first_version", "journal,2(\r\n[^\r]*)\r\nprogram,retune-batch", "journal,1$1", {}},
};

class TakenJournalTest : public BatchTest, public testing::WithParamInterface<TakenJournalCase> {};

TEST_P(TakenJournalTest, UndoesEveryLink)
{
    const TakenJournalCase& c = GetParam();
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    const std::string text = ReadFile(journal);
    const std::string edited = std::regex_replace(text, std::regex(c.from), c.to);
    // A pattern that fits nothing would leave the journal as it was, and the case would pass
    // without testing its edit.
    ASSERT_NE(edited, text);
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << edited;
    std::vector<std::string> arguments = {"undo", journal};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result undo = Batch(arguments);
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("8 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Journals, TakenJournalTest, testing::ValuesIn(kTakenJournalCases), CaseName);

// Type 1 makes the first property a link although object, property and tag are all empty. Its
// journal record must still lead back to it, and the final dump shows whether both links returned.
TEST_F(BatchTest, EmptyNamesAreJournalledAndUndone)
{
    MakeProject(R"(
project "Plant.mcp"
picture "A.PDL"
  object ""
    property "" type 1 cycle 2 tag ""
    property "Speed" type 1 cycle 2 tag "A.Speed"
)");
    const std::string before = Dump();
    const std::string journal = Journal("change.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    EXPECT_NE(Dump(), before);
    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
}
