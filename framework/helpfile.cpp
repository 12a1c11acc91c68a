// Help files are in a format of our own, UTF-8 text:
//
//   #topic <number> <title>
//   <text of the topic>
//
// A line "#topic" followed by the context number (decimal, or hexadecimal
// after "0x") and the topic's title starts a topic; the lines up to the next
// such line are its text, an empty line separating paragraphs. Lines before
// the first topic are not shown.
#include "framework/helpfile.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "framework/afxwin.h"

namespace {

// The context number of a "#topic" line, and where its title starts.
std::optional<DWORD> TopicNumber(const std::string& line, std::size_t* titleStart)
{
    constexpr std::string_view kTopic = "#topic ";
    if (line.rfind(kTopic, 0) != 0) return std::nullopt;
    const std::size_t start = line.find_first_not_of(' ', kTopic.size());
    if (start == std::string::npos) return std::nullopt;
    const bool hex = line.compare(start, 2, "0x") == 0 || line.compare(start, 2, "0X") == 0;
    const std::size_t digits = start + (hex ? 2 : 0);
    std::size_t end = digits;
    DWORD number = 0;
    for (; end < line.size() && line[end] != ' '; ++end) {
        const char c = line[end];
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        number = number * (hex ? 16 : 10) + static_cast<DWORD>(value);
    }
    if (end == digits) return std::nullopt;
    const std::size_t title = line.find_first_not_of(' ', end);
    *titleStart = title == std::string::npos ? line.size() : title;
    return number;
}

// Paths stand on lines of their own: no line break of ours falls inside one.
constexpr const char* kPutItBack =
    "\nPut the help file that came with the program beside it under this name, then press F1 again.";

}  // namespace

namespace afx {

std::optional<HelpTopic> FindTopic(std::istream& in, DWORD context)
{
    std::optional<HelpTopic> topic;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t titleStart = 0;
        if (const std::optional<DWORD> number = TopicNumber(line, &titleStart)) {
            if (topic) break;
            if (*number == context) topic = HelpTopic{line.substr(titleStart), {}};
        } else if (topic) {
            topic->text += line;
            topic->text += '\n';
        }
    }
    return topic;
}

// Opens the topic in the realisation's viewer; what goes wrong is told in a
// message box.
void ShowHelp(const std::string& helpFile, DWORD context)
{
    std::ifstream in(helpFile, std::ios::binary);
    if (!in) {
        AfxMessageBox(("Cannot open the help file\n" + helpFile + kPutItBack).c_str(), MB_ICONWARNING);
        return;
    }
    const std::optional<HelpTopic> topic = FindTopic(in, context);
    if (!topic) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%X", static_cast<unsigned>(context));
        AfxMessageBox(("The help file\n" + helpFile + "\nhas no topic " + number + "." + kPutItBack).c_str(),
                      MB_ICONWARNING);
        return;
    }
    ShowHelpTopic(*topic);
}

}  // namespace afx
