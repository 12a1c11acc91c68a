// The picture catalogue: the "*.PDL" files of the project's picture folder.
#include <string>

#include "engsys/catalogue.h"

#include "dialog/RetuneDlg.h"
#include "engsys/connection.h"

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

void TellListingProblem(const std::string& folder, const char* problem)
{
    const std::string text = "The pictures of the project cannot be listed: " + std::string(problem) +
                             ".\nFolder: " + folder + "\nNo picture can be browsed or changed.";
    AfxMessageBox(text.c_str());
}

// A project without its picture folder is not a project without pictures.
void TellPictureFolderMissing(const std::string& projectFolder)
{
    const std::string text = "The project's pictures folder is missing.\nLooked for: " + projectFolder +
                             AfxFolderSeparator() + kPictureFolder + "\nNo picture can be browsed or changed.";
    AfxMessageBox(text.c_str());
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

void CRetuneDlg::BuildPictureCatalogue()
{
    const std::string& projectFile = g_szProjectFile.str();
    const std::size_t lastSeparator = AfxFindLastFolderSeparator(projectFile);

    m_strProjectPath = g_szProjectFile;
    m_cbPicture.ResetContent();

    // A path without a folder names no picture folder: the list stays empty.
    if (lastSeparator == std::string::npos) return;
    const std::string projectFolder = projectFile.substr(0, lastSeparator);
    const char* problem = nullptr;
    const std::string pictureFolder = FindPictureFolder(projectFolder, &problem);
    if (problem)
        TellListingProblem(projectFolder, problem);
    else if (pictureFolder.empty())
        TellPictureFolderMissing(projectFolder);
    if (pictureFolder.empty()) return;
    const std::string folder = projectFolder + AfxFolderSeparator() + pictureFolder;

    CFileFind finder;
    BOOL more = finder.FindFile((folder + AfxFolderSeparator() + kPicturePattern).c_str());
    if (!more) {
        if (const char* listingProblem = ListingProblem(GetLastError())) TellListingProblem(folder, listingProblem);
    }
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory() || !IsPictureFileName(finder.GetFileName().str())) continue;
        m_cbPicture.AddString(finder.GetFileName());
    }
    finder.Close();
}
