// The picture catalogue: the "*.PDL" files of the project's picture folder.
#include "engsys/catalogue.h"

namespace {

constexpr const char* kPictureFolder = "GraCS";
constexpr const char* kPicturePattern = "*.PDL";
constexpr const char* kPictureExtension = ".PDL";

// Why a folder search failed, when the failure is more than "nothing there":
// nullptr for a folder that is missing or holds no match.
const char* ListingProblem(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return nullptr;
    case ERROR_FILENAME_EXCED_RANGE: return "a name in the path is too long for this system";
    case ERROR_ACCESS_DENIED: return "access to the folder is denied";
    default: return "the system could not list the folder";
    }
}

// What the user can do about it.
const char* ListingStep(DWORD error)
{
    switch (error) {
    case ERROR_FILENAME_EXCED_RANGE: return "Move the project to a shorter path, then start Retune again.";
    case ERROR_ACCESS_DENIED: return "Ask for the right to read this folder, then start Retune again.";
    default: return "Check the folder and the disk it is on, then start Retune again.";
    }
}

std::string TellListingProblem(const std::string& folder, DWORD error)
{
    return "The pictures of the project cannot be listed: " + std::string(ListingProblem(error)) + ".\nFolder:\n" +
           folder + "\nNo picture can be browsed or changed. " + ListingStep(error);
}

// A project without its picture folder is not a project without pictures.
std::string TellPictureFolderMissing(const std::string& projectFolder)
{
    return "The project's pictures folder is missing.\nLooked for:\n" + projectFolder + AfxFolderSeparator() +
           kPictureFolder +
           "\nNo picture can be browsed or changed. If the pictures were moved, put them back there (or a kept "
           "copy of them), then start Retune again.";
}

// The picture folder as spelled on disk: "GraCS" itself, or else the one
// folder whose name equals it but for letter case. Empty when there is none;
// *error says why the project folder could not be searched, if it could not
// (0 when it could, or when it is only missing).
std::string FindPictureFolder(const std::string& projectFolder, DWORD* error)
{
    CFileFind finder;
    std::string found;
    int caseVariants = 0;
    BOOL more = finder.FindFile((projectFolder + AfxFolderSeparator() + kPictureFolder).c_str());
    *error = 0;
    if (!more && ListingProblem(GetLastError())) *error = GetLastError();
    while (more) {
        more = finder.FindNextFile();
        if (!finder.IsDirectory()) continue;
        const CString name = finder.GetFileName();
        if (name == kPictureFolder) return kPictureFolder;
        if (name.CompareNoCase(kPictureFolder) == 0) {
            found = name.str();
            ++caseVariants;
        }
    }
    return caseVariants == 1 ? found : std::string();
}

}  // namespace

bool IsPictureFileName(const std::string& name)
{
    const std::size_t length = std::char_traits<char>::length(kPictureExtension);
    return name.size() >= length && CString(name.substr(name.size() - length)).CompareNoCase(kPictureExtension) == 0;
}

std::string ListPictures(const std::string& projectFile, const std::function<void(const CString&)>& addPicture)
{
    const std::size_t lastSeparator = AfxFindLastFolderSeparator(projectFile);

    // A path without a folder names no picture folder: there is none to list.
    if (lastSeparator == std::string::npos) return {};
    const std::string projectFolder = projectFile.substr(0, lastSeparator);
    DWORD error = 0;
    const std::string pictureFolder = FindPictureFolder(projectFolder, &error);
    if (error) return TellListingProblem(projectFolder, error);
    if (pictureFolder.empty()) return TellPictureFolderMissing(projectFolder);
    const std::string folder = projectFolder + AfxFolderSeparator() + pictureFolder;

    CFileFind finder;
    BOOL more = finder.FindFile((folder + AfxFolderSeparator() + kPicturePattern).c_str());
    std::string told;
    if (!more) {
        if (const DWORD listingError = GetLastError(); ListingProblem(listingError))
            told = TellListingProblem(folder, listingError);
    }
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory() || !IsPictureFileName(finder.GetFileName().str())) continue;
        addPicture(finder.GetFileName());
    }
    finder.Close();
    return told;
}

std::string PictureFolderPath(const std::string& projectFile)
{
    const std::size_t lastSeparator = AfxFindLastFolderSeparator(projectFile);
    if (lastSeparator == std::string::npos) return {};
    const std::string projectFolder = projectFile.substr(0, lastSeparator);
    DWORD error = 0;
    const std::string pictureFolder = FindPictureFolder(projectFolder, &error);
    return pictureFolder.empty() ? std::string() : projectFolder + AfxFolderSeparator() + pictureFolder;
}
