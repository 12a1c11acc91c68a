// The picture catalogue: the "*.PDL" files directly in the folder "GraCS"
// beside the project file.
#pragma once

#include <functional>
#include <string>

#include "framework/afx.h"

// Calls addPicture with the file name of each picture of the project, in the
// order the file system reports them. Returns what the user is to be told
// when the picture folder exists but cannot be listed; empty otherwise (also
// for a missing folder, which holds no pictures).
std::string ListPictures(const std::string& projectFile, const std::function<void(const CString&)>& addPicture);
