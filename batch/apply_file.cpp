#include "batch/apply_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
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

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-8 checked piece by piece: a character may begin in one piece and end
// in the next. Overlong forms, surrogates and codes past U+10FFFF are no UTF-8.
class Utf8Check {
public:
    // FALSE once the bytes so far are no UTF-8.
    bool Feed(std::string_view bytes)
    {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (m_owed > 0) {
                if (byte < m_low || byte > m_high) return m_valid = false;
                m_low = 0x80;
                m_high = 0xBF;
                --m_owed;
            } else if (byte >= 0x80) {
                if (byte >= 0xC2 && byte <= 0xDF) {
                    m_owed = 1;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    m_owed = 2;
                    if (byte == 0xE0) m_low = 0xA0;
                    if (byte == 0xED) m_high = 0x9F;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    m_owed = 3;
                    if (byte == 0xF0) m_low = 0x90;
                    if (byte == 0xF4) m_high = 0x8F;
                } else {
                    return m_valid = false;
                }
            }
        }
        return true;
    }
    // Whether all the bytes fed were UTF-8, the last character whole.
    bool Whole() const { return m_valid && m_owed == 0; }

private:
    bool m_valid = true;
    int m_owed = 0;  // continuation bytes still to come
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;  // the range of the next one
};

// What a pass over the file's bytes, before its rows are read, tells of it.
struct FirstPass {
    std::string head;  // its first bytes, as many as one read takes
    bool ascii = true;
    bool utf8 = true;  // valid UTF-8 throughout
};

FirstPass ReadFirstPass(FILE* in)
{
    FirstPass pass;
    Utf8Check check;
    std::string piece(std::size_t{64} * 1024, '\0');
    for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), in)) > 0;) {
        const std::string_view bytes(piece.data(), got);
        if (pass.head.empty()) pass.head = bytes;
        if (pass.ascii) pass.ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; });
        if (!check.Feed(bytes)) break;
    }
    pass.utf8 = check.Whole();
    return pass;
}

// How a UTF-16 text is written ("little-endian, with a byte-order mark"),
// by its mark or by its zero bytes: Latin letters have one in every other
// byte, 8-bit text hardly ever any. Empty for other text.
std::string Utf16Form(std::string_view head)
{
    if (head.starts_with("\xFF\xFE")) return "little-endian, with a byte-order mark";
    if (head.starts_with("\xFE\xFF")) return "big-endian, with a byte-order mark";
    const std::size_t pairs = std::min<std::size_t>(head.size(), 64) / 2;
    std::size_t little = 0;
    std::size_t big = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        const char first = head[2 * i];
        const char second = head[2 * i + 1];
        if (first != 0 && second == 0) ++little;
        if (first == 0 && second != 0) ++big;
    }
    if (pairs > 0 && 2 * little >= pairs) return "little-endian, without a byte-order mark";
    if (pairs > 0 && 2 * big >= pairs) return "big-endian, without a byte-order mark";
    return {};
}

// The first line when it is a spreadsheet's "sep=..." (letter case of no
// account), without its line end; empty when it is none.
std::string_view SepLine(std::string_view text)
{
    const std::string_view line = text.substr(0, text.find('\n'));
    if (line.size() < 4 || CString(std::string(line.substr(0, 4))).CompareNoCase("sep=") != 0) return {};
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

std::string Place(const ApplyRow& row)
{
    return "picture \"" + row.picture + "\", object \"" + row.object + "\", property \"" + row.property + "\"";
}

std::string ApplyFileTextLine(ApplyFileText text, UINT codePage)
{
    if (codePage == 0) {
        const char* const names = "; names here have no code page: they are matched byte for byte.";
        switch (text) {
        case ApplyFileText::kAscii: return std::string("Read as plain ASCII") + names;
        case ApplyFileText::kUtf8Mark: return std::string("Read as UTF-8 (it begins with a byte-order mark)") + names;
        case ApplyFileText::kUtf8:
            return std::string("Read as UTF-8 (no byte-order mark, valid UTF-8 throughout)") + names;
        case ApplyFileText::kCodePage: return std::string("Read as bytes (no byte-order mark, and not UTF-8)") + names;
        }
    }
    const std::string page = "code page " + std::to_string(codePage) + ", the engineering system's";
    switch (text) {
    case ApplyFileText::kAscii: return "Read in " + page + " (the file is plain ASCII).";
    case ApplyFileText::kUtf8Mark:
        return "Read as UTF-8 (it begins with a byte-order mark); its names are turned into " + page + ".";
    case ApplyFileText::kUtf8:
        return "Read as UTF-8 (no byte-order mark, valid UTF-8 throughout); its names are turned into " + page + ".";
    case ApplyFileText::kCodePage: return "Read in " + page + " (no byte-order mark, and not UTF-8).";
    }
    return {};
}

std::vector<std::string> ReadApplyFile(const std::string& file, std::vector<ApplyRow>* rows, long* without,
                                       ApplyFileText* taken)
{
    *without = 0;
    *taken = ApplyFileText::kAscii;
    OwnedFile owned;
    if (std::string why; !owned.Open(file.c_str(), "rb", &why))
        return {"The file cannot be opened: " + file + ": " + why};
    FILE* const in = owned.Get();
    const FirstPass pass = ReadFirstPass(in);
    if (std::ferror(in)) return {"The file cannot be read: " + file + ": " + std::strerror(errno)};
    const UINT codePage = TextCodePage();
    const std::string_view head = pass.head;
    if (head.empty() || head == kUtf8Mark)
        return {"The file is empty: it should hold the CSV of \"links\" with a column \"new cycle\" added."};
    if (const std::string utf16 = Utf16Form(head); !utf16.empty())
        return {"The file is UTF-16 (" + utf16 + "), which apply does not read: save it as CSV UTF-8" +
                (codePage
                     ? ", or as CSV in code page " + std::to_string(codePage) + " of the engineering system's names"
                     : std::string()) +
                "."};
    // A spreadsheet's UTF-8 file begins with a byte-order mark. Without one,
    // text that is valid UTF-8 and not plain ASCII is UTF-8 all the same:
    // text in an 8-bit code page almost never is. Other text is in the
    // engineering system's code page, as `links` writes it.
    const bool marked = head.starts_with(kUtf8Mark);
    *taken = marked       ? ApplyFileText::kUtf8Mark
             : pass.ascii ? ApplyFileText::kAscii
             : pass.utf8  ? ApplyFileText::kUtf8
                          : ApplyFileText::kCodePage;
    const bool utf8 = *taken == ApplyFileText::kUtf8Mark || *taken == ApplyFileText::kUtf8;
    const long start = marked ? static_cast<long>(kUtf8Mark.size()) : 0;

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
    // A spreadsheet's line "sep=;" names the separator, and the columns are
    // named on the line after it. Else it is the comma or the semicolon, the
    // one by which the first line names the columns.
    const std::string_view sepLine = SepLine(head.substr(static_cast<std::size_t>(start)));
    std::vector<char> separators = {',', ';'};
    if (!sepLine.empty()) {
        if (sepLine.size() < 5 || (sepLine[4] != ',' && sepLine[4] != ';') ||
            sepLine.find_first_not_of(sepLine[4], 4) != std::string_view::npos) {
            bad(1, "\"" + std::string(sepLine) +
                       "\" names a separator that apply does not take: columns are separated by commas or by "
                       "semicolons");
            return said();
        }
        separators = {sepLine[4]};
    }
    std::vector<std::string> fields;
    std::optional<std::vector<std::size_t>> columns;
    CsvReader reader(in);
    for (const char tried : separators) {
        std::fseek(in, start, SEEK_SET);
        reader = CsvReader(in, tried);
        if (!sepLine.empty()) reader.Next(&fields);
        if (reader.Next(&fields) && (columns = FindColumns(fields))) break;
    }
    if (!columns) {
        const std::string named =
            "names no columns \"picture\", \"object\", \"property\", \"cycle\" and \"new cycle\" ";
        const std::string how = ", as \"links\" writes them with a column \"new cycle\" added";
        if (sepLine.empty())
            bad(1, "the first line " + named + "(separated by commas or by semicolons)" + how);
        else
            bad(2, "the line after \"" + std::string(sepLine) + "\" " + named + "(separated by " +
                       (separators[0] == ';' ? "semicolons" : "commas") + ", as line 1 says)" + how);
        return said();
    }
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
                          "\"Upon Change\", or a code (" + ListedCycleCodesText() + ")");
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
