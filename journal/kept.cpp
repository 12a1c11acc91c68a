/*
 * Names, creates and lists the journals kept in the user's state folder. CreateKeptJournal builds
 * a file name and lets the JournalWriter create it. ListKeptJournals reads each CSV file there to
 * its end, sorts the results newest first, marks those that an undo names, and filters by project
 * last. LastUndoable relies on that order and those marks.
 */
#include "journal/kept.h"

#include <algorithm>
#include <ctime>

#include "framework/afx.h"

namespace {

// The project file's name without its extension: what names its journals.
std::string ProjectStem(const std::string& project)
{
    const std::string name = AfxFileNameOf(project);
    const std::size_t dot = name.rfind('.');
    // A dot in first place starts no extension: "Plant.v2.mcp" gives "Plant.v2", while ".mcp"
    // stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// UTC without colons, which a Windows file name cannot hold: 20260102T030405Z is 16 characters and
// fits the buffer with its null. Empty when the time cannot be converted.
std::string FileTime()
{
    const std::time_t now = std::time(nullptr);
    char text[24] = "";
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", utc);
    return text;
}

KeptJournal Read(const std::string& file)
{
    KeptJournal kept;
    kept.file = file;
    JournalReader reader;
    // Takes a journal of whatever project; ListKeptJournals does the filtering.
    kept.problem = reader.Open(file, "", true);
    kept.header = reader.Header();
    if (!kept.problem.empty()) return kept;
    JournalEntry entry;
    while (reader.Next(&entry)) ++kept.records;
    // Next returns FALSE at the end and on damage alike, so Problem must be asked. The records
    // counted before the damage stay counted.
    kept.problem = reader.Problem();
    kept.end = reader.End();
    return kept;
}

}  // namespace

std::string KeptJournalFolder(std::string* why)
{
    return AfxUserStateFolder({"Retune", "Journals"}, why);
}

std::string CreateKeptJournal(JournalWriter& journal, const JournalHeader& header, const std::string& command)
{
    std::string why;
    const std::string folder = KeptJournalFolder(&why);
    if (folder.empty()) return "There is no folder to keep the journal in: " + why;
    if (!AfxCreateFolders(folder, &why)) return "The folder of the journals cannot be made: " + folder + ": " + why;
    const std::string base =
        folder + AfxFolderSeparator() + ProjectStem(header.project) + "_" + FileTime() + "_" + command;
    // Runs of the same second take the next free name.
    std::string problem;
    for (int run = 1; run <= 100; ++run) {
        const std::string file = base + (run == 1 ? std::string() : "_" + std::to_string(run)) + ".csv";
        problem = journal.Create(file, header);
        // A problem with the journal open is not a taken name, so another name would not help.
        if (problem.empty() || journal.IsOpen()) return problem;
        // Create's text does not tell a taken name from other failures, so the file is probed: if
        // it opens, the next name is tried, from "_2" up to "_100".
        if (FILE* existing = std::fopen(file.c_str(), "rb"))
            std::fclose(existing);
        else
            return problem;
    }
    return problem;
}

std::vector<KeptJournal> ListKeptJournals(const std::string& project, std::string* problem)
{
    std::vector<KeptJournal> journals;
    std::string why;
    const std::string folder = KeptJournalFolder(&why);
    if (folder.empty()) {
        *problem = "There is no folder of kept journals: " + why;
        return journals;
    }
    CFileFind finder;
    BOOL more = finder.FindFile((folder + AfxFolderSeparator() + "*.csv").c_str());
    // A missing folder or one without journals is no problem, just an empty list.
    if (!more && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
        *problem = "The folder of the journals cannot be listed: " + folder;
        return journals;
    }
    while (more) {
        // CFileFind has no current file until FindNextFile is called, so this comes before
        // IsDirectory and GetFileName.
        more = finder.FindNextFile();
        if (!finder.IsDirectory()) journals.push_back(Read(folder + AfxFolderSeparator() + finder.GetFileName().str()));
    }
    // The newest first: by the time each run began, to the millisecond.
    std::stable_sort(journals.begin(), journals.end(), [](const KeptJournal& a, const KeptJournal& b) {
        return a.header.time != b.header.time ? a.header.time > b.header.time : a.file > b.file;
    });
    // An undo names the journal it undid; kept names are unique, so the name
    // finds it wherever the user gave it from. The newest undo is the one told.
    for (const KeptJournal& undo : journals) {
        if (!undo.IsUndo()) continue;
        for (KeptJournal& undone : journals)
            if (undone.undoneBy.empty() && AfxFileNameOf(undone.file) == AfxFileNameOf(undo.header.undoes)) {
                undone.undoneBy = undo.file;
                undone.undoEnd = undo.end;
            }
    }
    if (!project.empty())
        std::erase_if(journals, [&](const KeptJournal& kept) {
            // Done after the matching, so that an undo whose header names another project still
            // marks the journal it undid.
            return !IsSameFile(kept.header.project.c_str(), project.c_str());
        });
    return journals;
}

// The pointer is into `journals` and lasts only while that vector is unchanged. A change whose
// undo was stopped, or has no end, is still offered.
const KeptJournal* LastUndoable(const std::vector<KeptJournal>& journals)
{
    for (const KeptJournal& kept : journals)
        if (!kept.IsUndo() && kept.records > 0 && !kept.IsUndone() && kept.problem.empty()) return &kept;
    return nullptr;
}
