#include "batch/commands.h"

#include <algorithm>

#include "batch/output.h"
#include "batch/session.h"
#include "framework/afx.h"
#include "journal/kept.h"

namespace {

// "2026-12-18T03:15:07.123Z" as a reader takes it in: "2026-12-18 03:15:07".
std::string TimeShown(const std::string& time)
{
    std::string shown = time.substr(0, 19);
    if (shown.size() > 10 && shown[10] == 'T') shown[10] = ' ';
    return shown;
}

std::string UndoneShown(const KeptJournal& kept)
{
    if (kept.undoneBy.empty()) return "";
    const std::string by = AfxFileNameOf(kept.undoneBy);
    if (!kept.undoEnd.present) return "undo ended early: " + by;
    if (kept.undoEnd.stopped) return "undo stopped: " + by;
    return "by " + by;
}

std::string EndShown(const KeptJournal& kept)
{
    if (!kept.problem.empty()) return "unreadable";
    if (!kept.end.present) return "early";
    return kept.end.stopped ? "stopped" : "";
}

std::vector<std::string> Row(const KeptJournal& kept, bool withProject)
{
    std::string command = kept.header.command;
    if (kept.IsUndo()) command += " (of " + AfxFileNameOf(kept.header.undoes) + ")";
    std::vector<std::string> row = {TimeShown(kept.header.time),
                                    kept.header.program,
                                    command,
                                    std::to_string(kept.end.present ? kept.end.linksChanged : kept.records),
                                    UndoneShown(kept),
                                    EndShown(kept),
                                    AfxFileNameOf(kept.file)};
    if (withProject) row.insert(row.begin() + 1, kept.header.project);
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
    const std::vector<KeptJournal> journals = ListKeptJournals(project, &problem);
    if (!problem.empty()) {
        Tell(problem);
        return kExitNotStarted;
    }
    std::string why;
    Tell("Journals kept in " + KeptJournalFolder(&why) + ": " + std::to_string(journals.size()) +
         (options.allProjects ? " of every project." : " of this project."));
    if (journals.empty()) return FlushOut() ? kExitDone : kExitPartly;

    std::vector<std::vector<std::string>> rows = {
        {"Began (UTC)", "Program", "Command", "Links changed", "Undone", "Ended", "Journal"}};
    if (options.allProjects) rows.front().insert(rows.front().begin() + 1, "Project");
    int status = kExitDone;
    for (const KeptJournal& kept : journals) {
        rows.push_back(Row(kept, options.allProjects));
        if (!kept.problem.empty()) status = kExitPartly;
    }
    Out(Table(rows));
    for (const KeptJournal& kept : journals)
        if (!kept.problem.empty()) Tell(kept.problem);
    if (!FlushOut()) {
        Tell("The output could not be written: " + OutputLossText());
        status = kExitPartly;
    }
    return status;
}
