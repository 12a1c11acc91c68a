// retune-batch apply: a links CSV with a column "new cycle" as spreadsheets
// save it, rows whose link changed since or is missing, and files refused
// whole.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "batch/apply_file.h"
#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

namespace {

// A text of the system's code page in UTF-8, as a spreadsheet saves it.
std::string Utf8(const std::string& text)
{
    // A failed conversion fails the test but does not stop it, and whatever the converted text
    // then holds is returned.
    std::string converted;
    EXPECT_TRUE(TextInCodePage(text, TextCodePage(), kUtf8CodePage, &converted)) << text;
    return converted;
}

// How a spreadsheet may save the links CSV.
struct SheetForm {
    const char* name;
    char separator = ',';
    bool bom = false;  // a UTF-8 byte-order mark, the names then in UTF-8
    const char* lineEnd = "\r\n";
    bool quoteAll = false;       // every field quoted
    bool extraColumns = false;   // a column before and after those of links
    bool trailingCells = false;  // empty cells after the last
    bool codes = false;          // cycles as codes rather than texts
};

// Writes one field as CSV: quoted when the form asks for it, or when the text holds a quote, a
// line break or the separator in use. A comma alone therefore needs no quotes in a sheet separated
// by semicolons.
std::string SheetField(const std::string& text, const SheetForm& form)
{
    if (!form.quoteAll && text.find_first_of(std::string("\"\r\n") + form.separator) == std::string::npos) return text;
    // A quote inside the field is doubled: a"b is written as "a""b".
    return "\"" + std::regex_replace(text, std::regex("\""), "\"\"") + "\"";
}

// The file, and the line on which each data row begins.
struct Sheet {
    std::string text;
    // The header has no entry here, so the line of links[i] is lines[i - 1].
    std::vector<long> lines;
};

// The rows of links with a column "new cycle" filled by `newCycle` (empty: left).
Sheet MakeSheet(const Rows& links, const SheetForm& form,
                const std::function<std::string(const std::vector<std::string>&)>& newCycle)
{
    // Builds the sheet record by record from the rows of links, whose first row is the header. The
    // changes address columns by index, so those that replace a field come before those that
    // insert one.
    Sheet sheet;
    sheet.text = form.bom ? "\xEF\xBB\xBF" : "";
    long line = 1;
    for (std::size_t i = 0; i < links.size(); ++i) {
        std::vector<std::string> fields = links[i];
        if (i > 0) {
            // Taken before the record is counted, so it is the line on which the row begins, even
            // when the row spans several.
            sheet.lines.push_back(line);
            // The header is skipped, as are the cycle columns; only these four columns are
            // converted, so that they match the mark at the start of the file.
            if (form.bom)
                for (const std::size_t name : {0u, 1u, 2u, 7u}) fields[name] = Utf8(fields[name]);
            if (!form.codes) fields[5] = fields[6];  // the cycle as its text
        }
        // The callback gets the row as links gave it, so it still finds the cycle's code in column
        // 5 when the sheet shows the text.
        fields.push_back(i == 0 ? "new cycle" : newCycle(links[i]));
        if (form.extraColumns) {
            // Inserting at the front moves every column by one, so nothing after this may rely on
            // the indexes of links. The note holds both separators and must be read as one field
            // whichever of them the sheet uses.
            fields.insert(fields.begin(), i == 0 ? "checked" : "yes");
            fields.push_back(i == 0 ? "note" : "a; b, c");
        }
        if (form.trailingCells) fields.insert(fields.end(), 3, "");
        std::string record;
        for (std::size_t f = 0; f < fields.size(); ++f)
            record += (f > 0 ? std::string(1, form.separator) : "") + SheetField(fields[f], form);
        // A line feed inside a quoted field is a line of the file too: a record holding one moves
        // the count on by two.
        line += static_cast<long>(std::count(record.begin(), record.end(), '\n')) + 1;
        sheet.text += record + form.lineEnd;
    }
    return sheet;
}

void WriteText(const std::string& file, const std::string& text)
{
    // Binary mode keeps the line ends as the form gives them; text mode on Windows would turn "\n"
    // into "\r\n". The temporary stream is closed at the end of the statement, so the file is
    // complete before a command reads it.
    std::ofstream(file, std::ios::binary) << text;
}

// picture/object/property -> cycle code, of a links CSV.
std::map<std::string, std::string> CyclesOf(const Rows& rows)
{
    // Starts after the header. A link maps to its code as text, such as "B.PDL/Fan/Speed" to "2",
    // so two listings can be compared whatever the order of their rows.
    std::map<std::string, std::string> cycles;
    for (std::size_t i = 1; i < rows.size(); ++i) cycles[rows[i][0] + "/" + rows[i][1] + "/" + rows[i][2]] = rows[i][5];
    return cycles;
}

// Each option of SheetForm is set in at least one form, and both separators occur with and without
// a mark. The values are positional, so a new member of SheetForm belongs at its end or every row
// here must be adapted.
const SheetForm kSheetForms[] = {
    {"semicolon_bom_crlf", ';', true},
    {"comma_lf", ',', false, "\n"},
    {"quoted_extra_columns_trailing_cells", ';', false, "\r\n", true, true, true},
    {"codes_bom_lf", ',', true, "\n", false, false, false, true},
};

// GoogleTest finds this by the argument's type and prints the form's name where it would otherwise
// print the object's bytes.
void PrintTo(const SheetForm& form, std::ostream* out)
{
    *out << form.name;
}

class ApplyTest : public BatchTest, public testing::WithParamInterface<SheetForm> {};

}  // namespace

// Every 500 ms tag link to 2 s but one left empty, as a spreadsheet saves it;
// one link has changed since the list was taken: it is left and reported,
// the rest are set, and the journal puts them back.
TEST_P(ApplyTest, SetsTheRowsStillAsListedAndLeavesTheOther)
{
    const SheetForm& form = GetParam();
    MakePlant();
    const Rows links = CsvRows(Batch({"links"}).out);
    // The header and nine links. The summary expected below accounts for all nine: 6 changed, 1
    // left as it is and 2 without a new cycle.
    ASSERT_EQ(links.size(), 10u);
    const Sheet sheet = MakeSheet(links, form, [&](const std::vector<std::string>& row) {
        // Column 5 is the cycle's code, and "2" is 500 ms. An empty text leaves the new cycle
        // unfilled, which apply counts as a row without one rather than as an error.
        if (row[5] != "2" || row[2] == "Torque") return std::string();
        return std::string(form.codes ? "4" : "2 s");
    });
    const std::string file = Journal("sheet.csv");
    WriteText(file, sheet.text);
    // Run after the sheet was made, so the sheet still says 500 ms for this link while the picture
    // has 1 s. That mismatch is what apply must notice.
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "1 s", "--picture", "B.PDL", "--object", "Fan"}).status, 0);
    // Taken after the change to Fan, so the undo at the end must bring back a plant in which Fan
    // stays at 1 s.
    const std::string before = Dump();
    std::map<std::string, std::string> expected = CyclesOf(CsvRows(Batch({"links"}).out));
    long changedSince = 0;
    for (std::size_t i = 1; i < links.size(); ++i) {
        const std::string address = links[i][0] + "/" + links[i][1] + "/" + links[i][2];
        // The line differs between forms when a field holds a line break, so it is looked up
        // rather than written out.
        if (address == "B.PDL/Fan/Speed") changedSince = sheet.lines[i - 1];
        // The expected cycles start from the listing after the change to Fan, so Fan keeps its
        // code for 1 s. The other 500 ms links get "4", the code of 2 s, except Torque, whose new
        // cycle was left empty.
        if (links[i][5] == "2" && address != "B.PDL/Fan/Speed" && links[i][2] != "Torque") expected[address] = "4";
    }
    const std::string said = "Left as it is (line " + std::to_string(changedSince) +
                             "): picture \"B.PDL\", object \"Fan\", property \"Speed\": now Indirect tag, 1 s; the "
                             "file says 500 ms.\n";

    // The preview writes nothing and says the same.
    const std::map<std::string, std::string> files = PictureFiles();
    // Drops the calls made by the commands so far, so that the check for PDLCSSetLink sees those
    // of the dry run alone.
    ClearTrace();
    const Result dry = Batch({"apply", file, "--dry-run"});
    // Status 1 says that the run finished but left a row as it is; a file refused whole gives 2.
    EXPECT_EQ(dry.status, 1) << dry.err;
    // Without a mark the file is no UTF-8: the demo's names are Latin-1.
    const ApplyFileText taken = form.bom ? ApplyFileText::kUtf8Mark : ApplyFileText::kCodePage;
    EXPECT_EQ(dry.err, ApplyFileTextLine(taken, TextCodePage()) + "\n" + ProjectLine() + said);
    EXPECT_EQ(PictureFiles(), files);
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());

    // Journalled by default, as a change is.
    ClearTrace();
    const Result applied = Batch({"apply", file});
    EXPECT_EQ(applied.status, 1) << applied.err;
    std::string err = applied.err;
    // The journal's name is not known in full beforehand. Its line is found by the folder, checked
    // by its last ten characters, and then cut out with its line feed, so that all the rest of
    // standard error can be compared exactly.
    const std::size_t journalLine = err.find("Journal: " + m_stateFolder);
    ASSERT_NE(journalLine, std::string::npos) << err;
    const std::size_t journalEnd = err.find('\n', journalLine);
    EXPECT_EQ(err.substr(journalEnd - 10, 10), "_apply.csv") << err;
    err.erase(journalLine, journalEnd + 1 - journalLine);
    EXPECT_EQ(err, ProjectLine() + said);
    EXPECT_EQ(applied.out, "A.PDL: 2 links changed\nB.PDL: 4 links changed\nIn all: 6 links changed in 2 of 2 "
                           "pictures of the file, 1 row left as it is, 2 rows without a new cycle.\n");
    // The preview must match the real run word for word but for the verb: "2 links would change"
    // against "2 links changed".
    EXPECT_EQ(std::regex_replace(dry.out, std::regex("would change"), "changed"), applied.out);
    EXPECT_EQ(CyclesOf(CsvRows(Batch({"links"}).out)), expected);
    // The whole list is compared, so a second save of a picture, or another order, fails as well.
    EXPECT_EQ(Calls("PDLCSSave"),
              (std::vector<std::string>{"PDLCSSave(P, \"A.PDL\", err)", "PDLCSSave(P, \"B.PDL\", err)"}));
    // Every picture opened must be closed again, including when it was only read.
    EXPECT_EQ(Calls("PDLCSOpenEx").size(), Calls("PDLCSClose").size());

    // The last journal must be that of apply, not the one of the earlier change to Fan. Six links
    // come back because the row left as it is was never changed.
    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("6 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(SheetForms, ApplyTest, testing::ValuesIn(kSheetForms), CaseName);

// A file that apply must refuse whole, with the complaint expected for each bad line.
struct MalformedCase {
    const char* name;
    std::string text;
    std::vector<std::string> said;  // the lines of standard error before the last
    bool needsCodePage = false;     // only where names have a code page
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Must stay above kMalformedCases: both are set up at run time in the order they stand, and the
// cases are built from this text.
const std::string kSheetHeader = "picture;object;property;cycle;new cycle\r\n";

const MalformedCase kMalformedCases[] = {
    {"no_new_cycle_column",
     "picture,object,property,cycle\r\nB.PDL,Pump,Speed,2\r\n",
     {"Line 1: the first line names no columns \"picture\", \"object\", \"property\", \"cycle\" and \"new cycle\" "
      "(separated by commas or by semicolons), as \"links\" writes them with a column \"new cycle\" added"}},
    {"unknown_and_unset_cycles",
     kSheetHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\nB.PDL;Pump;Flow;500 ms;fast\r\nB.PDL;Pump;speed;500 ms;N/A\r\n"
                    "B.PDL;Pump;Level;99;1 s\r\n",
     {"Line 3: the new cycle \"fast\" is no cycle to set: give a list text such as \"500 ms\" or \"Upon Change\", or "
      "a code (0 to 15, 235, 255)",
      "Line 4: the new cycle \"N/A\" is no cycle to set: give a list text such as \"500 ms\" or \"Upon Change\", or a "
      "code (0 to 15, 235, 255)",
      "Line 5: the cycle \"99\" is none that Retune changes: a link is set only from a cycle of the dialog's lists"}},
    {"the_same_link_twice",
     kSheetHeader +
         "B.PDL;Pump;Speed;500 ms;2 s\r\n\r\nA.PDL;Motor;Speed;500 ms;1 s\r\nB.PDL;Pump;Speed;500 ms;1 s\r\n",
     {"Line 5: the same link as line 2: picture \"B.PDL\", object \"Pump\", property \"Speed\""}},
    {"no_picture", kSheetHeader + ";Pump;Speed;500 ms;2 s\r\n", {"Line 2: the row names no picture"}},
    {"empty", "", {"The file is empty: it should hold the CSV of \"links\" with a column \"new cycle\" added."}},
    {"utf16",
     std::string("\xFF\xFEp\0i\0", 6),
     {"The file is UTF-16 (little-endian, with a byte-order mark), which apply does not read: save it as CSV UTF-8" +
      (TextCodePage()
           ? ", or as CSV in code page " + std::to_string(TextCodePage()) + " of the engineering system's names"
           : std::string()) +
      "."}},
    {"cut_inside_quotes",
     kSheetHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\nB.PDL;\"Pump;Flow;500 ms;2 s\r\n",
     {"Line 3: the file ends inside a quoted field"}},
    {"a_name_without_a_form_in_the_code_page",
     "\xEF\xBB\xBF" + kSheetHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\nB.PDL;\xCE\xA9;Speed;500 ms;2 s\r\n",
     {"Line 3: the object name has no form in the code page " + std::to_string(TextCodePage()) +
      " of the engineering system's names"},
     true},
};

class MalformedSheetTest : public BatchTest, public testing::WithParamInterface<MalformedCase> {};

// One bad line is enough to refuse the file, even when other rows are good. The complaints come in
// file order and are followed by one closing line, with nothing on standard output.
TEST_P(MalformedSheetTest, NamesEachBadLineAndWritesNothing)
{
    const MalformedCase& c = GetParam();
    if (c.needsCodePage && TextCodePage() == 0) GTEST_SKIP() << "names are bytes without a code page here";
    MakePlant();
    const std::map<std::string, std::string> files = PictureFiles();
    const std::string file = Journal("sheet.csv");
    WriteText(file, c.text);
    const std::string journal = Journal("journal.csv");
    const Result result = Batch({"apply", file, "--journal", journal});
    EXPECT_EQ(result.status, 2);
    std::string said;
    for (const std::string& line : c.said) said += line + "\n";
    // The count appears only for more than one complaint: three give " (3 lines)", a single one
    // gives none.
    EXPECT_EQ(result.err, said + "The file " + file + " is refused" +
                              (c.said.size() > 1 ? " (" + std::to_string(c.said.size()) + " lines)" : "") +
                              ": nothing was changed.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(PictureFiles(), files);
    // The trace is not cleared in this test, so this also needs MakePlant to leave no calls
    // behind.
    EXPECT_TRUE(Calls().empty());  // not even connected
    // A journal was asked for by name, yet a refused file must not even create it.
    EXPECT_FALSE(fs::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Sheets, MalformedSheetTest, testing::ValuesIn(kMalformedCases), CaseName);

TEST_F(BatchTest, ApplyLeavesAndNamesRowsWhoseLinkIsMissingOrNoTagLink)
{
    MakePlant();
    const std::string file = Journal("sheet.csv");
    WriteText(file, "picture,object,property,cycle,new cycle\n"
                    "B.PDL,Pump,Color,500 ms,2 s\n"
                    "D.PDL,Pump,Speed,500 ms,2 s\n"
                    "B.PDL,Pumpe,Speed,500 ms,2 s\n"
                    "B.PDL,Pump,Sped,500 ms,2 s\n"
                    "B.PDL,Pump,Level,1 s,1 s\n"
                    "A.PDL,Motor,Speed,500 ms,Upon Change\n");
    const Result result = Batch({"apply", file, "--no-journal"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err,
              ProjectLine() + "No journal is kept (--no-journal): this change cannot be undone.\n" +
                  "Left as it is (line 3): picture \"D.PDL\", object \"Pump\", property \"Speed\": the project has no "
                  "such picture.\n"
                  "Left as it is (line 2): picture \"B.PDL\", object \"Pump\", property \"Color\": now C action, 500 "
                  "ms: not a tag link.\n"
                  "Left as it is (line 4): picture \"B.PDL\", object \"Pumpe\", property \"Speed\": the picture has "
                  "no such object.\n"
                  "Left as it is (line 5): picture \"B.PDL\", object \"Pump\", property \"Sped\": the object has no "
                  "such property.\n");
    // D.PDL is not among the 2 pictures, as the project lacks it. The row already at its new cycle
    // has a count of its own and is not one of the 4 left.
    EXPECT_EQ(result.out, "A.PDL: 1 link changed\nIn all: 1 link changed in 1 of 2 pictures of the file, 1 link "
                          "already at its new cycle, 4 rows left as they are, 0 rows without a new cycle.\n");
    // Upon Change has code 0, so a zero must be written as a real cycle and not be taken for a
    // missing one.
    EXPECT_NE(Dump("A.PDL").find("property \"Speed\" type 1 cycle 0 tag \"A/Motor.Speed\""), std::string::npos)
        << Dump("A.PDL");
    // B.PDL was read for its rows but no link changed in it, so it must not be saved.
    EXPECT_EQ(Calls("PDLCSSave"), std::vector<std::string>{"PDLCSSave(P, \"A.PDL\", err)"});
}

// A spreadsheet's UTF-8 without a byte-order mark, one name with an umlaut:
// the file is read as UTF-8 (on Windows turned into the system's code page),
// so that every row is set, and the dry run says how it was read.
TEST_F(BatchTest, ApplyReadsUtf8WithoutAMarkAsUtf8)
{
    std::string cooler;  // as the engineering system names it
    // The project below is built with this spelling while the sheet keeps the UTF-8 one, so the
    // row matches only if apply converts the name. Without the conversion the rest would prove
    // nothing, hence the assertion.
    ASSERT_TRUE(TextInCodePage("K\xC3\xBChler", kUtf8CodePage, TextCodePage(), &cooler));
    MakeProject("project \"Plant.mcp\"\npicture \"B.PDL\"\n  object \"" + cooler +
                "\"\n    property \"Speed\" type 1 cycle 2 tag \"B/Cooler.Speed\"\n  object \"Pump\"\n"
                "    property \"Speed\" type 1 cycle 2 tag \"B/Pump.Speed\"\n");
    const std::string file = Journal("sheet.csv");
    WriteText(file, "picture;object;property;cycle;new cycle\r\nB.PDL;K\xC3\xBChler;Speed;500 ms;2 s\r\n"
                    "B.PDL;Pump;Speed;500 ms;2 s\r\n");
    const UINT codePage = TextCodePage();
    const std::string readAs =
        "Read as UTF-8 (no byte-order mark, valid UTF-8 throughout); " +
        (codePage ? "its names are turned into code page " + std::to_string(codePage) + ", the engineering system's."
                  : std::string("names here have no code page: they are matched byte for byte.")) +
        "\n";
    const std::string before = Dump();
    const Result dry = Batch({"apply", file, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // No row is left, so nothing follows the project's line and the status is 0.
    EXPECT_EQ(dry.err, readAs + ProjectLine());
    EXPECT_EQ(dry.out, "B.PDL: 2 links would change\nIn all: 2 links would change in 1 of 1 picture of the file, 0 "
                       "rows left as they are, 0 rows without a new cycle.\n");
    EXPECT_EQ(Dump(), before);

    const Result applied = Batch({"apply", file});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.err.find("Read as"), std::string::npos) << applied.err;  // only a dry run says it
    // Both links must stand at "4", the code of 2 s, with the cooler under the system's own
    // spelling.
    EXPECT_EQ(CyclesOf(CsvRows(Batch({"links"}).out)),
              (std::map<std::string, std::string>{{"B.PDL/" + cooler + "/Speed", "4"}, {"B.PDL/Pump/Speed", "4"}}));
    EXPECT_EQ(Batch({"undo", "--last"}).status, 0);
    EXPECT_EQ(Dump(), before);
}
