/*
 * Gives a run its place in the project's history: a new journal in the user's journal folder or,
 * for a journal written elsewhere, a small CSV reference that names it. Both kinds of file start
 * from the same base of project name, UTC time and command, and differ in their extension. Each is
 * created by trying numbered names until one is free. A reference can only be written once its
 * journal has been created, since it copies the path and start time from it.
 */
#include "journal/kept.h"

#include <ctime>
#include <filesystem>

#include "framework/afx.h"
#include "journal/csv.h"

std::string KeptNamePrefix(const std::string& project)
{
    const std::string name = AfxFileNameOf(project);
    const std::size_t dot = name.rfind('.');
    // "Plant.v2.mcp" gives "Plant.v2_", as only the last extension goes. A name whose only dot
    // comes first, such as ".mcp", is kept whole, so the prefix is never a bare "_".
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "_";
}

namespace {

std::string FileTime()
{
    const std::time_t now = std::time(nullptr);
    char text[24] = "";
    // The text takes 16 characters and its NUL, within the 24. It has no colons, which Windows
    // forbids in file names, and stays empty if the time cannot be converted.
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", utc);
    return text;
}

// The folder, made when it is missing, and the start of a new file's name in
// it; empty, with why in *why, when there is no folder.
std::string KeptBase(const std::string& project, const std::string& command, std::string* why)
{
    const std::string folder = KeptJournalFolder(why);
    if (folder.empty()) {
        *why = "There is no folder to keep the journal in: " + *why;
        return {};
    }
    if (!AfxCreateFolders(folder, why)) {
        *why = "The folder of the journals cannot be made: " + folder + ": " + *why;
        return {};
    }
    return folder + AfxFolderSeparator() + KeptNamePrefix(project) + FileTime() + "_" + command;
}

bool Exists(const std::string& file)
{
    return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file as a path that names it from any folder.
std::string Absolute(const std::string& file)
{
    std::error_code error;
    if (std::filesystem::path(file).is_absolute()) return file;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? file : here.string() + AfxFolderSeparator() + file;
}

}  // namespace

std::string KeptJournalFolder(std::string* why)
{
    return AfxUserStateFolder({"Retune", "Journals"}, why);
}

std::string CreateKeptJournal(JournalWriter& journal, const JournalHeader& header, const std::string& command)
{
    std::string problem;
    const std::string base = KeptBase(header.project, command, &problem);
    if (base.empty()) return problem;
    // Runs of the same second take the next free name.
    for (int run = 1; run <= 100; ++run) {
        // The first try has no number, so the names run "..._change.csv", "..._change_2.csv" and
        // on to "_100".
        const std::string file = base + (run == 1 ? std::string() : "_" + std::to_string(run)) + ".csv";
        problem = journal.Create(file, header);
        // Only a name already taken is worth another number. A failure with the journal open, or
        // with no such file there, has another cause and is returned at once.
        if (problem.empty() || journal.IsOpen() || !Exists(file)) return problem;
    }
    return problem;
}

std::string KeepReference(const JournalWriter& journal, const JournalHeader& header, const std::string& command)
{
    const auto notKept = [&](const std::string& why) {
        return why + "\nThe journal " + journal.Path() +
               " is not in the project's history: undo --last will not find it; undo it by its name.";
    };
    std::string why;
    const std::string base = KeptBase(header.project, command, &why);
    if (base.empty()) return notKept(why);
    // The time is the journal's own start, not the moment in this file's name. The path is made
    // absolute because a later undo may run from another folder.
    const std::string text = CsvRecord({kReferenceMagic, "1"}) + CsvRecord({"project", header.project}) +
                             CsvRecord({"time", journal.Time()}) + CsvRecord({"journal", Absolute(journal.Path())});
    for (int run = 1; run <= 100; ++run) {
        const std::string file = base + (run == 1 ? std::string() : "_" + std::to_string(run)) + kReferenceExtension;
        AppendFile reference;
        if (!reference.Create(file.c_str(), &why)) {
            if (Exists(file)) continue;
            return notKept(
                std::string("The reference to it cannot be created: ").append(file).append(": ").append(why));
        }
        if (!reference.Append(text) || !reference.Close()) {
            why = reference.Problem();
            // The cause is read before this second Close, and the file is closed before it is
            // removed, since Windows normally refuses to delete an open file. A half-written
            // reference must not stay in the history.
            reference.Close();
            std::remove(file.c_str());
            return notKept(
                std::string("The reference to it cannot be written: ").append(file).append(": ").append(why));
        }
        return {};
    }
    return notKept("No free name for its reference in the folder of the journals.");
}
