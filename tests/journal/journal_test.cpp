// The journal reader: what it takes of a journal written whole, cut short,
// torn by a power loss or damaged, and what it refuses.
#include "journal/journal.h"

#include <algorithm>

#include "journal/csv.h"
#include "tests/journal/support.h"

namespace {

namespace fs = std::filesystem;

// What a journal of the project `project` with these records reads as.
struct JournalCase {
    // CaseName hands this to googletest as the last part of the test's name, so it must be unique
    // within the table and hold only letters, digits and underscores.
    const char* name;
    std::string before;   // before the header
    std::string records;  // after the column names, which end on line 5
    long taken;           // records read
    const char* problem;  // a piece of what is said; "" for none
    // Counted in lines of the file from 1: the header takes five, so a tear in the first record
    // gives 6 and one in the second gives 7.
    long tornLine;        // 0: no torn tail
    long tornLines;
    bool end;  // the end was read
};

// googletest finds this by argument lookup and prints the name in a failure; without it the raw
// bytes of the case would be shown.
void PrintTo(const JournalCase& c, std::ostream* out)
{
    *out << c.name;
}

// The case tables are put together from this string and the page of zeros when the program starts.
// Objects at file scope in one source file are initialised in the order they stand, so both must
// stay above the tables.
const std::string kRecord = "B.PDL,Pump,Speed,1,B/Pump.Speed,2,4\r\n";
const std::string kPage(4096, '\0');

const JournalCase kJournalCases[] = {
    {"plain", "", kRecord + kRecord, 2, "", 0, 0, false},
    {"byte_order_mark", "\xEF\xBB\xBF", kRecord, 1, "", 0, 0, false},
    {"blank_lines", "", "\r\n" + kRecord + "\n\r\n" + kRecord + "\r\n", 2, "", 0, 0, false},
    {"end", "", kRecord + "end,1,ended\r\n", 1, "", 0, 0, true},
    {"end_with_links_left", "", kRecord + "end,1,ended,3\r\n", 1, "", 0, 0, true},
    // A hand's editor may leave the last line without its line end: the end may.
    {"end_without_line_end", "", kRecord + "end,1,ended", 1, "", 0, 0, true},
    {"end_cut_short", "", kRecord + "end,1,end", 1, "", 7, 1, false},
    // A record counts only with its line end, whatever it holds without.
    {"last_without_line_end", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,2,4", 1, "", 7, 1, false},
    {"last_cut_in_its_new_cycle", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,2,1", 1, "", 7, 1, false},
    {"last_cut_short", "", kRecord + "B.PDL,Fan,Spe", 1, "", 7, 1, false},
    {"last_damaged_without_line_end", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,99,4", 1, "", 7, 1, false},
    // A run that ended before closing its journal leaves zeros past its records.
    {"zeros_past_the_last_record", "", kRecord + kRecord + kPage, 2, "", 0, 0, false},
    {"cut_short_before_zeros", "", kRecord + "B.PDL,Fan,Spe" + kPage, 1, "", 7, 1, false},
    // A page that never reached the disk: every whole record before it is read.
    {"zeros_in_the_middle", "", kRecord + kPage + kRecord + kRecord, 1, "", 7, 2, false},
    {"zeros_in_a_record", "", kRecord + "B.PDL,Pu" + kPage + kRecord + "end,3,ended\r\n", 1, "", 7, 2, false},
    {"zeros_in_a_name", "", std::string("B.PDL,Pu\0mp,Speed,1,T,2,4\r\n", 27) + kRecord, 0, "", 6, 2, false},
    {"empty_names", "", ",,,1,,2,4\r\n", 1, "", 0, 0, false},
    // A damaged record with whole lines after it is no tear.
    {"cycle_99", "", kRecord + "B.PDL,Fan,Speed,2,B/Fan.Speed,99,4\r\n" + kRecord, 1,
     "line 7: it is damaged: a cycle is no code", 0, 0, false},
    {"cycle_minus_5", "", "B.PDL,Fan,Speed,2,B/Fan.Speed,2,-5\r\n", 0, "line 6: it is damaged: a cycle is no code", 0,
     0, false},
    {"damaged_before_zeros", "", kRecord + "B.PDL,Fan,Speed,two,B/Fan.Speed,2,4\r\n" + kPage, 1,
     "line 7: it is damaged: a link type or a cycle is no number", 0, 0, false},
    {"too_few_fields", "", "B.PDL,Fan,Speed,2,4\r\n" + kRecord, 0, "line 6: it is damaged: 5 fields", 0, 0, false},
    {"end_damaged", "", kRecord + "end,many,ended\r\n", 1, "line 7: it is damaged: its end", 0, 0, false},
};

class JournalReaderTest : public testing::TestWithParam<JournalCase> {};

TEST_P(JournalReaderTest, TakesWhatItShould)
{
    const JournalCase& c = GetParam();
    // Declared before the reader, so it is destroyed after it and the folder is removed last.
    const TestFolder folder;
    const std::string project = folder.File("Plant.mcp");
    const std::string file = folder.File("j.csv");
    // What stands before the header is joined straight to it, so a byte order mark becomes the
    // first bytes of the file. The header here must stay five lines long, because the line numbers
    // in the table count on it.
    WriteFile(file, c.before + "retune-batch journal,2\r\nproject," + project +
                        "\r\ncommand,change\r\ntime,2026-12-17T00:00:00.000Z\r\n"
                        "picture,object,property,link type,tag name,old cycle,new cycle\r\n" +
                        c.records);
    JournalReader reader;
    // The code page line is written on Windows only; its absence is taken.
    ASSERT_EQ(reader.Open(file, project, true), "");
    // Next returns false at the end line, at the end of the file, at a tear and at damage alike,
    // so the count alone does not tell why reading stopped; the checks after the loop do.
    long taken = 0;
    for (JournalEntry entry; reader.Next(&entry);) ++taken;
    EXPECT_EQ(taken, c.taken);
    // An empty piece would be found in whatever text there is, so the case without a problem needs
    // a comparison of its own.
    if (*c.problem == '\0')
        EXPECT_EQ(reader.Problem(), "");
    else
        EXPECT_NE(reader.Problem().find(c.problem), std::string::npos) << reader.Problem();
    EXPECT_EQ(reader.TornLine(), c.tornLine);
    EXPECT_EQ(reader.TornLines(), c.tornLines);
    // Asked after the loop, since the end line comes after the last record. An end that lies
    // beyond a tear does not count as read, as zeros_in_a_record expects.
    EXPECT_EQ(reader.End().present, c.end);
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalReaderTest, testing::ValuesIn(kJournalCases), CaseName);

TEST(JournalReader, ReadsTheEndWithTheLinksAnUndoLeft)
{
    const TestFolder folder;
    const std::string file = folder.File("j.csv");
    JournalWriter writer;
    // The fields not named here, such as the reason, keep their defaults. The journal this one
    // undoes is only a name in the header; the test makes no such file.
    ASSERT_EQ(writer.Create(file, {.project = folder.File("Plant.mcp"),
                                   .program = kProgramBatch,
                                   .command = "undo j.csv",
                                   .undoes = "j0.csv"}),
              "");
    // The values go by position: picture, object, property, link type, tag name, old cycle, new
    // cycle. Here the cycle goes from 4 back to 2.
    ASSERT_TRUE(writer.Record({"B.PDL", "Pump", "Speed", 1, "T", 4, 2}));
    // The three values come back below as the links changed, 1, whether the run stopped, true, and
    // the links left, 2.
    ASSERT_TRUE(writer.Finish(1, true, 2));
    JournalReader reader;
    ASSERT_EQ(reader.Open(file, "", true), "");
    JournalEntry entry;
    EXPECT_TRUE(reader.Next(&entry));
    // This second call runs into the end line, which is not given as a record. It has to come
    // before the checks of End.
    EXPECT_FALSE(reader.Next(&entry));
    EXPECT_EQ(reader.Header().undoes, "j0.csv");
    EXPECT_EQ(reader.Header().time, writer.Time());
    EXPECT_TRUE(reader.End().present);
    EXPECT_EQ(reader.End().linksChanged, 1);
    EXPECT_TRUE(reader.End().stopped);
    EXPECT_EQ(reader.End().linksLeft, 2);
}

// Who ran a change, where and why: the reason comes back byte for byte
// whatever it holds, the user and the station as the system names them.
struct HeaderCase {
    const char* name;
    // May hold separators, quotes and line ends, so the writer has to quote it and the reader has
    // to undo exactly that.
    std::string reason;
};

void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each reason would break the header if written bare. "pumps, fans" would split into two fields, a
// line feed would start a new header line, and like_the_columns repeats the line that closes the
// header. In bytes_outside_ascii a lone E4 is not valid UTF-8 while C3 A4 is, so a conversion
// between encodings in either direction would change the text.
const HeaderCase kHeaderCases[] = {
    {"no_reason", ""},
    {"plain", "MOC-2027-017: the pumps' tags polled too fast"},
    {"comma", "pumps, fans"},
    {"semicolon", "pumps; fans"},
    {"quotes", "\"fast\" is \"\"too fast\"\""},
    {"lf", "first\nsecond"},
    {"cr", "first\rsecond"},
    {"cr_lf", "first\r\nsecond"},
    {"line_end_last", "reason\r\n"},
    {"only_a_line_end", "\n"},
    {"every_kind", " \"a\",b;c\r\nd\re\nf, \"\" ;"},
    {"like_the_columns", "picture,object,property,link type,tag name,old cycle,new cycle"},
    {"bytes_outside_ascii", "Ventil_\xE4 \xC3\xA4"},
};

class JournalHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(JournalHeaderTest, ComesBackAsWritten)
{
    const HeaderCase& c = GetParam();
    const TestFolder folder;
    const std::string file = folder.File("j.csv");
    JournalWriter writer;
    ASSERT_EQ(writer.Create(file, {.project = folder.File("Plant.mcp"),
                                   .program = kProgramBatch,
                                   .command = "change --from 2 --to 4",
                                   .reason = c.reason}),
              "");
    // A record after the header shows that a reason with line ends in it did not shift the place
    // where the records begin.
    ASSERT_TRUE(writer.Record({"B.PDL", "Pump", "Speed", 1, "T", 2, 4}));
    ASSERT_TRUE(writer.Finish(1, false));
    JournalReader reader;
    ASSERT_EQ(reader.Open(file, "", true), "");
    EXPECT_EQ(reader.Header().reason, c.reason);
    EXPECT_EQ(reader.Header().command, "change --from 2 --to 4");
    // Compared with the functions themselves, because the values differ from machine to machine.
    EXPECT_EQ(reader.Header().user, UserName());
    EXPECT_EQ(reader.Header().station, StationName());
    JournalEntry entry;
    EXPECT_TRUE(reader.Next(&entry));
    EXPECT_EQ(entry.object, "Pump");
    EXPECT_FALSE(reader.Next(&entry));
    EXPECT_TRUE(reader.End().present);
    // A reason read wrongly could also show up only here, as a header or record line that makes no
    // sense.
    EXPECT_EQ(reader.Problem(), "");
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalHeaderTest, testing::ValuesIn(kHeaderCases), CaseName);

TEST(JournalHeader, UserAndStationAreTheSystemsAndAJournalWithoutThemIsReadAsEver)
{
    // Whoever runs the tests has a name, on a station that has one.
    EXPECT_NE(UserName(), "");
    // Both must be non-empty, or the comparisons in ComesBackAsWritten would also pass if the
    // header had lost them.
    EXPECT_NE(StationName(), "");
    const TestFolder folder;
    const std::string file = folder.File("j.csv");
    // Written by hand instead of by JournalWriter, so that the user, station and reason lines can
    // be left out. The command holds quotes inside a field that does not begin with one.
    WriteFile(file, "retune-batch journal,2\r\nproject,P.mcp\r\nprogram,dialog\r\ncommand,From \"500 ms\"\r\n"
                    "time,2026-12-17T00:00:00.000Z\r\n"
                    "picture,object,property,link type,tag name,old cycle,new cycle\r\n" +
                        kRecord);
    JournalReader reader;
    ASSERT_EQ(reader.Open(file, "", true), "");
    EXPECT_EQ(reader.Header().program, "dialog");
    // A header line that is absent reads as an empty string and is no reason to refuse the
    // journal.
    EXPECT_EQ(reader.Header().user, "");
    EXPECT_EQ(reader.Header().station, "");
    EXPECT_EQ(reader.Header().reason, "");
    JournalEntry entry;
    EXPECT_TRUE(reader.Next(&entry));
}

TEST(JournalHeader, AReasonWithANulIsRefusedAndNoFileMade)
{
    const TestFolder folder;
    const std::string file = folder.File("j.csv");
    JournalWriter writer;
    const std::string problem =
        writer.Create(file, {.project = "P.mcp", .program = kProgramBatch, .reason = std::string("a\0b", 3)});
    // The length 3 given to the string above keeps the NUL and the b; from the bare literal it
    // would end after the a, and there would be nothing to refuse.
    EXPECT_NE(problem.find("The reason holds a NUL byte"), std::string::npos) << problem;
    EXPECT_FALSE(writer.IsOpen());
    // The reason must be checked before the file is created, or a refused call would leave an
    // empty journal behind.
    EXPECT_FALSE(fs::exists(file));
}

// Journals that are refused as a whole, each with why.
struct OpenCase {
    const char* name;
    std::string text;  // "@P@" stands for the project's file
    // Looked for in Why, not in the full message that Open returns. Where it names a line, that is
    // the line at which the header stops making sense.
    const char* why;   // a piece of what is said
};

void PrintTo(const OpenCase& c, std::ostream* out)
{
    *out << c.name;
}

const OpenCase kOpenCases[] = {
    {"empty", "", "line 1: it is empty"},
    {"zeros_only", kPage, "line 1: it holds only zeros"},
    {"not_a_journal", "picture,object\r\n", "line 1: this is not a journal of Retune"},
    {"header_cut_short", "retune-batch journal,2\r\nproject,@P@\r\ncomm", "line 3: the header ends before"},
    {"header_then_zeros", "retune-batch journal,2\r\nproject,@P@\r\n" + kPage, "line 3: the header ends before"},
    {"header_torn_in_a_line", "retune-batch journal,2\r\npro" + kPage, "line 2: it is torn"},
    {"no_project", "retune-batch journal,2\r\npicture,object,property,link type,tag name,old cycle,new cycle\r\n",
     "the header names no project"},
    {"saved_by_a_spreadsheet",
     "retune-batch journal;2\r\nproject;@P@\r\ncommand;change\r\ntime;2026-12-17T00:00:00.000Z\r\n"
     "picture;object;property;link type;tag name;old cycle;new cycle\r\nB.PDL;Pump;Speed;1;B/Pump.Speed;2;4\r\n",
     "line 1: it was saved by a spreadsheet with ';' separators"},
    {"saved_by_a_spreadsheet_with_quotes",
     "\"retune-batch journal\";\"2\"\nproject;\"@P@\"\ntime;2026-12-17T00:00:00.000Z\n",
     "saved by a spreadsheet with ';' separators"},
};

class JournalOpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(JournalOpenTest, RefusesWithWhy)
{
    const OpenCase& c = GetParam();
    const TestFolder folder;
    const std::string project = folder.File("Plant.mcp");
    const std::string file = folder.File("j.csv");
    std::string text = c.text;
    // The search starts from the front again after each replacement, so the project's path must
    // not hold the mark itself, or the loop would not end.
    for (std::size_t at; (at = text.find("@P@")) != std::string::npos;) text.replace(at, 3, project);
    WriteFile(file, text);
    JournalReader reader;
    const std::string problem = reader.Open(file, project, true);
    // Open returns a whole sentence that names the file, while Why gives the reason alone; the two
    // are checked apart.
    EXPECT_NE(problem.find("The journal " + file + " is refused, "), std::string::npos) << problem;
    EXPECT_NE(reader.Why().find(c.why), std::string::npos) << reader.Why();
    JournalEntry entry;
    // A refused journal gives no records, even where its text holds one, as in
    // saved_by_a_spreadsheet.
    EXPECT_FALSE(reader.Next(&entry));
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalOpenTest, testing::ValuesIn(kOpenCases), CaseName);

TEST(JournalReader, ReadsTheHeaderOfASpreadsheetsJournalForTheHistory)
{
    const TestFolder folder;
    const std::string file = folder.File("j.csv");
    WriteFile(file, "retune-batch journal;2\r\nproject;C:/Plant/Plant.mcp\r\ntime;2026-12-17T00:00:00.000Z\r\n");
    JournalReader reader;
    // The journal is refused, yet the header fields read on the way must stay available
    // afterwards.
    EXPECT_NE(reader.Open(file, "", true), "");
    EXPECT_EQ(reader.Header().project, "C:/Plant/Plant.mcp");
    EXPECT_EQ(reader.Header().time, "2026-12-17T00:00:00.000Z");
}

TEST(JournalReader, KnowsTheProjectReachedAnotherWay)
{
    const TestFolder folder;
    const fs::path project = folder.File("Plant.mcp");
    // Both files are really made: that a link and its target are one file can only be learnt from
    // the file system, not from comparing the names.
    std::ofstream(project) << "project";
    const fs::path other = folder.File("Other.mcp");
    std::ofstream(other) << "project";
    const fs::path base = folder.Path();
    // The same file spelt with a "." step, and by going up from the folder and back into it by its
    // name.
    std::vector<std::string> names = {(base / "." / "Plant.mcp").string(),
                                      (base / ".." / base.filename() / "Plant.mcp").string()};
#ifdef _WIN32
    names.push_back((base / "PLANT.MCP").string());  // letter case is no part of a name there
#else
    fs::create_symlink(project, base / "Link.mcp");
    names.push_back((base / "Link.mcp").string());
#endif
    const std::string file = folder.File("j.csv");
    for (const std::string& named : names) {
        // WriteFile truncates, so one journal file serves all the names in turn. The header says
        // version 1, which is taken as well as 2.
        WriteFile(file, "retune-batch journal,1\r\nproject," + named +
                            "\r\npicture,object,property,link type,tag name,old cycle,new cycle\r\n" + kRecord);
        JournalReader same;
        EXPECT_EQ(same.Open(file, project.string()), "") << named;
        JournalReader another;
        EXPECT_NE(another.Open(file, other.string()).find("another project"), std::string::npos) << named;
        // The last argument, true, makes Open take a journal although it names another project;
        // without it the same call is refused just above.
        JournalReader copy;
        EXPECT_EQ(copy.Open(file, other.string(), true), "") << named;
    }
}

// A power loss at any moment: the journal cut at every byte, alone, with the
// zeros a file grown ahead holds past its end, and with a page lost in the
// middle (zeros where bytes were, and the rest written). The reader never
// gives a record that was not written whole, and gives every whole one
// before the cut.
TEST(JournalReader, ACutAtEveryByteGivesEveryWholeRecordBeforeItAndNoOther)
{
    const TestFolder folder;
    const std::string written = folder.File("written.csv");
    // Chosen so that cuts mislead: a comma, quotes and a line feed inside names, and new cycles of
    // several digits. Cut after its first digit, 13 reads as 1 and still leaves seven fields.
    const std::vector<JournalEntry> entries = {{"B.PDL", "Pump", "Speed", 1, "B/Pump.Speed", 2, 13},
                                               {"B.PDL", "Pump, \"big\"", "Flow", 2, "B/Pump.Flow", 2, 4},
                                               {"A.PDL", "Ventil\nnext", "Speed", 1, "A/V", 0, 255},
                                               {"A.PDL", "Motor", "Torque", 1, "A/Motor.Torque", 11, 3}};
    JournalWriter writer;
    ASSERT_EQ(
        writer.Create(written, {.project = folder.File("Plant.mcp"), .program = kProgramBatch, .command = "change"}),
        "");
    for (const JournalEntry& entry : entries) ASSERT_TRUE(writer.Record(entry));
    ASSERT_TRUE(writer.Finish(4, false));
    const std::string text = ReadFile(written);
    // Where the header and each record end.
    const std::size_t header = text.find("new cycle\r\n") + 11;
    std::vector<std::size_t> ends;
    // Each record is encoded again and compared with the bytes at its expected place. Searching
    // for line ends would go wrong at the name with a line feed in it.
    for (std::size_t at = header, i = 0; i < entries.size(); ++i) {
        std::string record;
        AppendCsvRecord(record, std::vector<std::string>{entries[i].picture, entries[i].object, entries[i].property,
                                                         std::to_string(entries[i].linkType), entries[i].tagName,
                                                         std::to_string(entries[i].oldCycle),
                                                         std::to_string(entries[i].newCycle)});
        // Stops the test at the first difference, since the ends after it would all be wrong.
        ASSERT_EQ(text.compare(at, record.size(), record), 0) << i;
        at += record.size();
        ends.push_back(at);
    }
    const std::string cutFile = folder.File("cut.csv");
    // The last round, with the cut at the full size, reads the journal uncut.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // At most 7 zeros, fewer near the end: with 3 bytes left it is 3, and with none it is
        // empty. The third form therefore keeps the length of the written file.
        const std::string lost(std::min<std::size_t>(7, text.size() - cut), '\0');
        const std::string forms[] = {text.substr(0, cut), text.substr(0, cut) + kPage,
                                     text.substr(0, cut) + lost + text.substr(cut + lost.size())};
        // Counts the records whose line end lies before the cut. If the first ends at offset 150,
        // a cut at 150 gives 1 and a cut at 149, between its CR and LF, gives 0.
        std::size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut) ++whole;
        for (std::size_t form = 0; form < std::size(forms); ++form) {
            WriteFile(cutFile, forms[form]);
            JournalReader reader;
            if (!reader.Open(cutFile, "", true).empty()) {
                // Also says that a cut at or past the end of the header must not make Open refuse.
                EXPECT_LT(cut, header) << "form " << form;  // a header cut short is refused whole
                continue;
            }
            std::size_t given = 0;
            for (JournalEntry entry; reader.Next(&entry); ++given) {
                // Has to stop the test, because the next lines use the count as an index into the
                // entries.
                ASSERT_LT(given, whole) << "cut at " << cut << ", form " << form;
                EXPECT_EQ(entry.object, entries[given].object) << cut;
                EXPECT_EQ(entry.newCycle, entries[given].newCycle) << cut;
            }
            // A tear is reported through the torn lines and is not a problem, wherever the cut
            // falls.
            EXPECT_EQ(reader.Problem(), "") << "cut at " << cut << ", form " << form;
            // The check in the loop rules out too many records, this one too few.
            EXPECT_EQ(given, whole) << "cut at " << cut << ", form " << form;
            const bool atBoundary = cut == header || std::find(ends.begin(), ends.end(), cut) != ends.end();
            // The third form is left out: its zeros overwrite the start of the next line, so there
            // is a tear even when the cut falls between two lines.
            if (atBoundary && form < 2) {
                EXPECT_EQ(reader.TornLines(), 0) << cut;
            }
            // Cuts past the last record fall in the end line and are left out, because an end that
            // lacks only its line end is taken as whole.
            if (!atBoundary && cut < ends.back()) {
                EXPECT_GT(reader.TornLines(), 0) << cut << ", form " << form;
            }
        }
    }
}

}  // namespace
