// The picture catalogue: the "*.PDL" files directly in the folder "GraCS"
// beside the project file.
#pragma once

#include <functional>
#include <string>

#include "framework/afx.h"

// A picture file's own name ends in ".PDL", in any letter case. The system's
// search for "*.PDL" returns more than that: names whose short 8.3 form ends
// so, and (under Wine) names whose extension only begins so, such as a kept
// copy "X.PDL_old" or the stand-in's "X.PDL-wal".
bool IsPictureFileName(const std::string& name);

// Calls addPicture with the file name of each picture of the project, in the
// order the file system reports them. Returns what the user is to be told
// when the picture folder is missing or cannot be listed; empty otherwise.
std::string ListPictures(const std::string& projectFile, const std::function<void(const CString&)>& addPicture);

// The project's picture folder as spelled on disk, with the project's folder
// before it; empty when there is none.
std::string PictureFolderPath(const std::string& projectFile);

// Why a picture whose file name has no form in the system's code page, and
// no short name, cannot be opened (AfxIsNameWithoutForm), and what to do.
inline constexpr const char* kNameWithoutFormCause =
    "its file name has characters that the system's code page lacks, and the file system gives it no short name, "
    "so the engineering system's libraries cannot be given its name";
inline constexpr const char* kNameWithoutFormStep =
    "Rename the picture file with characters of the system's code page, then start Retune again.";
// Why no picture can be reached when the project's own path, as the
// engineering system gives it, holds characters replaced by the code page.
inline constexpr const char* kPathWithoutFormCause =
    "the project's path has characters that the system's ANSI code page cannot write, so the engineering system's "
    "8-bit calls cannot reach the project's files";
