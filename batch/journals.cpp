/*
 * Shows the history of kept journals as an HTML page, as CSV or as a table on standard output.
 * RunJournals reads the history once and picks the form: AuditRows gives CSV and page the whole
 * fields, while Row gives the table shortened ones. Both draw on the same helpers for command,
 * links and state, so the forms agree. Journals that cannot be read still get a row, and are named
 * on their own after the output, which turns the exit code into kExitPartly.
 */
#include "batch/commands.h"

#include <algorithm>
#include <ctime>

#include "batch/history_page.h"
#include "batch/options.h"
#include "batch/output.h"
#include "batch/session.h"
#include "framework/afx.h"
#include "journal/csv.h"
#include "journal/history.h"
#include "journal/kept.h"

namespace {

// "2026-12-18T03:15:07.123Z" as a reader takes it in: "2026-12-18 03:15:07".
std::string TimeShown(const std::string& time)
{
    // Nineteen characters are the date, the T and the time to the second (10 + 1 + 8). A shorter
    // or empty time passes without an error.
    std::string shown = time.substr(0, 19);
    if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
    return shown;
}

// The order counts: a journal still being written is called so even if it cannot be read, and
// `state` is looked at only when the journal is readable.
const char* StateShown(const HistoryEntry& entry)
{
    if (entry.writing) return "being written";
    if (!entry.IsReadable()) return "unreadable";
    switch (entry.state) {
    case ChangeState::kUndone: return "undone";
    case ChangeState::kPartlyUndone: return "partly undone";
    case ChangeState::kPutBack: return "put back";
    case ChangeState::kInEffect: break;
    }
    return "in effect";
}

// Only the first finding is shown: torn lines hide a missing end, and a stopped run hides its
// count of links left. Three links left give "3 left"; an empty cell means a full end, or an
// unreadable journal, which the state column tells.
std::string EndShown(const HistoryEntry& entry)
{
    if (!entry.IsReadable()) return "";
    if (entry.tornLines > 0) return "torn";
    if (!entry.end.present) return "early";
    if (entry.end.stopped) return "stopped";
    return entry.end.linksLeft > 0 ? std::to_string(entry.end.linksLeft) + " left" : "";
}

// A kept journal by its name; one kept elsewhere by its path, by which it is undone.
std::string FileShown(const HistoryEntry& entry)
{
    return entry.reference.empty() ? AfxFileNameOf(entry.file) : entry.file;
}

// An undo also names the journal it undid, by file name without folder.
std::string CommandShown(const HistoryEntry& entry)
{
    if (!entry.IsUndo()) return entry.header.command;
    return entry.header.command + " (of " + AfxFileNameOf(entry.header.undoes) + ")";
}

// The count from the journal's end is preferred; without an end the records read are counted. An
// unreadable journal gets an empty cell, not a 0 that would look like a result.
std::string LinksShown(const HistoryEntry& entry)
{
    return entry.IsReadable() ? std::to_string(entry.end.present ? entry.end.linksChanged : entry.records) : "";
}

constexpr std::size_t kReasonShown = 40;

// The reason on one line of the table, cut after kReasonShown bytes or at its
// first line end, with "..." when cut: the whole is in --csv and --html.
std::string ReasonShown(const std::string& reason, bool* cut)
{
    // Without a line end find_first_of gives npos, so the minimum is 40. A reason of 60 bytes with
    // a line end at 12 is cut to 12; one of exactly 40 bytes without a line end is returned whole.
    std::size_t length = std::min(reason.find_first_of("\r\n"), kReasonShown);
    if (length >= reason.size()) return reason;
    *cut = true;
    // Not inside a character of UTF-8.
    const UINT codePage = TextCodePage();
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). If a two-byte
    // character lies at 39 and 40, the cut moves from 40 to 39 and the character is dropped whole.
    if (codePage == 0 || codePage == kUtf8CodePage)
        while (length > 0 && (static_cast<unsigned char>(reason[length]) & 0xC0) == 0x80) --length;
    return reason.substr(0, length) + "...";
}

// The cells must keep the order of the column names in RunJournals. `cut` is only ever set, never
// cleared, so one flag serves all rows.
std::vector<std::string> Row(const HistoryEntry& entry, bool withProject, bool* cut)
{
    std::vector<std::string> row = {TimeShown(entry.header.time),
                                    entry.header.program,
                                    entry.header.user,
                                    CommandShown(entry),
                                    LinksShown(entry),
                                    StateShown(entry),
                                    AfxFileNameOf(entry.by),
                                    EndShown(entry),
                                    ReasonShown(entry.header.reason, cut),
                                    FileShown(entry)};
    if (withProject) row.insert(row.begin() + 1, entry.header.project);
    return row;
}

// "2026-12-18T03:15:07.123Z" with its offset, as an auditor's tools read it:
// "2026-12-18T03:15:07.123+00:00".
std::string TimeWithOffset(const std::string& time)
{
    if (!time.empty() && time.back() == 'Z') return time.substr(0, time.size() - 1) + "+00:00";
    return time;
}

// The history for an auditor, every field whole: for --csv and --html.
std::vector<std::vector<std::string>> AuditRows(const std::vector<HistoryEntry>& history, bool withProject)
{
    // The names here and the cells pushed below must stay in the same order, and "project" goes to
    // the second place in both.
    std::vector<std::vector<std::string>> rows = {{"time (UTC)", "program", "user", "station", "command", "reason",
                                                   "links changed", "state", "undone by", "journal file"}};
    if (withProject) rows.front().insert(rows.front().begin() + 1, "project");
    for (const HistoryEntry& entry : history) {
        rows.push_back({TimeWithOffset(entry.header.time), entry.header.program, entry.header.user,
                        entry.header.station, CommandShown(entry), entry.header.reason, LinksShown(entry),
                        StateShown(entry), entry.by, entry.file});
        if (withProject) rows.back().insert(rows.back().begin() + 1, entry.header.project);
    }
    return rows;
}

// The page's lines above the table: whose history, from where, made when and by whom.
std::vector<std::string> PageLines(const std::string& project, const std::string& folder, std::size_t count)
{
    const std::time_t seconds = std::time(nullptr);
    char text[40] = "";
    // gmtime may return null, and then the text stays empty. The form takes 25 characters and its
    // terminator, well within 40.
    if (const std::tm* utc = std::gmtime(&seconds)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", utc);
    std::string version = VersionLine();
    // Takes off the line ends at the tail. If nothing else is there, npos + 1 is 0 and the whole
    // text goes.
    version.erase(version.find_last_not_of('\n') + 1);
    return {project.empty() ? "Every project" : "Project: " + project,
            "Journals kept in " + folder + ": " + std::to_string(count),
            "Made " + std::string(text) + " by " + UserName() + " on " + StationName() + " with " + version,
            "Each journal holds every link it changed, with the cycle before and after; undo puts them back."};
}

// Columns two blanks apart, each as wide as its widest cell; the last not padded.
std::string Table(const std::vector<std::vector<std::string>>& rows)
{
    // The first row sets the number of columns: `rows` must not be empty, and no later row may be
    // longer, or `widths` would be indexed past its end.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
        }
        // An empty last cell would leave the padding of the one before it at the end of the line.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

}  // namespace

int RunJournals(const Options& options)
{
    std::string project;
    Session session;
    // With all projects no session is connected and `project` stays empty, which PageLines shows
    // as "Every project".
    if (!options.allProjects) {
        if (!session.Connect(options.project)) return kExitNotStarted;
        project = session.Project();
    }
    std::string problem;
    const std::vector<HistoryEntry> history = ReadHistory(project, &problem);
    if (!problem.empty()) {
        Tell(problem);
        return kExitNotStarted;
    }
    std::string why;
    const std::string folder = KeptJournalFolder(&why);
    Tell("Journals kept in " + folder + ": " + std::to_string(history.size()) +
         (options.allProjects ? " of every project." : " of this project."));
    int status = kExitDone;
    const auto unreadable = [&] {
        for (const HistoryEntry& entry : history)
            if (!entry.IsReadable()) {
                Tell("The journal " + entry.file + " cannot be read: " + entry.problem + ".");
                status = kExitPartly;
            }
    };

    // The page is asked for first, so it wins when CSV is chosen too. A page that could not be
    // written ends the run before unreadable journals are named.
    if (!options.html.empty()) {
        // Never into a folder of a project the history names, nor into the open one's.
        std::vector<std::string> projects = {project};
        for (const HistoryEntry& entry : history) projects.push_back(entry.header.project);
        const std::string page = HistoryPage("History of changes by Retune", PageLines(project, folder, history.size()),
                                             AuditRows(history, options.allProjects));
        if (!WriteHistoryPage(options.html, projects, page)) return kExitNotStarted;
        unreadable();
        return status;
    }
    // A failed Out only ends the loop; the loss is told after FlushOut below.
    if (options.csv) {
        for (const std::vector<std::string>& row : AuditRows(history, options.allProjects))
            if (!Out(CsvRecord(row))) break;
    } else {
        // An empty history prints no table, not even the column names, whereas CSV still gets its
        // header record.
        if (history.empty()) return FlushOut() ? kExitDone : kExitPartly;
        std::vector<std::vector<std::string>> rows = {{"Began (UTC)", "Program", "User", "Command", "Links changed",
                                                       "State", "By", "Ended", "Reason", "Journal"}};
        if (options.allProjects) rows.front().insert(rows.front().begin() + 1, "Project");
        bool cut = false;
        for (const HistoryEntry& entry : history) rows.push_back(Row(entry, options.allProjects, &cut));
        Out(Table(rows));
        if (cut) Tell("A reason cut short with \"...\" is whole in retune-batch journals --csv or --html.");
    }
    unreadable();
    // Output may be held back until here, so a failed write can show only now, and the exit code
    // must wait for it.
    if (!FlushOut()) {
        Tell("The output could not be written: " + OutputLossText());
        status = kExitPartly;
    }
    return status;
}
