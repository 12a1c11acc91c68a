// Which of the projects open in the engineering system a run works on.
#pragma once

#include <string>

// Chooses the project asked for with --project (`asked`), or the only one
// open when nothing is asked; *project holds the connection's project on
// entry. FALSE, told with the projects open, when there is no such choice.
bool ChooseOpenProject(const std::string& asked, std::string* project);
