#include "batch/history_page.h"

#include <cstdio>

#include "batch/output.h"
#include "framework/afx.h"
#include "win32/win32.h"

namespace {

// A cell's text as the page holds it: in UTF-8, which the page declares,
// and escaped. A text that is none of the system's code page keeps its bytes.
std::string Escaped(const std::string& text)
{
    std::string utf8;
    if (!TextInCodePage(text, TextCodePage(), kUtf8CodePage, &utf8)) utf8 = text;
    std::string escaped;
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        case '\t':
        case '\n':
        case '\r': escaped += c; break;
        default:
            // Other control characters have no place in a page.
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F')
                escaped += "&#xFFFD;";
            else
                escaped += c;
        }
    }
    return escaped;
}

// Inline, and for paper: A4 and Letter alike, the column names again on
// every page, no row split across two.
constexpr const char* kStyle =
    "@page { margin: 12mm; }\n"
    "body { font-family: sans-serif; font-size: 10pt; color: #000; background: #fff; margin: 0 auto; "
    "max-width: 280mm; }\n"
    "h1 { font-size: 14pt; margin: 0 0 4pt; }\n"
    "p { margin: 0 0 3pt; }\n"
    "table { border-collapse: collapse; width: 100%; margin-top: 8pt; font-size: 8pt; }\n"
    "thead { display: table-header-group; }\n"
    "tr { break-inside: avoid; page-break-inside: avoid; }\n"
    "th, td { border: 0.5pt solid #888; padding: 2pt 3pt; text-align: left; vertical-align: top; "
    "white-space: pre-wrap; overflow-wrap: anywhere; }\n"
    "th { background: #eee; }\n";

}  // namespace

std::string HistoryPage(const std::string& title, const std::vector<std::string>& lines,
                        const std::vector<std::vector<std::string>>& rows)
{
    std::string page = std::string(kHistoryPageFirstLine) + "\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>" + Escaped(title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
    page += "<h1>" + Escaped(title) + "</h1>\n";
    for (const std::string& line : lines) page += "<p>" + Escaped(line) + "</p>\n";
    page += "<table>\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const char* cell = r == 0 ? "th" : "td";
        page += r == 0 ? "<thead><tr>" : "<tr>";
        for (const std::string& text : rows[r])
            page += std::string("<") + cell + ">" + Escaped(text) + "</" + cell + ">";
        page += r == 0 ? "</tr></thead>\n<tbody>\n" : "</tr>\n";
    }
    page += "</tbody>\n</table>\n</body>\n</html>\n";
    return page;
}

namespace {

// Whether the file begins with the page's first line (an earlier page may
// have been given Windows' line ends).
bool IsHistoryPage(const std::string& path)
{
    OwnedFile file;
    std::string why;
    if (!file.Open(path.c_str(), "rb", &why)) return false;
    const std::string first = kHistoryPageFirstLine;
    std::string start(first.size() + 2, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), file.Get()));
    return start.rfind(first + "\n", 0) == 0 || start == first + "\r\n";
}

const char* const kGiveAnother =
    "Give the path of a new file outside the project's folder, or of an earlier page of journals --html.";

// Why the page may not go to `path`; empty when it may. *replaces: it takes
// the place of an earlier page.
std::string Refusal(const std::string& path, const std::vector<std::string>& projects, bool* replaces)
{
    const std::string refused = "retune-batch: the history is not written to " + path + ": ";
    const std::string folder = AfxFolderOf(path);
    const DWORD folderAttributes = GetFileAttributesA(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return refused + "its folder " + folder +
               " does not exist. Create the folder, or give a path in one that does.";
    for (const std::string& project : projects)
        if (!project.empty() && AfxIsInFolder(path, AfxFolderOf(project)))
            return refused + "it lies inside the project's folder " + AfxFolderOf(project) +
                   ", which holds the project's own files. " + kGiveAnother;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    *replaces = attributes != INVALID_FILE_ATTRIBUTES;
    if (!*replaces) return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refused + "it is a folder. " + kGiveAnother;
    // Only a plain file is looked into: reading a device or a pipe might wait or take what is not ours.
    if ((attributes & FILE_ATTRIBUTE_DEVICE) || !IsHistoryPage(path))
        return refused +
               "the file exists and is no page of retune-batch journals --html, the only files it replaces; " +
               "it is left as it is. " + kGiveAnother;
    return {};
}

}  // namespace

bool WriteHistoryPage(const std::string& path, const std::vector<std::string>& projects, const std::string& page)
{
    bool replaces = false;
    if (const std::string refusal = Refusal(path, projects, &replaces); !refusal.empty()) {
        Tell(refusal);
        return false;
    }
    // An earlier page is replaced only once the new one is whole beside it.
    std::string target = path;
    for (int attempt = 1; replaces && attempt <= 100; ++attempt) {
        target = path + ".new" + (attempt > 1 ? std::to_string(attempt) : std::string());
        if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    AppendFile file;
    std::string why;
    if (!file.Create(target.c_str(), &why)) {
        Tell("retune-batch: the history cannot be written to " + target + ": " + why + ".");
        return false;
    }
    bool written = file.Append(page);
    if (!written) why = file.Problem();
    if (!file.Close() && written) {
        written = false;
        why = file.Problem();
    }
    if (!written) {
        DeleteFileA(target.c_str());
        Tell("retune-batch: the history could not be written whole to " + target + ": " + why +
             "; nothing is left of it.");
        return false;
    }
    if (!replaces) {
        Tell("The history is in " + path + ", a new file.");
        return true;
    }
    // What was taken for an earlier page must still be one when it is replaced.
    if (!IsHistoryPage(path)) {
        DeleteFileA(target.c_str());
        Tell("retune-batch: the history is not written to " + path +
             ": meanwhile the file there became one that is no page of journals --html; it is left as it is.");
        return false;
    }
    if (!MoveFileExA(target.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        why = ErrorTextOfLastCall();
        DeleteFileA(target.c_str());
        Tell("retune-batch: the earlier page " + path + " could not be replaced: " + why + "; it is left as it was.");
        return false;
    }
    Tell("The history is in " + path + ", in place of the earlier page there.");
    return true;
}
