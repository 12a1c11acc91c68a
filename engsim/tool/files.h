// Small file-system helpers of the tool side.
#pragma once

#include <string>

namespace engsim {

// Creates a folder and its parents; an existing folder is fine.
bool MakeFolders(const std::string& path, std::string* error);
// Creates a file that must not exist yet.
bool WriteNewFile(const std::string& path, const std::string& content, std::string* error);
bool ReadFile(const std::string& path, std::string* content, std::string* error);
bool Exists(const std::string& path);

}  // namespace engsim
