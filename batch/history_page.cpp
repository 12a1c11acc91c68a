/*
 * Builds one self-contained HTML page from a title, some lines and a table of rows, and writes it
 * to disk once its path has passed the checks. HistoryPage makes the text, and WriteHistoryPage
 * puts it in the file. Both use kHistoryPageFirstLine: the page begins with it, and the kind given
 * to ReportFile carries the same text, so the two must stay alike. Every caller's text enters the
 * page through Escaped.
 */
#include "batch/history_page.h"

#include <cstdio>

#include "batch/output.h"
#include "batch/report_file.h"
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
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and count as a control character.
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
    // Row 0 becomes the head in th cells, and its end also opens the tbody that is closed after
    // the loop, so `rows` must hold at least the column names.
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

constexpr ReportKind kHistoryPageKind = {kHistoryPageFirstLine, "page of retune-batch journals --html",
                                         "journals --html", "The history"};

}  // namespace

bool WriteHistoryPage(const std::string& path, const std::vector<std::string>& projects, const std::string& page)
{
    ReportFile file(kHistoryPageKind);
    std::string refusal;
    // The && stops at the first refusal, so `refusal` keeps the reason that is told. Empty project
    // names are passed over: RunJournals puts one in the list when it runs for all projects.
    bool allowed = file.Check(path, &refusal);
    for (const std::string& project : projects)
        allowed = allowed && (project.empty() || file.CheckOutsideProject(project, &refusal));
    if (!allowed) {
        Tell(refusal);
        return false;
    }
    return file.Write(page);
}
