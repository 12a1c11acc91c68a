#include "batch/apply_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "batch/options.h"
#include "framework/afx.h"
#include "journal/csv.h"

namespace {

// The columns the file needs, as `links` names them; others are passed over.
enum Column { kPicture, kObject, kProperty, kCycle, kNewCycle, kColumnCount };
constexpr const char* kColumnNames[kColumnCount] = {"picture", "object", "property", "cycle", "new cycle"};
constexpr const char* kNameColumns[] = {"picture", "object", "property"};

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Where each needed column is in the header; empty when one is missing.
std::optional<std::vector<std::size_t>> FindColumns(const std::vector<std::string>& header)
{
    std::vector<std::size_t> at(kColumnCount, header.size());
    for (std::size_t i = header.size(); i-- > 0;)
        for (std::size_t column = 0; column < kColumnCount; ++column)
            if (CString(Trimmed(header[i]).c_str()).CompareNoCase(kColumnNames[column]) == 0) at[column] = i;
    if (std::find(at.begin(), at.end(), header.size()) != at.end()) return {};
    return at;
}

}  // namespace

std::string Place(const ApplyRow& row)
{
    return "picture \"" + row.picture + "\", object \"" + row.object + "\", property \"" + row.property + "\"";
}

std::vector<std::string> ReadApplyFile(const std::string& file, std::vector<ApplyRow>* rows, long* without)
{
    *without = 0;
    OwnedFile owned;
    if (std::string why; !owned.Open(file.c_str(), "rb", &why))
        return {"The file cannot be opened: " + file + ": " + why};
    FILE* const in = owned.Get();
    // A spreadsheet's UTF-8 file begins with a byte-order mark; its names are
    // then matched in the engineering system's code page. Without one, the
    // file is in that code page, as `links` writes it.
    char mark[3] = {};
    const bool utf8 = std::fread(mark, 1, 3, in) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0;
    if (!utf8) std::rewind(in);
    const long start = std::ftell(in);

    std::vector<std::pair<long, std::string>> problems;  // each with its line
    const auto bad = [&](long line, const std::string& why) {
        problems.emplace_back(line, "Line " + std::to_string(line) + ": " + why);
    };
    const auto said = [&] {
        // Each bad line in the order of the file.
        std::stable_sort(problems.begin(), problems.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> lines;
        lines.reserve(problems.size());
        for (auto& problem : problems) lines.push_back(std::move(problem.second));
        return lines;
    };
    // Comma or semicolon: the one by which the header names the columns.
    std::vector<std::string> fields;
    std::optional<std::vector<std::size_t>> columns;
    char separator = ',';
    for (const char tried : {',', ';'}) {
        std::fseek(in, start, SEEK_SET);
        CsvReader header(in, tried);
        if (header.Next(&fields) && (columns = FindColumns(fields))) {
            separator = tried;
            break;
        }
    }
    if (!columns) {
        bad(1, "the first line names no columns \"picture\", \"object\", \"property\", \"cycle\" and \"new cycle\" "
               "(separated by commas or by semicolons), as \"links\" writes them with a column \"new cycle\" added");
        return said();
    }
    CsvReader reader(in, separator);
    std::fseek(in, start, SEEK_SET);
    reader.Next(&fields);
    const UINT codePage = TextCodePage();
    // A file holds few cycle texts, on many rows.
    std::unordered_map<std::string, std::optional<UpdateCycle>> cycles;
    const auto parseCycle = [&](const std::string& text) {
        const auto [known, added] = cycles.try_emplace(text);
        if (added) known->second = ParseCycle(text);
        return known->second;
    };
    while (reader.Next(&fields)) {
        const long line = reader.Line();
        const auto field = [&](Column column) {
            const std::size_t at = (*columns)[column];
            return at < fields.size() ? fields[at] : std::string();
        };
        const std::string newCycleText = Trimmed(field(kNewCycle));
        if (newCycleText.empty()) {
            // Blank lines, and rows left alone, as spreadsheets leave them.
            if (std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return !f.empty(); })) ++*without;
            continue;
        }
        ApplyRow row;
        row.line = line;
        const std::size_t before = problems.size();
        const std::optional<UpdateCycle> newCycle = parseCycle(newCycleText);
        if (!newCycle)
            bad(line, "the new cycle \"" + newCycleText +
                          "\" is no cycle to set: give a list text such as \"500 ms\" or " +
                          "\"Upon Change\", or a code (0 to 15, 235, 255)");
        const std::string cycleText = Trimmed(field(kCycle));
        const std::optional<UpdateCycle> cycle = parseCycle(cycleText);
        if (!cycle)
            bad(line, "the cycle \"" + cycleText + "\" is none that Retune changes: a link is set only from a cycle " +
                          "of the dialog's lists");
        std::string* names[] = {&row.picture, &row.object, &row.property};
        for (int column = kPicture; column <= kProperty; ++column) {
            const std::string name = field(static_cast<Column>(column));
            if (name.find('\0') != std::string::npos) {
                bad(line, std::string("the ") + kNameColumns[column] + " name holds a NUL");
            } else if (!TextInCodePage(name, utf8 ? kUtf8CodePage : codePage, codePage, names[column])) {
                bad(line, std::string("the ") + kNameColumns[column] + " name has no form in the code page " +
                              std::to_string(codePage) + " of the engineering system's names");
            }
        }
        if (row.picture.empty() && problems.size() == before) bad(line, "the row names no picture");
        if (problems.size() != before) continue;
        row.cycle = *cycle;
        row.newCycle = *newCycle;
        rows->push_back(std::move(row));
    }
    // The same link on two rows: found side by side once the rows are in order.
    std::vector<const ApplyRow*> order;
    order.reserve(rows->size());
    for (const ApplyRow& row : *rows) order.push_back(&row);
    const auto key = [](const ApplyRow* row) { return std::tie(row->picture, row->object, row->property, row->line); };
    std::sort(order.begin(), order.end(), [&](const ApplyRow* a, const ApplyRow* b) { return key(a) < key(b); });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const ApplyRow& earlier = *order[i - 1];
        const ApplyRow& row = *order[i];
        if (row.picture == earlier.picture && row.object == earlier.object && row.property == earlier.property)
            bad(row.line, "the same link as line " + std::to_string(earlier.line) + ": " + Place(row));
    }
    if (!reader.LastComplete() && std::feof(in)) bad(reader.Line(), "the file ends inside a quoted field");
    if (std::ferror(in)) problems.emplace_back(0, "The file cannot be read: " + file + ": " + std::strerror(errno));
    return said();
}
