#include "journal/project_lock.h"

#include <cstdint>
#include <cstdio>

#include "framework/afx.h"

namespace {

// The file that stands for a project whose own file cannot be opened: named
// by the project's file name and a hash of its whole path.
std::string StandInFile(const std::string& project)
{
    std::string why;
    const std::string folder = AfxUserStateFolder({"Retune", "Locks"}, &why);
    if (folder.empty() || !AfxCreateFolders(folder, &why)) return {};
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : project) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    std::string file = folder + AfxFolderSeparator() + AfxFileNameOf(project) + "-" + hex + ".lock";
    // Made once and never removed: a lock's file that vanished under a
    // holder would let the next run take a lock of its own.
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        OwnedFile made;
        if (!made.Open(file.c_str(), "ab", &why)) return {};
    }
    return file;
}

}  // namespace

ProjectLock::Outcome ProjectLock::Take(const std::string& project, bool exclusive)
{
    BOOL taken = FALSE;
    if (m_lock.Take(project.c_str(), exclusive, &taken)) return Outcome::kTaken;
    if (taken) return Outcome::kHeld;
    const std::string standIn = StandInFile(project);
    if (standIn.empty()) return Outcome::kUnavailable;
    if (m_lock.Take(standIn.c_str(), exclusive, &taken)) return Outcome::kTaken;
    return taken ? Outcome::kHeld : Outcome::kUnavailable;
}
