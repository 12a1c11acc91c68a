#include "batch/commands.h"

#include <algorithm>

#include "batch/output.h"
#include "batch/session.h"
#include "framework/afx.h"
#include "journal/history.h"
#include "journal/kept.h"

namespace {

// "2026-12-18T03:15:07.123Z" as a reader takes it in: "2026-12-18 03:15:07".
std::string TimeShown(const std::string& time)
{
    std::string shown = time.substr(0, 19);
    if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
    return shown;
}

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

std::vector<std::string> Row(const HistoryEntry& entry, bool withProject)
{
    std::string command = entry.header.command;
    if (entry.IsUndo()) command += " (of " + AfxFileNameOf(entry.header.undoes) + ")";
    std::vector<std::string> row = {
        TimeShown(entry.header.time),
        entry.header.program,
        command,
        entry.IsReadable() ? std::to_string(entry.end.present ? entry.end.linksChanged : entry.records) : "",
        StateShown(entry),
        AfxFileNameOf(entry.by),
        EndShown(entry),
        FileShown(entry)};
    if (withProject) row.insert(row.begin() + 1, entry.header.project);
    return row;
}

// Columns two blanks apart, each as wide as its widest cell; the last not padded.
std::string Table(const std::vector<std::vector<std::string>>& rows)
{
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
    Tell("Journals kept in " + KeptJournalFolder(&why) + ": " + std::to_string(history.size()) +
         (options.allProjects ? " of every project." : " of this project."));
    if (history.empty()) return FlushOut() ? kExitDone : kExitPartly;

    std::vector<std::vector<std::string>> rows = {
        {"Began (UTC)", "Program", "Command", "Links changed", "State", "By", "Ended", "Journal"}};
    if (options.allProjects) rows.front().insert(rows.front().begin() + 1, "Project");
    int status = kExitDone;
    for (const HistoryEntry& entry : history) {
        rows.push_back(Row(entry, options.allProjects));
        if (!entry.IsReadable()) status = kExitPartly;
    }
    Out(Table(rows));
    for (const HistoryEntry& entry : history)
        if (!entry.IsReadable()) Tell("The journal " + entry.file + " cannot be read: " + entry.problem + ".");
    if (!FlushOut()) {
        Tell("The output could not be written: " + OutputLossText());
        status = kExitPartly;
    }
    return status;
}
