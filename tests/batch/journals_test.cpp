// The kept journals: every change journalled into the user's folder unless
// told otherwise, listed by retune-batch journals and undone by undo --last,
// the dialog's "Change" among them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "journal/csv.h"
#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

// Every change is journalled unless the user says otherwise: retune-batch's
// and the dialog's alike, into the user's own folder, and undone from there.
struct KeptCase {
    // Tells the cases apart in the test output, while program also steers the test: "dialog" takes
    // the path through the window, and the other value runs the command line.
    const char* name;
    const char* program;  // what the journals list says ran it
};

void PrintTo(const KeptCase& c, std::ostream* out)
{
    *out << c.name;
}

// Both cases make the same change, 500 ms to 2 s over the whole project, so one test body with one
// set of expected counts serves them both.
const KeptCase kKeptCases[] = {
    {"change", "retune-batch"},
    {"dialog_project", "dialog"},
};

// The fixture serves both TEST_P and TEST_F tests. Only the TEST_P test has a parameter, so a
// TEST_F test, or a helper that one calls, must not use GetParam().
class KeptJournalTest : public BatchTest, public testing::WithParamInterface<KeptCase> {
protected:
    // The rows of retune-batch journals, each split at its runs of blanks.
    std::vector<std::vector<std::string>> JournalRows(const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments = {"journals"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const Result result = Batch(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            for (std::size_t at = 0; at < line.size();) {
                // Two blanks or more part the cells, while a single blank belongs to its cell:
                // "2027-01-01 00:00:00" and "500 ms" stay whole. An empty cell melts into the gap
                // around it and leaves no entry, so cells after it move to the left. That is why
                // the tests take the journal's name with back() and not by its index.
                const std::size_t gap = line.find("  ", at);
                cells.push_back(line.substr(at, gap - at));
                // Without a further gap the last cell has just been taken, and the end of the line
                // stops the loop. Blanks at the very end of a line give npos here, which stops it
                // as well, without adding an empty cell.
                at = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
            }
            rows.push_back(cells);
        }
        return rows;
    }
    // The rows of retune-batch journals --csv, read back with the journal's own CSV reader.
    Rows AuditRows()
    {
        const Result result = Batch({"journals", "--csv"});
        EXPECT_EQ(result.status, 0) << result.err;
        // The CSV reader works on an open file, not on a string, so the output takes a detour
        // through a file. It is written in binary to keep the line ends inside quoted reasons as
        // they came, and truncated because a test may call this more than once.
        const std::string file = Journal("history.csv");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << result.out;
        OwnedFile in;
        std::string why;
        EXPECT_TRUE(in.Open(file.c_str(), "rb", &why)) << why;
        Rows rows;
        CsvReader reader(in.Get());
        // A failed Open is only an EXPECT, since ASSERT cannot be used in a function that returns
        // a value. The loop therefore tests the handle itself and gives no rows when there is
        // none. Unlike JournalRows, empty fields are kept here, so a column has the same index in
        // each row.
        for (std::vector<std::string> fields; in.Get() && reader.Next(&fields);) {
            EXPECT_TRUE(reader.LastComplete());
            rows.push_back(fields);
        }
        return rows;
    }
    fs::path KeptFolder() const { return fs::path(m_stateFolder) / "retune" / "journals"; }
    // Lists the names of the regular files anywhere under the state folder, so a file kept in the
    // wrong subfolder is counted too. When the folder does not exist, the error code takes the
    // failure and the list is empty, which the test of --no-journal relies on.
    std::vector<std::string> KeptFiles() const
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_stateFolder, error))
            if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
        // A directory is read in no promised order. The names carry the UTC time with the year
        // first, so for one project name order is also the order of the runs: files[0] is the
        // earliest.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Plays the user's choices in the window, from the picture down to the property and then the
    // cycles. The scope "PROJECT" with "All Properties" widens the change beyond the chosen
    // Pump/Speed, so it covers the same 8 links as a retune-batch change without a choice of
    // picture.
    void ChangeThroughTheDialog(const char* from, const char* to)
    {
        Start();
        Ui().Choose(IDC_PICTURE, "B.PDL");
        Ui().Choose(IDC_OBJECTS, "Pump");
        Ui().Choose(IDC_PROPERTIES, "Speed");
        Ui().Choose(IDC_FROM_CYCLE, from);
        Ui().Choose(IDC_TO_CYCLE, to);
        Ui().Choose(IDC_SCOPE, "PROJECT");
        Ui().Choose(IDC_PROPERTY_FILTER, "All Properties");
        // What the dialog writes to standard error during the click is caught and dropped. The
        // tests judge the dialog by its message boxes, the project and the journal.
        testing::internal::CaptureStderr();
        Ui().Click(IDC_CHANGE);
        testing::internal::GetCapturedStderr();
    }
};

// Follows one change through its whole life: made, journalled, listed as "in effect", undone,
// listed as "undone", and then no longer offered to undo --last.
TEST_P(KeptJournalTest, IsListedAndUndoneByUndoLast)
{
    const KeptCase& c = GetParam();
    MakePlant();
    const std::string before = Dump();
    if (std::string(c.program) == "dialog") {
        ChangeThroughTheDialog("500 ms", "2 s");
        EXPECT_TRUE(afxtest::MessageBoxes().empty()) << afxtest::MessageBoxText();
    } else {
        const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s"});
        ASSERT_EQ(change.status, 0) << change.err;
        EXPECT_NE(change.err.find("Journal: " + m_stateFolder), std::string::npos) << change.err;
    }
    // Were the project unchanged here, the comparison after the undo would hold without the undo
    // having done anything.
    ASSERT_NE(Dump(), before);
    const std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 1u);
    // The name is made of the project, the start in UTC and the command, for example
    // Plant_20270101T000000Z_change.csv.
    EXPECT_TRUE(std::regex_match(files[0], std::regex("Plant_20[0-9]{6}T[0-9]{6}Z_change\\.csv"))) << files[0];

    std::vector<std::vector<std::string>> rows = JournalRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Began (UTC)", "Program", "User", "Command", "Links changed", "State",
                                                 "By", "Ended", "Reason", "Journal"}));
    EXPECT_EQ(rows[1][1], c.program);
    EXPECT_EQ(rows[1][2], UserName());
    EXPECT_NE(rows[1][3].find("500 ms"), std::string::npos) << rows[1][3];
    // Five links of B.PDL and three of A.PDL have 500 ms. The ninth tag link, Level of Pump, has
    // another cycle and is left out.
    EXPECT_EQ(rows[1][4], "8");
    EXPECT_EQ(rows[1][5], "in effect");
    EXPECT_EQ(rows[1].back(), files[0]);

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("8 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);

    // The undo is kept too, and names what it undid.
    rows = JournalRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1][3].find("undo --last (of " + files[0] + ")"), std::string::npos) << rows[1][3];
    EXPECT_EQ(rows[2][5], "undone");
    EXPECT_EQ(rows[2][6], rows[1].back());
    // The undo has a journal of its own, but undo --last does not take it as a change to put back.
    // A second call therefore reports that nothing is left and does not bring the change back.
    const Result again = Batch({"undo", "--last"});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("No kept journal of this project is left to undo."), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, KeptJournalTest, testing::ValuesIn(kKeptCases), CaseName);

TEST_F(KeptJournalTest, UndoLastTakesTheNewestChangesInTurn)
{
    MakePlant();
    const std::string before = Dump();
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s"}).status, 0);
    const std::string first = Dump();
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 min", "--picture", "B.PDL"}).status, 0);
    ASSERT_NE(Dump(), first);

    // The first undo must take the change to 1 min and leave the one to 2 s standing. The second
    // has to pass over both the undo's own journal and the change already undone to reach the
    // older change.
    EXPECT_EQ(Batch({"undo", "--last"}).status, 0);
    EXPECT_EQ(Dump(), first);
    EXPECT_EQ(Batch({"undo", "--last"}).status, 0);
    EXPECT_EQ(Dump(), before);
}

// A newest journal that cannot be read stops undo --last: it never passes
// over it to undo the change before.
TEST_F(KeptJournalTest, UndoLastRefusesADamagedNewestJournalAndJournalsSaysWhy)
{
    MakePlant();
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s"}).status, 0);
    ASSERT_EQ(Batch({"change", "--from", "2 s", "--to", "1 min", "--picture", "B.PDL"}).status, 0);
    std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 2u);
    // In name order the later run comes last, also in the same second ("_2").
    const std::string newest = files[1];
    const fs::path damaged = fs::path(m_stateFolder) / "retune" / "journals" / newest;
    std::string text = ReadFile(damaged);
    // The text searched for is 11 characters long with its line end, so the insertion lands at the
    // start of the first record. The new record has 2 fields where the column line names 7, and
    // the records after it stay as they were.
    const std::size_t columns = text.find("new cycle\r\n");
    ASSERT_NE(columns, std::string::npos) << text;
    text.insert(columns + 11, "B.PDL,Pump\r\n");
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << text;
    const std::string changed = Dump();
    // Empties the trace of library calls, so that the check for PDLCSSetLink below sees the
    // refused undo alone and not the two changes before it.
    ClearTrace();

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 2);
    // The journal named as the program spells its folder (on Windows "Retune\\Journals").
    EXPECT_NE(undo.err.find(newest + " cannot be read or checked: line "), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("it is damaged"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("retune-batch undo FILE"), std::string::npos) << undo.err;
    // The refusal has to come before the first write: no link may be set, not even one whose
    // record is still readable.
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_EQ(Dump(), changed);

    // Listing is more lenient than undoing. The damaged journal still gets its line in the table,
    // marked "unreadable", the cause goes to standard error, and the status is 1 where the undo
    // gave 2.
    const Result journals = Batch({"journals"});
    EXPECT_EQ(journals.status, 1);
    EXPECT_NE(journals.out.find("unreadable"), std::string::npos) << journals.out;
    EXPECT_NE(journals.err.find(newest + " cannot be read: line"), std::string::npos) << journals.err;
}

// A journal given by name is in the project's history too.
TEST_F(KeptJournalTest, AChangeWithAJournalOfItsOwnIsUndoneByUndoLast)
{
    MakePlant();
    const std::string before = Dump();
    const std::string journal = Journal("own.csv");
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", journal}).status, 0);
    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("8 links put back"), std::string::npos) << undo.out;
    EXPECT_EQ(Dump(), before);
    const std::vector<std::vector<std::string>> rows = JournalRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][5], "undone");
    // This journal lies outside the kept folder, so the table gives a path that leads to it. The
    // paths are compared as files because two spellings may name the same one.
    EXPECT_TRUE(IsSameFile(rows[2].back().c_str(), journal.c_str())) << rows[2].back();
}

// Besides the warning, the test checks that --no-journal leaves no file behind and that undo
// --last then has nothing to take and ends with status 2.
TEST_F(KeptJournalTest, NoJournalIsSaidAndKeepsNothing)
{
    MakePlant();
    const Result change = Batch({"change", "--from", "500 ms", "--to", "2 s", "--no-journal"});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_NE(change.err.find("this change cannot be undone"), std::string::npos) << change.err;
    EXPECT_TRUE(KeptFiles().empty());
    EXPECT_EQ(Batch({"undo", "--last"}).status, 2);
}

// The dialog's change does not depend on its journal: when the journal cannot
// be kept, every link is changed as ever, and the account says so.
// A dialog change whose journal fails in the middle goes on, and says which
// links its journal still puts back; the dialog's choices are named as its
// lists name them.
TEST_F(KeptJournalTest, ADialogChangeWhoseJournalFailsSaysWhatCanStillBeUndone)
{
    MakePlant();
    SetVariable("RETUNE_APPEND_FILE_FAULTS", "write@4");  // the header and two records, then no more
    ChangeThroughTheDialog("500 ms", "Upon Change");
    SetVariable("RETUNE_APPEND_FILE_FAULTS", "");
    ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
    const std::string account = afxtest::MessageBoxText();
    afxtest::CloseMessageBoxes();
    const std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string journal = (std::filesystem::path(m_stateFolder) / "retune" / "journals" / files[0]).string();
    // The journal named as the program spells its folder (on Windows "Retune\\Journals").
    EXPECT_NE(account.find("Only the first 2 links were recorded for undo: the journal "), std::string::npos)
        << account;
    EXPECT_NE(account.find(files[0] + " could not be written: "), std::string::npos) << account;
    EXPECT_NE(account.find(files[0] + " puts those back"), std::string::npos) << account;
    // JournalRows expects status 0, so this also shows that a journal cut short by a failed write
    // is still listed and does not count as damaged.
    EXPECT_NE(JournalRows()[1][3].find("To \"Upon Change\""), std::string::npos) << JournalRows()[1][3];

    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // Two records were written, so two links come back and the others keep their new cycle. The
    // project is then not as it was at first, so the count is checked and not a dump.
    EXPECT_NE(undo.out.find("2 links put back"), std::string::npos) << undo.out;
}

TEST_F(KeptJournalTest, ADialogChangeWhoseJournalCannotBeKeptChangesEverythingAndSaysSo)
{
    MakePlant("Batch");
    // The same change made by retune-batch on a plant of its own gives the dump that the dialog
    // must reach below. It runs with --no-journal, so it puts no journal into the state folder,
    // whose path the test needs for a plain file.
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--no-journal"}).status, 0);
    const std::string expected = Dump();

    MakePlant();
    // A file where the folder of the journals would be made.
    std::ofstream(m_stateFolder) << "not a folder";
    ChangeThroughTheDialog("500 ms", "2 s");
    EXPECT_EQ(Dump(), expected);
    ASSERT_EQ(afxtest::MessageBoxes().size(), 1u);
    const std::string account = afxtest::MessageBoxText();
    afxtest::CloseMessageBoxes();
    EXPECT_NE(account.find("\"Change\" was not recorded for undo."), std::string::npos) << account;
    EXPECT_NE(account.find("Links changed: 8"), std::string::npos) << account;
    EXPECT_NE(account.find("The change was not recorded, so retune-batch undo cannot put it back: The folder of the "
                           "journals cannot be made"),
              std::string::npos)
        << account;
}

// The header of journals --csv, which differs from the table's: it has the station and keeps the
// reason beside the command. Tests address fields by these positions, among them 4 for the
// command, 5 for the reason, 7 for the state, 8 for what undid it and 9 for the journal.
const std::vector<std::string> kAuditColumns = {"time (UTC)", "program",       "user",  "station",   "command",
                                                "reason",     "links changed", "state", "undone by", "journal file"};

// Who changed what and why, for an auditor: the reasons given come back
// byte for byte, beside the user and the station, in the history as CSV.
TEST_F(KeptJournalTest, ReasonsComeBackWholeInTheHistoryAsCsv)
{
    MakePlant();
    const std::string before = Dump();
    // The reason holds what CSV has to quote, namely a comma, quotation marks and line ends, and
    // mixes CR LF, a lone CR and a lone LF. A reader or writer that evens out line ends would fail
    // the comparison.
    const std::string why = "MOC-17, \"fast\"; the pumps'\r\ntags\rpolled\ntoo fast";
    const std::string whyBack = "back; as \"agreed\", by phone\n";
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--picture", "B.PDL", "--reason", why}).status, 0);
    // The reason is given here as --reason=TEXT and above as two arguments, so both spellings are
    // covered.
    ASSERT_EQ(Batch({"undo", "--last", "--reason=" + whyBack}).status, 0);
    EXPECT_EQ(Dump(), before);

    const Rows rows = AuditRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], kAuditColumns);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), kAuditColumns.size());
        EXPECT_TRUE(std::regex_match(rows[i][0], std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                                            "\\.[0-9]{3}\\+00:00")))
            << rows[i][0];
        EXPECT_EQ(rows[i][1], "retune-batch");
        EXPECT_EQ(rows[i][2], UserName());
        EXPECT_EQ(rows[i][3], StationName());
        // The change is limited to B.PDL, where five links have 500 ms, and the undo puts the same
        // five back, so both rows carry the same count.
        EXPECT_EQ(rows[i][6], "5");
    }
    const std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 2u);
    // The undo, newest first; the command recorded without the reason.
    EXPECT_EQ(rows[1][4], "undo --last (of " + AfxFileNameOf(rows[2][9]) + ")");
    EXPECT_EQ(rows[1][5], whyBack);
    EXPECT_EQ(rows[1][7], "in effect");
    EXPECT_EQ(rows[1][8], "");
    // The command is rebuilt from its arguments: "500 ms" is quoted for its blank, B.PDL is not,
    // and the reason is left to its own column.
    EXPECT_EQ(rows[2][4], "change --from \"500 ms\" --to \"2 s\" --picture B.PDL");
    EXPECT_EQ(rows[2][5], why);
    EXPECT_EQ(rows[2][7], "undone");
    EXPECT_EQ(rows[2][8], rows[1][9]);
    // The journal named as the program spells its folder (on Windows "Retune\\Journals").
    EXPECT_EQ(AfxFileNameOf(rows[1][9]), files[1]);
    EXPECT_EQ(AfxFileNameOf(rows[2][9]), files[0]);

    // The table shows the reason on one line, cut, and says where the whole is.
    const Result table = Batch({"journals"});
    EXPECT_EQ(table.status, 0) << table.err;
    // The table cuts the reason at its first line end and puts three dots there. The second reason
    // has nothing but a line end after "phone" and is marked as cut all the same.
    EXPECT_TRUE(std::regex_search(table.out, std::regex("  MOC-17, \"fast\"; the pumps'\\.\\.\\. +" + files[0] + "\n")))
        << table.out;
    EXPECT_TRUE(
        std::regex_search(table.out, std::regex("  back; as \"agreed\", by phone\\.\\.\\. +" + files[1] + "\n")))
        << table.out;
    EXPECT_NE(table.err.find("is whole in retune-batch journals --csv or --html"), std::string::npos) << table.err;
}

TEST_F(KeptJournalTest, TheDialogsJournalNamesTheUserAndTheStation)
{
    MakePlant();
    ChangeThroughTheDialog("500 ms", "2 s");
    EXPECT_TRUE(afxtest::MessageBoxes().empty()) << afxtest::MessageBoxText();
    const Rows rows = AuditRows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), kAuditColumns.size());
    EXPECT_EQ(rows[1][1], "dialog");
    EXPECT_EQ(rows[1][2], UserName());
    EXPECT_EQ(rows[1][3], StationName());
    EXPECT_EQ(rows[1][5], "");
    EXPECT_EQ(rows[1][6], "8");
}

// A journal written before journals named who and why is listed and undone as ever.
TEST_F(KeptJournalTest, AnEarlierJournalWithoutUserAndReasonIsListedAndUndone)
{
    const std::string project = MakePlant();
    const std::string before = Dump();
    // The change is really made, but without a journal, so that the one written by hand below
    // describes the state the project is in. It has to name the same link and the same cycles for
    // the undo to fit.
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--picture", "A.PDL", "--object", "Motor",
                     "--property", "Torque", "--no-journal"})
                  .status,
              0);
    ASSERT_NE(Dump(), before);
    // No run has kept a journal yet in this test, so the folder has to be made before the file can
    // be put there.
    fs::create_directories(KeptFolder());
    const std::string name = "Plant_20270101T000000Z_change.csv";
    // The record says that the link went from cycle 2 (500 ms) to 4 (2 s), and the last line gives
    // the count of records, 1. The header has no lines for user, station or reason, which is the
    // point of the test.
    std::ofstream(KeptFolder() / name, std::ios::binary)
        << "retune-batch journal,2\r\nproject," + project +
               "\r\nprogram,retune-batch\r\ncommand,\"change --from \"\"500 ms\"\" --to \"\"2 s\"\"\"\r\n"
               "time,2027-01-01T00:00:00.000Z\r\n"
               "picture,object,property,link type,tag name,old cycle,new cycle\r\n"
               "A.PDL,Motor,Torque,1,A/Motor.Torque,2,4\r\nend,1,ended\r\n";

    std::vector<std::vector<std::string>> table = JournalRows();
    ASSERT_EQ(table.size(), 2u);
    // Six cells stand against ten in the header: user, by, ended and reason are empty and fall out
    // in JournalRows. In the CSV below they keep their places as empty fields.
    EXPECT_EQ(table[1], (std::vector<std::string>{"2027-01-01 00:00:00", "retune-batch",
                                                  "change --from \"500 ms\" --to \"2 s\"", "1", "in effect", name}));
    Rows rows = AuditRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "2027-01-01T00:00:00.000+00:00");
    EXPECT_EQ(rows[1][2], "");
    EXPECT_EQ(rows[1][3], "");
    EXPECT_EQ(rows[1][5], "");

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Dump(), before);
    rows = AuditRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][7], "undone");
    EXPECT_EQ(rows[1][2], UserName());
}

// The history as a page to print: every name escaped, nothing from outside,
// a new file or an earlier page, never another file or one in the project.
TEST_F(KeptJournalTest, TheHistoryAsAPageIsANewFileOrAnEarlierPage)
{
    MakePlant();
    const std::string why = "<b>pumps</b> & \"fans\"\r\n<script>alert(1)</script>";
    ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--reason", why}).status, 0);
    const std::string page = Journal("history.html");

    const Result made = Batch({"journals", "--html", page});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    EXPECT_NE(made.err.find("The history is in " + page + ", a new file."), std::string::npos) << made.err;
    const std::string html = ReadFile(page);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // page begins with the doctype.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html;
    EXPECT_NE(html.find("<td>&lt;b&gt;pumps&lt;/b&gt; &amp; &quot;fans&quot;\r\n&lt;script&gt;alert(1)&lt;/script&gt;"
                        "</td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>" + UserName() + "</td><td>" + StationName() + "</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("@page"), std::string::npos);
    // None of these may occur anywhere in the page, so it loads nothing when opened. "<script"
    // also stands in the reason given above and would be found if that had been written unescaped.
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;

    // The mark added here has to be gone after the second run, which shows that the page was
    // replaced as a whole and not added to or left alone.
    std::ofstream(page, std::ios::app) << "<!-- kept? -->";
    const Result again = Batch({"journals", "--html", page});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("in place of the earlier report there"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(page).find("kept?"), std::string::npos);
    EXPECT_FALSE(fs::exists(page + ".new"));

    // This file begins with the same doctype as a report, so that line alone must not pass it off
    // as an earlier page. The other path is refused for its place in the project, although no file
    // is there yet.
    const std::string other = Journal("notes.html");
    std::ofstream(other) << "<!DOCTYPE html>\n<p>the plant's notes</p>\n";
    const std::string inProject = (fs::path(m_projectFile).parent_path() / "history.html").string();
    for (const std::string& refused : {other, inProject}) {
        const std::string kept = fs::exists(refused) ? ReadFile(refused) : "";
        const Result result = Batch({"journals", "--html", refused});
        EXPECT_EQ(result.status, 2) << refused;
        EXPECT_NE(result.err.find("the report is not written to " + refused), std::string::npos) << result.err;
        EXPECT_EQ(fs::exists(refused) ? ReadFile(refused) : "", kept);
    }
    // The loop treats a missing file like an empty one, so only this check would notice an empty
    // file left behind in the project.
    EXPECT_FALSE(fs::exists(inProject));
}
