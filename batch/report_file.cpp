/*
 * Puts a report into a new file, or in place of an earlier one recognised by its first line. Check
 * comes first, because it stores the path and whether a file is to be replaced, which
 * CheckOutsideProject and Write rely on. Write creates a new file directly, but builds a
 * replacement beside the old file and moves it over only when it is complete and the old file
 * still passes the first-line test.
 */
#include "batch/report_file.h"

#include <cstdio>
#include <cstring>

#include "batch/output.h"
#include "framework/afx.h"

namespace {

const char* const kGiveAnother = "Give the path of a new file outside the project's folder, or of an earlier report.";

}  // namespace

// Whether the file begins with the report's first line: a report of its own
// kind (an earlier one may have Windows' line ends).
bool ReportFile::IsOwnReport(const std::string& path) const
{
    OwnedFile file;
    std::string why;
    if (!file.Open(path.c_str(), "rb", &why)) return false;
    const std::string expected = std::string(m_kind.firstLine) + "\n";
    // One byte more than expected leaves room for "\r\n": for a first line of 10 characters,
    // expected has 11 and up to 12 are read. A shorter or empty file shrinks the buffer and
    // matches neither form.
    std::string start(expected.size() + 1, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), file.Get()));
    return start.rfind(expected, 0) == 0 || start == std::string(m_kind.firstLine) + "\r\n";
}

bool ReportFile::Check(const std::string& path, std::string* refusal)
{
    m_path = path;
    m_replaces = false;
    const std::string folder = AfxFolderOf(path);
    const DWORD folderAttributes = GetFileAttributesA(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *refusal = "retune-batch: the report cannot be written to " + path + ": its folder " + folder +
                   " does not exist. Create the folder, or give a path in one that does.";
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // No attributes are taken to mean that nothing is there yet, so m_replaces stays false and
    // Write creates the path itself.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *refusal = "retune-batch: the report is not written to " + path + ": it is a folder. " + kGiveAnother;
        return false;
    }
    // Only a plain file is looked into: reading a device or a pipe might wait or take what is not ours.
    if ((attributes & FILE_ATTRIBUTE_DEVICE) || !IsOwnReport(path)) {
        *refusal = "retune-batch: the report is not written to " + path + ": the file exists and is no " + m_kind.what +
                   ", the only files " + m_kind.who + " replaces; it is left as it is. " + kGiveAnother;
        return false;
    }
    m_replaces = true;
    return true;
}

// Tests the path that Check stored, so it says nothing useful before Check has run.
bool ReportFile::CheckOutsideProject(const std::string& projectFile, std::string* refusal) const
{
    const std::string projectFolder = AfxFolderOf(projectFile);
    if (!AfxIsInFolder(m_path, projectFolder)) return true;
    *refusal = "retune-batch: the report is not written to " + m_path + ": it lies inside the project's folder " +
               projectFolder + ", which holds the project's own files. " + kGiveAnother;
    return false;
}

bool ReportFile::Write(const std::string& text) const
{
    // An earlier report is replaced only once the new one is whole beside it.
    std::string target = m_path;
    // Looks for a free name: ".new", then ".new2" up to ".new100"; if all are taken, the last is
    // still tried. For a new report the loop does not run and the target is the path itself.
    for (int attempt = 1; m_replaces && attempt <= 100; ++attempt) {
        target = m_path + ".new" + (attempt > 1 ? std::to_string(attempt) : std::string());
        if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    AppendFile file;
    std::string why;
    if (!file.Create(target.c_str(), &why)) {
        Tell("retune-batch: the report cannot be written to " + target + ": " + why + ".");
        return false;
    }
    bool written = file.Append(text);
    if (!written) why = ErrorTextOfLastCall();
    // Close comes first in the condition so that the file is closed even after a failed Append.
    // Its own failure counts too, but does not replace the reason Append gave.
    if (!file.Close() && written) {
        written = false;
        why = ErrorTextOfLastCall();
    }
    if (!written) {
        DeleteFileA(target.c_str());
        Tell("retune-batch: the report could not be written whole to " + target + ": " + why +
             "; nothing is left of it.");
        return false;
    }
    if (!m_replaces) {
        Tell(std::string(m_kind.where) + " is in " + m_path + ", a new file.");
        return true;
    }
    // What the run took for an earlier report must still be one when it is replaced.
    if (!IsOwnReport(m_path)) {
        DeleteFileA(target.c_str());
        Tell("retune-batch: the report is not written to " + m_path + ": while " + m_kind.who +
             " ran, the file there became one that is no " + m_kind.what + "; it is left as it is.");
        return false;
    }
    // Target and path share a folder, so the move only renames; until it succeeds the earlier
    // report is untouched.
    if (!MoveFileExA(target.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        why = ErrorTextOfLastCall();
        DeleteFileA(target.c_str());
        Tell("retune-batch: the earlier report " + m_path + " could not be replaced: " + why +
             "; it is left as it was.");
        return false;
    }
    Tell(std::string(m_kind.where) + " is in " + m_path + ", in place of the earlier report there.");
    return true;
}
