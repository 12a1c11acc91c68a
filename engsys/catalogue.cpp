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

std::string TellListingProblem(const std::string& folder, const char* problem)
{
    return "The pictures of the project cannot be listed: " + std::string(problem) + ".\nFolder: " + folder +
           "\nNo picture can be browsed or changed.";
}

// A project without its picture folder is not a project without pictures.
std::string TellPictureFolderMissing(const std::string& projectFolder)
{
    return "The project's pictures folder is missing.\nLooked for: " + projectFolder + AfxFolderSeparator() +
           kPictureFolder + "\nNo picture can be browsed or changed.";
}

// The picture folder as spelled on disk: "GraCS" itself, or else the one
// folder whose name equals it but for letter case. Empty when there is none;
// *problem says why the project folder could not be searched, if it could not.
std::string FindPictureFolder(const std::string& projectFolder, const char** problem)
{
    CFileFind finder;
    std::string found;
    int caseVariants = 0;
    BOOL more = finder.FindFile((projectFolder + AfxFolderSeparator() + kPictureFolder).c_str());
    *problem = more ? nullptr : ListingProblem(GetLastError());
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
    const char* problem = nullptr;
    const std::string pictureFolder = FindPictureFolder(projectFolder, &problem);
    if (problem) return TellListingProblem(projectFolder, problem);
    if (pictureFolder.empty()) return TellPictureFolderMissing(projectFolder);
    const std::string folder = projectFolder + AfxFolderSeparator() + pictureFolder;

    CFileFind finder;
    BOOL more = finder.FindFile((folder + AfxFolderSeparator() + kPicturePattern).c_str());
    std::string told;
    if (!more) {
        if (const char* listingProblem = ListingProblem(GetLastError()))
            told = TellListingProblem(folder, listingProblem);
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
    const char* problem = nullptr;
    const std::string pictureFolder = FindPictureFolder(projectFolder, &problem);
    return pictureFolder.empty() ? std::string() : projectFolder + AfxFolderSeparator() + pictureFolder;
}
