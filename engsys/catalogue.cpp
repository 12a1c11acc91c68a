// The picture catalogue: the "*.PDL" files of the project's picture folder.
#include <string>

#include "dialog/RetuneDlg.h"
#include "engsys/connection.h"

namespace {

constexpr const char* kPictureFolder = "GraCS";
constexpr const char* kPicturePattern = "*.PDL";
constexpr char kSeparator = '/';

// The picture folder as spelled on disk: "GraCS" itself, or else the one
// folder whose name equals it but for letter case. Empty when there is none.
std::string FindPictureFolder(const std::string& projectFolder)
{
    CFileFind finder;
    std::string found;
    int caseVariants = 0;
    BOOL more = finder.FindFile((projectFolder + kSeparator + kPictureFolder).c_str());
    while (more) {
        more = finder.FindNextFile();
        if (!finder.IsDirectory())
            continue;
        const CString name = finder.GetFileName();
        if (name == kPictureFolder)
            return kPictureFolder;
        if (name.CompareNoCase(kPictureFolder) == 0) {
            found = name.str();
            ++caseVariants;
        }
    }
    return caseVariants == 1 ? found : std::string();
}

}  // namespace

void CRetuneDlg::BuildPictureCatalogue()
{
    const std::string& projectFile = g_szProjectFile.str();
    const std::size_t lastSeparator = projectFile.find_last_of("/\\");

    m_strProjectPath = g_szProjectFile;
    m_cbPicture.ResetContent();

    // A path without a folder names no picture folder: the list stays empty.
    if (lastSeparator == std::string::npos)
        return;
    const std::string projectFolder = projectFile.substr(0, lastSeparator);
    const std::string pictureFolder = FindPictureFolder(projectFolder);
    if (pictureFolder.empty())
        return;
    const std::string pattern = projectFolder + kSeparator + pictureFolder + kSeparator + kPicturePattern;

    CFileFind finder;
    BOOL more = finder.FindFile(pattern.c_str());
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory())
            continue;
        m_cbPicture.AddString(finder.GetFileName());
    }
    finder.Close();
}
