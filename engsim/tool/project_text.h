// Project text: a project folder as readable, stable text (format in
// engsim/README.md), for test fixtures and for looking into a project.
#pragma once

#include <string>
#include <string_view>

namespace engsim {

// Creates <folder> (and its parents), the project file and GraCS with its
// pictures from project text. Refuses to overwrite an existing file.
bool LoadProjectText(const std::string& text, const std::string& folder, std::string* error);

// The whole project, or one picture of it (named as under GraCS), as project
// text. On failure: an empty text, and the reason in *error when given.
std::string DumpProject(const std::string& projectFile, const std::string& picture = "", std::string* error = nullptr);

// A name quoted as the trace, the error texts and the project text show it.
std::string Quoted(std::string_view bytes);

}  // namespace engsim
