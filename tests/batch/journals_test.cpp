// The kept journals: every change journalled into the user's folder unless
// told otherwise, listed by retune-batch journals and undone by undo --last,
// the dialog's "Change" among them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

// Every change is journalled unless the user says otherwise: retune-batch's
// and the dialog's alike, into the user's own folder, and undone from there.
struct KeptCase {
    const char* name;
    const char* program;  // what the journals list says ran it
};

void PrintTo(const KeptCase& c, std::ostream* out)
{
    *out << c.name;
}

const KeptCase kKeptCases[] = {
    {"change", "retune-batch"},
    {"dialog_project", "dialog"},
};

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
                const std::size_t gap = line.find("  ", at);
                cells.push_back(line.substr(at, gap - at));
                at = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
            }
            rows.push_back(cells);
        }
        return rows;
    }
    std::vector<std::string> KeptFiles() const
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_stateFolder, error))
            if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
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
        testing::internal::CaptureStderr();
        Ui().Click(IDC_CHANGE);
        testing::internal::GetCapturedStderr();
    }
};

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
    ASSERT_NE(Dump(), before);
    const std::vector<std::string> files = KeptFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex("Plant_20[0-9]{6}T[0-9]{6}Z_change\\.csv"))) << files[0];

    std::vector<std::vector<std::string>> rows = JournalRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Began (UTC)", "Program", "User", "Command", "Links changed", "State",
                                                 "By", "Ended", "Reason", "Journal"}));
    EXPECT_EQ(rows[1][1], c.program);
    EXPECT_EQ(rows[1][2], UserName());
    EXPECT_NE(rows[1][3].find("500 ms"), std::string::npos) << rows[1][3];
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
    const std::size_t columns = text.find("new cycle\r\n");
    ASSERT_NE(columns, std::string::npos) << text;
    text.insert(columns + 11, "B.PDL,Pump\r\n");
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << text;
    const std::string changed = Dump();
    ClearTrace();

    const Result undo = Batch({"undo", "--last"});
    EXPECT_EQ(undo.status, 2);
    // The journal named as the program spells its folder (on Windows "Retune\\Journals").
    EXPECT_NE(undo.err.find(newest + " cannot be read or checked: line "), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("it is damaged"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("retune-batch undo FILE"), std::string::npos) << undo.err;
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_EQ(Dump(), changed);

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
    EXPECT_TRUE(IsSameFile(rows[2].back().c_str(), journal.c_str())) << rows[2].back();
}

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
    EXPECT_NE(JournalRows()[1][3].find("To \"Upon Change\""), std::string::npos) << JournalRows()[1][3];

    const Result undo = Batch({"undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_NE(undo.out.find("2 links put back"), std::string::npos) << undo.out;
}

TEST_F(KeptJournalTest, ADialogChangeWhoseJournalCannotBeKeptChangesEverythingAndSaysSo)
{
    MakePlant("Batch");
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
