/*
 * Turns counts of links per picture, cycle and link type into an HTML report of tag reads per
 * second, and writes it if one is wanted. StartLoadReport fills in the heading data, and
 * LoadReportHtml does the rest: LoadOf turns counts into loads, the pictures are sorted, and the
 * section writers append to one Html buffer in page order. Chart, legend and swatches share the
 * index into kRated, which picks the colour and the pattern id. When the report compares, most
 * sections show before and after side by side.
 */
#include "batch/load_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <numeric>
#include <string_view>

#include "batch/output.h"
#include "framework/afx.h"

namespace {

// What a tag link without a fixed period is counted as: it asks for reads
// when something happens, never at a rate.
enum Unrated { kUponChange, kUserCycle, kWindowCycle, kPictureCycle, kOtherCode, kUnratedKinds };
// In the order of Unrated, whose values index it; the table heads and the cells of UnratedCells
// rely on the same order.
constexpr const char* kUnratedTexts[kUnratedKinds] = {"upon change", "user cycles", "window cycle", "picture cycle",
                                                      "other codes"};

// Cycle 12 is a user cycle, 235 the window cycle. LoadOf also comes here with a fixed cycle whose
// reads come to 0, and such links fall under kOtherCode.
Unrated UnratedKind(UpdateCycle cycle)
{
    if (cycle == 0) return kUponChange;
    if (cycle >= 11 && cycle <= 15) return kUserCycle;
    if (cycle == 235) return kWindowCycle;
    if (cycle == 255) return kPictureCycle;
    return kOtherCode;
}

// The fixed cycles, fastest first: their place is their colour.
std::vector<UpdateCycle> RatedCycles()
{
    // Nothing is sorted here: the order is that of kUpdateCycles, so moving an entry there changes
    // colours and the order within the bars.
    std::vector<UpdateCycle> cycles;
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.readsPerHour > 0) cycles.push_back(entry.code);
    return cycles;
}

// An index into this list means the same in Load::perCycle, in the pattern ids and in the legend.
const std::vector<UpdateCycle> kRated = RatedCycles();

// The place of the cycle in kRated, or -1 for one without a fixed rate.
int RatedIndex(UpdateCycle cycle)
{
    const auto at = std::find(kRated.begin(), kRated.end(), cycle);
    return at == kRated.end() ? -1 : static_cast<int>(at - kRated.begin());
}

// A sequential scheme whose lightness rises step by step (viridis), so that
// it reads in grey print and for colour-blind readers; every second cycle
// hatched, every third dotted, so that neighbours differ in more than shade.
constexpr const char* kColours[] = {"#440154", "#482878", "#3e4989", "#31688e", "#26828e",
                                    "#1f9e89", "#35b779", "#6ece58", "#b5de2b", "#fde725"};

// readsPerHour is the sum of perCycle, while `unrated` counts links and never adds to either.
struct Load {
    std::vector<std::int64_t> perCycle = std::vector<std::int64_t>(kRated.size(), 0);  // reads per hour
    std::int64_t readsPerHour = 0;
    std::array<long, kUnratedKinds> unrated{};  // tag links without a fixed rate
};

// Each tag link ends up in exactly one place, as reads in perCycle or as a link in `unrated`;
// links of other types are left out. If one link asks for 3600 reads an hour, 5 such links add
// 18000 to their cycle and to the total.
Load LoadOf(const LoadCounts& counts)
{
    Load load;
    for (const auto& [codes, links] : counts) {
        const auto [cycle, type] = codes;
        if (!IsTagLink(type)) continue;
        const std::int64_t reads = TagReadsPerHour(type, cycle) * links;
        if (const int at = RatedIndex(cycle); at >= 0 && reads > 0) {
            load.perCycle[static_cast<std::size_t>(at)] += reads;
            load.readsPerHour += reads;
        } else {
            // Links are added here, not reads, as there is no rate to multiply by.
            load.unrated[UnratedKind(cycle)] += links;
        }
    }
    return load;
}

// Collects the page in one string. What goes in by << is taken as markup and not escaped, so text
// from the project must go through Text.
class Html {
public:
    explicit Html(unsigned codePage) : m_codePage(codePage) { m_text.reserve(1 << 16); }
    Html& operator<<(std::string_view markup)
    {
        m_text += markup;
        return *this;
    }
    // Callers cast sizes and indexes to long to pick this overload.
    Html& operator<<(long number)
    {
        m_text += std::to_string(number);
        return *this;
    }
    // A text of the project, escaped.
    Html& Text(const std::string& text)
    {
        m_text += HtmlText(text, m_codePage);
        return *this;
    }
    // A reference, so that LoadReportHtml can move the text out at the end.
    std::string& Whole() { return m_text; }

private:
    unsigned m_codePage;
    std::string m_text;
};

std::string Rate(std::int64_t readsPerHour)
{
    return ReadsPerSecondText(readsPerHour);
}

// What the change takes off, as a share of what was asked before.
std::string Share(std::int64_t before, std::int64_t after)
{
    // Nothing asked before has no share, and the check keeps the division from a zero. From 400 to
    // 100 gives "75.0 %"; a change that adds reads gives a negative share.
    if (before == 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%",
                  100.0 * static_cast<double>(before - after) / static_cast<double>(before));
    return text;
}

// For SVG coordinates, which need a point as decimal mark, as the C locale writes it: 75 becomes
// "75.00".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Refers to a pattern by its id, so the same page must hold the output of Patterns for that index.
void Swatch(Html& html, std::size_t rated)
{
    html << "<svg width=\"14\" height=\"12\" viewBox=\"0 0 14 12\"><rect width=\"14\" height=\"12\" fill=\"url(#c"
         << static_cast<long>(rated) << ")\" stroke=\"#000\" stroke-width=\"0.5\"/></svg>";
}

// Defines one fill for each fixed cycle, with ids c0, c1 and so on, for swatches and bars alike.
// The carrying svg has no size and is positioned absolutely, so that it takes no room on the page.
void Patterns(Html& html)
{
    html << "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\"><defs>\n";
    for (std::size_t i = 0; i < kRated.size(); ++i) {
        // With more than ten cycles the colours start again, yet the marks keep fills apart: index
        // 10 has the colour of index 0 but is hatched, where 0 is plain.
        const char* colour = kColours[i % std::size(kColours)];
        const char* ink = i < 5 ? "#fff" : "#000";  // the marks stand out of dark and light alike
        html << "<pattern id=\"c" << static_cast<long>(i)
             << "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" fill=\""
             << colour << "\"/>";
        // The marks go round in threes: 0 plain, 1 hatched, 2 dotted, 3 plain again. The two short
        // strokes at the corners carry the diagonal over the tile's edge, so that the hatching
        // joins up between tiles.
        if (i % 3 == 1)
            html << "<path d=\"M0 6L6 0M-1 1L1 -1M5 7L7 5\" stroke=\"" << ink << "\" stroke-width=\"1.2\"/>";
        else if (i % 3 == 2)
            html << "<circle cx=\"3\" cy=\"3\" r=\"1.2\" fill=\"" << ink << "\"/>";
        html << "</pattern>\n";
    }
    html << "</defs></svg>\n";
}

// The same 300 stands in the svg markup of Bar; change them together.
constexpr double kBarWidth = 300;

// Draws the cycles of one load end to end. `scale` is the load that fills the whole width, in
// reads per hour: with a scale of 6000, a cycle of 1500 is 75 wide and the next one starts at x =
// 75.
void Bar(Html& html, const Load& load, std::int64_t scale)
{
    html << "<svg width=\"300\" height=\"14\" viewBox=\"0 0 300 14\">"
            "<rect width=\"300\" height=\"14\" fill=\"#fff\" stroke=\"#999\" stroke-width=\"0.5\"/>";
    double x = 0;
    for (std::size_t i = 0; i < kRated.size(); ++i) {
        // The check of `scale` keeps the division below from a zero when no picture has a rated
        // load.
        if (load.perCycle[i] == 0 || scale == 0) continue;
        const double width = kBarWidth * static_cast<double>(load.perCycle[i]) / static_cast<double>(scale);
        html << "<rect x=\"" << Number(x) << "\" y=\"1\" width=\"" << Number(width) << "\" height=\"12\" fill=\"url(#c"
             << static_cast<long>(i) << ")\"><title>" << CycleText(kRated[i]) << ": " << Rate(load.perCycle[i])
             << " reads per second</title></rect>";
        x += width;
    }
    html << "</svg>";
}

// The bar's numbers written out, cycle by cycle.
void Parts(Html& html, const Load& load)
{
    html << "<div class=\"parts\">";
    // Stays true until a part is written: it holds back the separator before the first part, and
    // after the loop tells that there was none.
    bool first = true;
    for (std::size_t i = 0; i < kRated.size(); ++i) {
        if (load.perCycle[i] == 0) continue;
        html << (first ? "" : " &middot; ");
        Swatch(html, i);
        html << " " << CycleText(kRated[i]) << " <span class=\"n\">" << Rate(load.perCycle[i]) << "</span>";
        first = false;
    }
    if (first) html << "no tag link at a fixed cycle";
    html << "</div>";
}

// The tag links counted apart, never turned into a rate: "upon change 3, user cycles 1".
std::string UnratedText(const Load& load)
{
    // Kinds with no link are left out, so the text is empty when every tag link has a rate. Chart
    // also compares these texts to see whether the change moved anything.
    std::string text;
    for (std::size_t kind = 0; kind < kUnratedKinds; ++kind)
        if (load.unrated[kind] > 0)
            text += (text.empty() ? "" : ", ") + std::string(kUnratedTexts[kind]) + " " +
                    std::to_string(load.unrated[kind]);
    return text;
}

// `picture` points into the report, which must outlive this.
struct Loads {
    const PictureLoad* picture;
    Load before;
    Load after;
};

// The marker line must come first, as it begins the page. The charset comes from the same code
// page that Html::Text escapes by, so declaration and bytes agree. The content policy lets in
// inline styles and data images only, so a script or outside file added to the page would not
// load.
void Head(Html& html, const LoadReport& report, unsigned codePage)
{
    html << kLoadReportFirstLine << "\n<html lang=\"en\">\n<head>\n<meta charset=\"" << HtmlCharset(codePage)
         << "\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
            "'unsafe-inline'; img-src data:\">\n<title>Tag reads per second: ";
    html.Text(report.project);
    html << "</title>\n<style>\n"
            "body{font-family:Arial,Helvetica,sans-serif;font-size:13px;color:#000;background:#fff;margin:16px}\n"
            "h1{font-size:19px;margin:0 0 8px}h2{font-size:15px;margin:20px 0 6px}\n"
            "table{border-collapse:collapse}th,td{padding:2px 6px;text-align:left;vertical-align:top}\n"
            "th{border-bottom:1px solid #000}.n{text-align:right;white-space:nowrap}\n"
            "tbody tr{border-bottom:1px solid #ccc}.name{word-wrap:break-word;max-width:14em}\n"
            ".parts{font-size:11px;margin:1px 0 4px}.parts svg,.legend svg{vertical-align:-1px}\n"
            ".legend span{white-space:nowrap;margin-right:10px}.stopped{font-weight:bold}\n"
            ".side{display:inline-block;width:3.5em}\n"
            ".total{font-size:15px}\n"
            "@page{margin:12mm}\n"
            "@media print{body{margin:0;font-size:9pt}tr{page-break-inside:avoid}h2{page-break-after:avoid}}\n"
            "</style>\n</head>\n<body>\n";
}

void About(Html& html, const LoadReport& report)
{
    html << "<h1>Tag reads per second that the pictures ask for"
         << (report.compares ? ", before and after the change" : "") << "</h1>\n<table class=\"about\">\n";
    html << "<tr><th>Project</th><td>";
    html.Text(report.project);
    html << "</td></tr>\n<tr><th>Made</th><td>" << report.time << "</td></tr>\n<tr><th>Command</th><td>retune-batch ";
    html.Text(report.command);
    html << "</td></tr>\n<tr><th>Links</th><td>";
    // No choices means that nothing narrowed the run; otherwise they are joined with "; ".
    if (report.choices.empty()) html << "all links of all pictures";
    for (std::size_t i = 0; i < report.choices.size(); ++i) html.Text((i > 0 ? "; " : "") + report.choices[i]);
    html << "</td></tr>\n</table>\n";
    if (report.compares)
        html << "<p>Before: the links as they are. After: as the change would leave them. A dry run: nothing was "
                "changed.</p>\n";
    if (report.stopped)
        html << "<p class=\"stopped\">The run stopped before its end: only the pictures it walked are counted.</p>\n";
    html << "<p>A tag link at a fixed cycle asks for reads at its rate while its picture is open; one upon change or "
            "at a user, window or picture cycle asks for reads when something happens, and is counted, never "
            "turned into a rate.</p>\n";
}

// The two loads cover all pictures. `after` is read only when the report compares, and the part
// taken off is negative if the change adds reads.
void Total(Html& html, const LoadReport& report, const Load& before, const Load& after)
{
    html << "<p class=\"total\">In all: <b class=\"rate\">" << Rate(before.readsPerHour) << "</b>";
    if (report.compares)
        html << " tag reads per second before, <b class=\"rate\">" << Rate(after.readsPerHour)
             << "</b> after: the change takes off <b class=\"rate\">" << Rate(before.readsPerHour - after.readsPerHour)
             << "</b> (<span class=\"share\">" << Share(before.readsPerHour, after.readsPerHour) << "</span>)";
    else
        html << " tag reads per second";
    html << " in " << static_cast<long>(report.pictures.size()) << " pictures.</p>\n";
}

// Shows every fixed cycle, used or not. The blank after each span is where the line may break,
// since the spans themselves do not wrap.
void Legend(Html& html)
{
    html << "<p class=\"legend\">";
    for (std::size_t i = 0; i < kRated.size(); ++i) {
        html << "<span>";
        Swatch(html, i);
        html << " " << CycleText(kRated[i]) << "</span> ";
    }
    html << "</p>\n";
}

// Expects `sorted` heaviest first: it draws the first kChartedPictures and leaves the rest to the
// table that Pictures writes.
void Chart(Html& html, const LoadReport& report, const std::vector<const Loads*>& sorted)
{
    html << "<h2>By picture, heaviest first</h2>\n";
    Legend(html);
    if (sorted.size() > kChartedPictures)
        html << "<p>The " << static_cast<long>(kChartedPictures) << " heaviest of " << static_cast<long>(sorted.size())
             << " pictures; every picture is in the table below.</p>\n";
    // One scale for all bars makes them comparable. It takes in both sides, so a bar that grows
    // from 2000 to 5000 still fits where 4000 is the largest load before.
    std::int64_t scale = 0;
    for (const Loads* loads : sorted) scale = std::max({scale, loads->before.readsPerHour, loads->after.readsPerHour});
    html << "<table class=\"chart\">\n<thead><tr><th>Picture</th><th>Tag reads per second by cycle</th><th "
            "class=\"n\">Reads per second</th><th>Tag links without a fixed rate</th></tr></thead>\n<tbody>\n";
    for (std::size_t p = 0; p < sorted.size() && p < kChartedPictures; ++p) {
        const Loads& loads = *sorted[p];
        html << "<tr><td class=\"name\">";
        html.Text(loads.picture->name);
        html << "</td><td>";
        if (report.compares) html << "<span class=\"side\">before</span>";
        Bar(html, loads.before, scale);
        Parts(html, loads.before);
        if (report.compares) {
            html << "<span class=\"side\">after</span>";
            Bar(html, loads.after, scale);
            Parts(html, loads.after);
        }
        html << "</td><td class=\"n\">" << Rate(loads.before.readsPerHour);
        if (report.compares)
            html << "<br>&rarr; " << Rate(loads.after.readsPerHour) << "<br>"
                 << Share(loads.before.readsPerHour, loads.after.readsPerHour) << " off";
        html << "</td><td>" << UnratedText(loads.before);
        // The second line appears only if the change moved links into, out of or between the
        // unrated kinds.
        if (report.compares && UnratedText(loads.after) != UnratedText(loads.before))
            html << "<br>after: " << UnratedText(loads.after);
        html << "</td></tr>\n";
    }
    html << "</tbody></table>\n";
}

// One cell for each kind, matching the heads that Pictures writes from kUnratedTexts. A change
// from 3 to 1 reads "3 → 1"; an unchanged count stands alone.
void UnratedCells(Html& html, const LoadReport& report, const Load& before, const Load& after)
{
    for (std::size_t kind = 0; kind < kUnratedKinds; ++kind) {
        html << "<td class=\"n unrated\">" << before.unrated[kind];
        if (report.compares && after.unrated[kind] != before.unrated[kind]) html << " &rarr; " << after.unrated[kind];
        html << "</td>";
    }
}

// Writes four cells when comparing and one otherwise; RateHeads must give the same number of
// heads, or the columns after them shift.
void RateCells(Html& html, const LoadReport& report, const Load& before, const Load& after)
{
    html << "<td class=\"n rate\">" << Rate(before.readsPerHour) << "</td>";
    if (report.compares)
        html << "<td class=\"n rate\">" << Rate(after.readsPerHour) << "</td><td class=\"n rate\">"
             << Rate(before.readsPerHour - after.readsPerHour) << "</td><td class=\"n share\">"
             << Share(before.readsPerHour, after.readsPerHour) << "</td>";
}

void RateHeads(Html& html, const LoadReport& report)
{
    if (report.compares)
        html << "<th class=\"n\">Reads per second before</th><th class=\"n\">after</th><th class=\"n\">taken "
                "off</th><th class=\"n\">share</th>";
    else
        html << "<th class=\"n\">Reads per second</th>";
}

// Each row is the name, the rate cells, then the unrated cells, in step with the head. The last
// row shows the loads of all pictures in the same columns.
void Pictures(Html& html, const LoadReport& report, const std::vector<const Loads*>& sorted, const Load& before,
              const Load& after)
{
    html << "<h2>Every picture, heaviest first</h2>\n<table class=\"pictures\">\n<thead><tr><th>Picture</th>";
    RateHeads(html, report);
    for (const char* text : kUnratedTexts) html << "<th class=\"n\">" << text << "</th>";
    html << "</tr></thead>\n<tbody>\n";
    for (const Loads* loads : sorted) {
        html << "<tr class=\"picture\"><td class=\"name\">";
        html.Text(loads->picture->name);
        html << "</td>";
        RateCells(html, report, loads->before, loads->after);
        UnratedCells(html, report, loads->before, loads->after);
        html << "</tr>\n";
    }
    html << "<tr class=\"all\"><th>all pictures</th>";
    RateCells(html, report, before, after);
    UnratedCells(html, report, before, after);
    html << "</tr>\n</tbody></table>\n";
}

// Links and reads by a key of the codes, before and after.
struct Sums {
    // Index 0 is before, 1 is after.
    long links[2] = {0, 0};
    std::int64_t readsPerHour[2] = {0, 0};
};

// Groups the counts of all pictures by whatever `key` makes of cycle and type. A key met on one
// side only still gets a row, with 0 for the other side, and the map's order becomes the order of
// the rows.
template <class Key>
std::map<Key, Sums> Summed(const LoadReport& report, Key (*key)(UpdateCycle, LinkType))
{
    std::map<Key, Sums> sums;
    for (const PictureLoad& picture : report.pictures)
        for (int side = 0; side < (report.compares ? 2 : 1); ++side)
            for (const auto& [codes, links] : side == 0 ? picture.before : picture.after) {
                Sums& sum = sums[key(codes.first, codes.second)];
                // Links of every type are counted here, also those that LoadOf passes over, so
                // these tables can show more links than the pictures' cells.
                sum.links[side] += links;
                sum.readsPerHour[side] += TagReadsPerHour(codes.second, codes.first) * links;
            }
    return sums;
}

// The pair sorts first by place in kUpdateCycles, then by code. A listed code needs no second
// part; all others share the place after the last entry and are told apart by the code itself.
std::pair<std::size_t, UpdateCycle> CycleKey(UpdateCycle cycle, LinkType)
{
    // In the order of the dialog's lists; codes outside them after, by code.
    for (std::size_t i = 0; i < std::size(kUpdateCycles); ++i)
        if (kUpdateCycles[i].code == cycle) return {i, 0};
    return {std::size(kUpdateCycles), cycle};
}

// Rows by link type thus run by ascending code.
LinkType TypeKey(UpdateCycle, LinkType type)
{
    return type;
}

// The key is only for grouping and order: `code` turns it back into the code shown, and `text`
// gives the wording of that code. A rate of 0 is left blank, so that rows with links but no reads
// stand out.
template <class Key>
void TotalsTable(Html& html, const LoadReport& report, const char* title, const char* what,
                 const std::map<Key, Sums>& sums, std::int32_t (*code)(const Key&), const char* (*text)(std::int32_t))
{
    html << "<h2>" << title << "</h2>\n<table class=\"totals\">\n<thead><tr><th class=\"n\">Code</th><th>" << what
         << "</th><th class=\"n\">Links" << (report.compares ? " before" : "") << "</th>";
    if (report.compares) html << "<th class=\"n\">after</th>";
    html << "<th class=\"n\">Reads per second" << (report.compares ? " before" : "") << "</th>";
    if (report.compares) html << "<th class=\"n\">after</th>";
    html << "</tr></thead>\n<tbody>\n";
    for (const auto& [key, sum] : sums) {
        html << "<tr><td class=\"n\">" << static_cast<long>(code(key)) << "</td><td>" << text(code(key))
             << "</td><td class=\"n links\">" << sum.links[0] << "</td>";
        if (report.compares) html << "<td class=\"n links\">" << sum.links[1] << "</td>";
        for (int side = 0; side < (report.compares ? 2 : 1); ++side)
            html << "<td class=\"n rate\">" << (sum.readsPerHour[side] > 0 ? Rate(sum.readsPerHour[side]) : "")
                 << "</td>";
        html << "</tr>\n";
    }
    html << "</tbody></table>\n";
}

}  // namespace

// Fills in everything but the pictures, which the caller adds. Only a dry run compares, so only
// then are the pictures' `after` counts shown.
LoadReport StartLoadReport(const std::string& project, const Options& options)
{
    LoadReport report;
    report.project = project;
    report.time = UtcTime(std::time(nullptr));
    report.command = options.commandLine;
    report.compares = options.dryRun;
    for (const std::string& pattern : options.choice.picturePatterns) report.choices.push_back("pictures " + pattern);
    if (options.choice.object) report.choices.push_back("object " + *options.choice.object);
    if (options.choice.property) report.choices.push_back("property " + *options.choice.property);
    if (!options.applyFile.empty()) report.choices.push_back("the links of the file " + options.applyFile);
    return report;
}

// Names the encoding for the page's meta tag. Code page 0 counts as UTF-8, as it does in HtmlText;
// one without a case of its own gets its number, so 1252 gives "windows-1252".
std::string HtmlCharset(unsigned codePage)
{
    switch (codePage) {
    case 0:
    case 65001: return "utf-8";
    case 932: return "shift_jis";
    case 936: return "gbk";
    case 949: return "euc-kr";
    case 950: return "big5";
    case 28591: return "iso-8859-1";
    default: return "windows-" + std::to_string(codePage);
    }
}

// Escapes markup and writes control bytes visibly: a tab becomes the four characters \x09. In a
// code page other than UTF-8, bytes from 0x80 up pass unchanged, since the page declares that code
// page.
std::string HtmlText(const std::string& text, unsigned codePage)
{
    const bool utf8 = codePage == 0 || codePage == 65001;
    std::string html;
    html.reserve(text.size());
    const auto hex = [&](unsigned char c) {
        char shown[8];
        std::snprintf(shown, sizeof shown, "\\x%02X", c);
        html += shown;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The continue goes on with the next byte of the text; the break leaves just the switch
        // and falls to the checks below.
        switch (c) {
        case '<': html += "&lt;"; continue;
        case '>': html += "&gt;"; continue;
        case '&': html += "&amp;"; continue;
        case '"': html += "&quot;"; continue;
        case '\'': html += "&#39;"; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            hex(c);
        } else if (c < 0x80 || !utf8) {
            html += static_cast<char>(c);
        } else {
            // A whole, shortest UTF-8 sequence passes; any other byte is shown.
            const std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            // A sequence that would run past the end of the text is not whole: a final 0xC3 is
            // shown as \xC3. This check must come before the bytes that follow are read.
            bool whole = length > 0 && i + length <= text.size();
            for (std::size_t k = 1; whole && k < length; ++k)
                whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (whole && length == 3) {
                const auto next = static_cast<unsigned char>(text[i + 1]);
                // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be the
                // surrogate U+D800.
                whole = !(c == 0xE0 && next < 0xA0) && !(c == 0xED && next >= 0xA0);  // overlong, surrogate
            }
            if (whole && length == 4) {
                const auto next = static_cast<unsigned char>(text[i + 1]);
                // F0 8F BF BF would be U+FFFF, which fits in three bytes, and F4 90 80 80 would be
                // U+110000.
                whole = !(c == 0xF0 && next < 0x90) && !(c == 0xF4 && next >= 0x90);  // overlong, past U+10FFFF
            }
            // Only the first byte is written in hex; the loop then tries again from the next one,
            // so a good character after a stray byte is kept.
            if (!whole) {
                hex(c);
                continue;
            }
            html.append(text, i, length);
            // The loop's own ++i takes the last step: for three bytes, 2 here and 1 there.
            i += length - 1;
        }
    }
    return html;
}

std::string LoadReportHtml(const LoadReport& report, unsigned codePage)
{
    std::vector<Loads> loads;
    loads.reserve(report.pictures.size());
    LoadCounts allBefore;
    LoadCounts allAfter;
    for (const PictureLoad& picture : report.pictures) {
        // Without a comparison both sides are made from `before`, so every Loads is filled and the
        // writers need no special case.
        loads.push_back({&picture, LoadOf(picture.before), LoadOf(report.compares ? picture.after : picture.before)});
        for (const auto& [codes, links] : picture.before) allBefore[codes] += links;
        for (const auto& [codes, links] : picture.after) allAfter[codes] += links;
    }
    // The totals come from the summed counts by way of LoadOf, so they follow the same rules as
    // each picture.
    const Load before = LoadOf(allBefore);
    const Load after = LoadOf(report.compares ? allAfter : allBefore);
    std::vector<const Loads*> sorted(loads.size());
    // The pointers lead into `loads`, which must not grow or be reordered from here on.
    std::transform(loads.begin(), loads.end(), sorted.begin(), [](const Loads& l) { return &l; });
    // Sorted by the load before, also when comparing. Pictures of equal load keep the order of the
    // report, so the same input gives the same page.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Loads* a, const Loads* b) { return a->before.readsPerHour > b->before.readsPerHour; });

    Html html(codePage);
    Head(html, report, codePage);
    Patterns(html);
    About(html, report);
    Total(html, report, before, after);
    Chart(html, report, sorted);
    Pictures(html, report, sorted, before, after);
    // The lambda undoes CycleKey. The unary + makes it a plain function pointer, from which the
    // template can deduce Key; a bare lambda would not match the parameter.
    TotalsTable(
        html, report, "All pictures by cycle", "Cycle", Summed(report, &CycleKey),
        +[](const std::pair<std::size_t, UpdateCycle>& key) {
            return key.first < std::size(kUpdateCycles) ? kUpdateCycles[key.first].code : key.second;
        },
        &CycleText);
    TotalsTable(
        html, report, "All pictures by link type", "Link type", Summed(report, &TypeKey),
        +[](const LinkType& type) { return type; }, &LinkTypeText);
    html << "</body>\n</html>\n";
    // Whole gives a reference to a member, so without the move the whole page would be copied.
    return std::move(html.Whole());
}

// True also when no report is wanted, so the caller need not ask first; the path is then not
// looked at. A refusal is told here, and the caller only has to stop.
bool LoadReportFile::Check()
{
    std::string refusal;
    if (!Wanted() || m_file.Check(m_path, &refusal)) return true;
    Tell(refusal);
    return false;
}

// Works as Check does, for the folder of one project file; with several projects it has to be
// called for each.
bool LoadReportFile::CheckOutsideProject(const std::string& projectFile)
{
    std::string refusal;
    if (!Wanted() || m_file.CheckOutsideProject(projectFile, &refusal)) return true;
    Tell(refusal);
    return false;
}

// The page is built only when it is wanted. The code page is asked for once and governs both the
// declared charset and the escaping.
bool LoadReportFile::Write(const LoadReport& report) const
{
    return !Wanted() || m_file.Write(LoadReportHtml(report, TextCodePage()));
}
