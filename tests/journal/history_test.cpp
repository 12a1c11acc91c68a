// The project's history: chains of journals written into a kept folder of
// the test's own, each entry's state and the undo that made it so, and what
// undo --last picks, or why it picks nothing.
#include "journal/history.h"

#include <chrono>
#include <thread>

#include "journal/kept.h"
#include "tests/journal/support.h"

namespace {

enum class End { kEnded, kStopped, kNone };

enum class Form {
    kWhole,
    kDamaged,        // a record in the middle damaged by hand or by the disk
    kSpreadsheet,    // saved again by a spreadsheet with ';' separators
    kEmpty,          // its header never reached the disk
    kTorn,           // its last record cut short
    kElsewhere,      // --journal FILE, in the history by reference
    kElsewhereGone,  // the same, the file since removed
    kOtherProject,
};

struct Step {
    int undoes = -1;  // the step it undoes; -1 for a change
    long records = 2;
    End end = End::kEnded;
    long left = 0;  // an undo's links left as they were
    Form form = Form::kWhole;
};

Step Change(Form form = Form::kWhole, long records = 2)
{
    return {-1, records, End::kEnded, 0, form};
}

Step Undo(int of, End end = End::kEnded, long left = 0, Form form = Form::kWhole)
{
    return {of, 2, end, left, form};
}

struct HistoryCase {
    const char* name;
    std::vector<Step> steps;            // oldest first
    std::vector<std::string> expected;  // each step's state and by whom ("undone by 1"), or "absent"
    int last;                           // the step undo --last picks; -1 for none
    const char* told;                   // a piece of what it says when it picks none
};

void PrintTo(const HistoryCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr const char* kNothingLeft = "No kept journal of this project is left to undo.";
constexpr const char* kRefused = "undo --last changes nothing: the journal ";

const HistoryCase kHistoryCases[] = {
    {"one_change", {Change()}, {"in effect"}, 0, ""},
    {"undone", {Change(), Undo(0)}, {"undone by 1", "in effect"}, -1, kNothingLeft},
    {"undo_stopped", {Change(), Undo(0, End::kStopped)}, {"partly undone by 1", "in effect"}, 0, ""},
    {"undo_ended_early", {Change(), Undo(0, End::kNone)}, {"partly undone by 1", "in effect"}, 0, ""},
    {"undo_left_links", {Change(), Undo(0, End::kEnded, 1)}, {"partly undone by 1", "in effect"}, 0, ""},
    {"redo", {Change(), Undo(0), Undo(1)}, {"put back by 2", "undone by 2", "in effect"}, 0, ""},
    {"undo_of_the_redo",
     {Change(), Undo(0), Undo(1), Undo(2)},
     {"undone by 1", "put back by 3", "undone by 3", "in effect"},
     -1,
     kNothingLeft},
    {"redo_stopped",
     {Change(), Undo(0), Undo(1, End::kStopped)},
     {"partly undone by 1", "partly undone by 2", "in effect"},
     0,
     ""},
    {"second_undo_finishes_the_first",
     {Change(), Undo(0, End::kStopped), Undo(0)},
     {"undone by 2", "in effect", "in effect"},
     -1,
     kNothingLeft},
    {"older_under_an_undone_newer", {Change(), Change(), Undo(1)}, {"in effect", "undone by 2", "in effect"}, 0, ""},
    {"older_undone_first", {Change(), Change(), Undo(0)}, {"undone by 2", "in effect", "in effect"}, 1, ""},
    {"nothing_changed_newest", {Change(), Change(Form::kWhole, 0)}, {"in effect", "in effect"}, 0, ""},
    {"torn_newest", {Change(), Change(Form::kTorn)}, {"in effect", "in effect"}, 1, ""},
    {"damaged_newest", {Change(), Change(Form::kDamaged)}, {"in effect", "unreadable"}, -1, "it is damaged"},
    {"spreadsheet_newest",
     {Change(), Change(Form::kSpreadsheet)},
     {"in effect", "unreadable"},
     -1,
     "saved by a spreadsheet with ';' separators"},
    {"empty_newest", {Change(), Change(Form::kEmpty)}, {"in effect", "unreadable"}, -1, "it is empty"},
    {"damaged_undo_newest",
     {Change(), Undo(0, End::kEnded, 0, Form::kDamaged)},
     {"partly undone by 1", "unreadable"},
     -1,
     "it is damaged"},
    {"damaged_older_than_the_pick", {Change(Form::kDamaged), Change()}, {"unreadable", "in effect"}, 1, ""},
    {"elsewhere", {Change(Form::kElsewhere)}, {"in effect"}, 0, ""},
    {"elsewhere_undone", {Change(Form::kElsewhere), Undo(0)}, {"undone by 1", "in effect"}, -1, kNothingLeft},
    {"elsewhere_gone",
     {Change(), Change(Form::kElsewhereGone)},
     {"in effect", "unreadable"},
     -1,
     "if that journal is gone for good, remove "},
    {"another_projects_newest", {Change(), Change(Form::kOtherProject)}, {"in effect", "absent"}, 0, ""},
};

std::string Shown(const HistoryEntry& entry, const std::vector<std::string>& files)
{
    if (!entry.IsReadable()) return "unreadable";
    const char* states[] = {"in effect", "undone", "partly undone", "put back"};
    std::string shown = states[static_cast<int>(entry.state)];
    if (!entry.by.empty()) {
        const auto by = std::find(files.begin(), files.end(), entry.by);
        shown += " by " + (by == files.end() ? entry.by : std::to_string(by - files.begin()));
    }
    return shown;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class HistoryTest : public testing::TestWithParam<HistoryCase> {
protected:
    void SetUp() override
    {
        SetVariable("XDG_STATE_HOME", m_folder.File("state"));
        SetVariable("LOCALAPPDATA", m_folder.File("state"));
        WriteFile(m_project, "project");
        WriteFile(m_otherProject, "project");
    }

    // Writes the step's journal as a run would, then does to it what its form says.
    void Write(const Step& step, std::size_t index)
    {
        const bool undo = step.undoes >= 0;
        const JournalHeader header{.project = step.form == Form::kOtherProject ? m_otherProject : m_project,
                                   .program = kProgramBatch,
                                   .command = undo ? "undo" : "change",
                                   .undoes = undo ? m_files[static_cast<std::size_t>(step.undoes)] : ""};
        JournalWriter journal;
        const bool elsewhere = step.form == Form::kElsewhere || step.form == Form::kElsewhereGone;
        if (elsewhere) {
            ASSERT_EQ(journal.Create(m_folder.File("outside" + std::to_string(index) + ".csv"), header), "");
            ASSERT_EQ(KeepReference(journal, header, header.command), "");
        } else {
            ASSERT_EQ(CreateKeptJournal(journal, header, header.command), "");
        }
        m_files.push_back(journal.Path());
        for (long i = 0; i < step.records; ++i)
            ASSERT_TRUE(journal.Record({"B.PDL", "Pump" + std::to_string(i), "Speed", 1, "T", 2, 4}));
        if (step.end == End::kNone || step.form == Form::kTorn)
            ASSERT_TRUE(journal.Close());
        else
            ASSERT_TRUE(journal.Finish(step.records - step.left, step.end == End::kStopped, step.left));
        std::string text = ReadFile(journal.Path());
        switch (step.form) {
        case Form::kDamaged: Replace(text, "Pump0,Speed,1,T,2,4", "Pump0,Speed,1,T,2,99"); break;
        case Form::kSpreadsheet:
            for (char& c : text)
                if (c == ',') c = ';';
            break;
        case Form::kEmpty: text.clear(); break;
        case Form::kTorn: text += "B.PDL,Pump,Spe"; break;
        default: break;
        }
        WriteFile(journal.Path(), text);
        if (step.form == Form::kElsewhereGone) std::filesystem::remove(journal.Path());
        // Runs a few milliseconds apart, as the header's time tells them.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    TestFolder m_folder;
    const std::string m_project = m_folder.File("Plant.mcp");
    const std::string m_otherProject = m_folder.File("Other.mcp");
    std::vector<std::string> m_files;  // each step's journal
};

TEST_P(HistoryTest, TellsEachStateAndWhatUndoLastPicks)
{
    const HistoryCase& c = GetParam();
    for (std::size_t i = 0; i < c.steps.size(); ++i) ASSERT_NO_FATAL_FAILURE(Write(c.steps[i], i));
    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(m_project, &problem);
    ASSERT_EQ(problem, "");
    std::vector<std::string> states(c.steps.size(), "absent");
    std::vector<std::size_t> order;  // the steps as the history lists them
    for (const HistoryEntry& entry : history) {
        const auto step = std::find(m_files.begin(), m_files.end(), entry.file);
        ASSERT_NE(step, m_files.end()) << entry.file;
        order.push_back(static_cast<std::size_t>(step - m_files.begin()));
        states[order.back()] = Shown(entry, m_files);
    }
    EXPECT_EQ(states, c.expected);
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << "not newest first";

    const UndoLastChoice last = ChooseUndoLast(m_project);
    if (c.last >= 0) {
        EXPECT_EQ(last.journal, m_files[static_cast<std::size_t>(c.last)]) << last.told;
    } else {
        EXPECT_EQ(last.journal, "");
        EXPECT_NE(last.told.find(c.told), std::string::npos) << last.told;
    }
    if (std::string(c.told).find(';') != std::string::npos || last.told.find(kRefused) != std::string::npos) {
        EXPECT_NE(last.told.find(kRefused + m_files.back()), std::string::npos) << last.told;
        EXPECT_NE(last.told.find("retune-batch undo FILE"), std::string::npos) << last.told;
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, HistoryTest, testing::ValuesIn(kHistoryCases), CaseName);

TEST_F(HistoryTest, EveryProjectsJournalsWhenNoneIsNamed)
{
    Write(Change(), 0);
    Write(Change(Form::kOtherProject), 1);
    Write(Change(Form::kEmpty), 2);
    std::string problem;
    EXPECT_EQ(ReadHistory("", &problem).size(), 3u);
    // An empty file named after the project is taken as the project's.
    EXPECT_EQ(ReadHistory(m_project, &problem).size(), 2u);
    EXPECT_EQ(ReadHistory(m_otherProject, &problem).size(), 1u);
}

// A journal whose run still writes it is no change to undo yet: passed over,
// and said, while it is written; the newest change once it has ended.
TEST_F(HistoryTest, AJournalStillBeingWrittenIsPassedOverAndSaid)
{
    Write(Change(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    JournalWriter running;
    ASSERT_EQ(
        CreateKeptJournal(running, {.project = m_project, .program = kProgramBatch, .command = "change"}, "change"),
        "");
    ASSERT_TRUE(running.Record({"B.PDL", "Pump", "Speed", 1, "T", 2, 4}));

    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(m_project, &problem);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].writing);
    EXPECT_FALSE(history[1].writing);
    UndoLastChoice last = ChooseUndoLast(m_project);
    EXPECT_EQ(last.journal, m_files[0]);
    EXPECT_NE(last.told.find("Passed over " + running.Path() + ": the run that writes it has not ended."),
              std::string::npos)
        << last.told;

    ASSERT_TRUE(running.Finish(1, false));
    last = ChooseUndoLast(m_project);
    EXPECT_EQ(last.journal, running.Path());
    EXPECT_EQ(last.told.find("Passed over"), std::string::npos) << last.told;
}

}  // namespace
