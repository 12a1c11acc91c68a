/*
 * Counts the links of the chosen pictures by update cycle and link type and prints the counts as a
 * text table or as CSV. One walk does the counting: a callback per link fills a map for the
 * current picture, and a callback per picture turns that map into rows, adds it to the overall map
 * and empties it. The overall map becomes the last group of rows, under an empty picture name.
 * Both output forms are made from the same rows, so they differ only in how a row is spelled.
 */
#include "batch/summary.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "batch/output.h"
#include "batch/session.h"
#include "framework/afx.h"
#include "journal/csv.h"

namespace {

// Cycles in the order of the dialog's lists; codes outside them after, by code.
struct CycleOrder {
    bool operator()(UpdateCycle a, UpdateCycle b) const { return Key(a) < Key(b); }
    // A listed cycle gives its position and 0, an unlisted one the table's size and its own code.
    // So unlisted codes 90 and 70 share the first part and sort 70, 90 behind every listed cycle.
    static std::pair<std::size_t, UpdateCycle> Key(UpdateCycle cycle)
    {
        for (std::size_t i = 0; i < std::size(kUpdateCycles); ++i)
            if (kUpdateCycles[i].code == cycle) return {i, 0};
        return {std::size(kUpdateCycles), cycle};
    }
};

// Links per cycle and link type, counted by their codes and put in order
// when the rows are made.
using Counts = std::map<std::pair<UpdateCycle, LinkType>, long>;

struct Row {
    std::string picture;  // empty: all pictures
    bool all = false;     // all cycles and link types
    UpdateCycle cycle = 0;
    LinkType linkType = 0;
    long links = 0;
    std::int64_t readsPerHour = 0;
    // Total rows set this too, so their rate is printed even when it is 0.
    bool rated = false;  // a tag link at a fixed cycle
};

// Appends one row per cycle and link type and then a total row, which appears with 0 links even
// when the counts are empty.
void AddRows(const std::string& picture, const Counts& counts, std::vector<Row>* rows)
{
    long links = 0;
    std::int64_t readsPerHour = 0;
    // Rows from here on belong to this call; the sort must not touch those of earlier pictures.
    const std::size_t first = rows->size();
    for (const auto& [codes, count] : counts) {
        const auto [cycle, type] = codes;
        const std::int64_t perLink = TagReadsPerHour(type, cycle);
        rows->push_back({picture, false, cycle, type, count, perLink * count, perLink > 0});
        links += count;
        readsPerHour += perLink * count;
    }
    // The map yields pairs by cycle code, then type code. The stable sort moves only the cycles
    // into dialog order and so keeps the types ascending within each cycle. The total is pushed
    // afterwards to stay last.
    std::stable_sort(rows->begin() + static_cast<std::ptrdiff_t>(first), rows->end(),
                     [](const Row& a, const Row& b) { return CycleOrder()(a.cycle, b.cycle); });
    rows->push_back({picture, true, 0, 0, links, readsPerHour, true});
}

// The two overloads let Shown search either table for a text, whatever the entry's field is
// called.
const char* CycleOrTypeText(const UpdateCycleEntry& entry)
{
    return entry.inspectionText;
}

const char* CycleOrTypeText(const LinkTypeEntry& entry)
{
    return entry.text;
}

// A code's text, with the code beside a text that does not tell it: "N/A",
// or a text that another code has too.
template <class Entry, std::size_t N>
std::string Shown(const Entry (&table)[N], const char* text, std::int32_t code)
{
    const std::string shown = text;
    const bool shared = std::any_of(std::begin(table), std::end(table), [&](const Entry& entry) {
        return entry.code != code && shown == CycleOrTypeText(entry);
    });
    return shown == kUnknownCodeText || shared ? shown + " (" + std::to_string(code) + ")" : shown;
}

// Same order and number as the fields in CsvFields, which keeps code and text in separate columns.
const std::vector<std::string> kColumns = {"picture",        "cycle", "cycle text",      "link type",
                                           "link type text", "links", "reads per second"};

std::vector<std::string> CsvFields(const Row& row)
{
    // A total leaves the four cycle and type fields empty; with an empty picture as well, it is
    // the total of all pictures.
    if (row.all) return {row.picture, "", "", "", "", std::to_string(row.links), ReadsPerSecondText(row.readsPerHour)};
    return {row.picture,
            std::to_string(row.cycle),
            CycleText(row.cycle),
            std::to_string(row.linkType),
            LinkTypeText(row.linkType),
            std::to_string(row.links),
            row.rated ? ReadsPerSecondText(row.readsPerHour) : ""};
}

// Five cells, in the order of the heads in WriteTable.
std::vector<std::string> TableCells(const Row& row)
{
    const std::string picture = row.picture.empty() ? "all pictures" : row.picture;
    const std::string rate = row.rated ? ReadsPerSecondText(row.readsPerHour) : "";
    if (row.all) return {picture, "all", "", std::to_string(row.links), rate};
    return {picture, Shown(kUpdateCycles, CycleText(row.cycle), row.cycle),
            Shown(kLinkTypes, LinkTypeText(row.linkType), row.linkType), std::to_string(row.links), rate};
}

// The columns a text takes on the screen: where names are bytes without a
// code page they are mostly UTF-8, whose continuation bytes take none.
std::size_t Width(const std::string& text)
{
    // With a code page set, each byte counts as one column. Otherwise "ü", the bytes C3 BC, counts
    // as 1, since BC is a continuation byte.
    if (TextCodePage() != 0) return text.size();
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void WriteTable(const std::vector<Row>& rows)
{
    const std::vector<std::string> heads = {"picture", "cycle", "link type", "links", "reads per second"};
    std::vector<std::vector<std::string>> lines = {heads};
    for (const Row& row : rows) lines.push_back(TableCells(row));
    // The heads are the first of the lines, so they widen their columns too, and no padding below
    // can become negative.
    std::vector<std::size_t> widths(heads.size(), 0);
    for (const auto& cells : lines)
        for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], Width(cells[i]));
    for (const auto& cells : lines) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string pad(widths[i] - Width(cells[i]), ' ');
            const bool number = i >= 3;  // counts and rates align right
            if (i > 0) line += "  ";
            // The last cell of an unrated row is nothing but padding, which is trimmed below with
            // the rest of the trailing spaces.
            line += number ? pad + cells[i] : cells[i] + (i + 1 < cells.size() ? pad : "");
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!Out(line + "\n")) return;
    }
}

}  // namespace

std::string ReadsPerSecondText(std::int64_t readsPerHour)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(readsPerHour) / 3600.0);
    // Six decimals are always printed, so stripping zeros stops at the decimal point and leaves
    // the whole part alone: 36000 per hour goes from "10.000000" to "10." to "10", and 0 ends as
    // "0".
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown;
}

int RunSummary(const Options& options)
{
    Session session;
    if (!session.Connect(options.project, false)) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;

    Progress progress(static_cast<long>(pictures.size()), "pictures", "counted");
    std::vector<Row> rows;
    Counts inPicture;
    Counts inAll;
    long done = 0;
    long links = 0;
    LinkRecord link;
    // The counts in inPicture belong to the picture named in the second callback, which relies on
    // being called after that picture's links and before those of the next.
    WalkLinks(
        session, pictures, options.choice, false,
        [&](const LinkPlace& place) {
            // Links that could not be read and records that hold no link are left out of both the
            // counts and the progress.
            if (!ReadLink(place, &link, session.Account()) || IsNoLink(link)) return;
            ++inPicture[{link.UpdateCycle, link.LinkType}];
            ++links;
        },
        [&](const std::string& picture) {
            progress.Show(++done, links);
            // A picture that could not be opened has nothing to count: the account says so.
            if (!session.Account().IsUnopened(picture)) AddRows(picture, inPicture, &rows);
            for (const auto& [codes, count] : inPicture) inAll[codes] += count;
            inPicture.clear();
        });
    progress.Clear();
    // Added even when no picture gave a row, so the output always ends with an overall total.
    AddRows("", inAll, &rows);
    if (options.csv) {
        Out(CsvRecord(kColumns));
        for (const Row& row : rows)
            if (!Out(CsvRecord(CsvFields(row)))) break;
    } else {
        WriteTable(rows);
    }
    return session.Finish("summary", nullptr);
}
