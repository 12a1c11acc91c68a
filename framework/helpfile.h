// The program's help file: topics found by their context number.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "win32/win32.h"

namespace afx {

struct HelpTopic {
    std::string title;
    std::string text;  // UTF-8, lines ended by '\n', paragraphs by an empty line
};

std::optional<HelpTopic> FindTopic(std::istream& in, DWORD context);

// Shows topic `context` of the help file, or a message box saying why not.
void ShowHelp(const std::string& helpFile, DWORD context);
// Each realisation's viewer: shows the topic, in front.
void ShowHelpTopic(const HelpTopic& topic);

}  // namespace afx
