// The report of retune-batch doctor: its texts, the census as lines, and the
// file that --report names.
#include <cstdio>

#include "batch/doctor_parts.h"
#include "batch/output.h"

namespace doctor {

// Works byte by byte with no notion of an encoding, so a character held as the bytes C3 A9 comes
// out as \xC3\xA9. An empty text still gives the pair of quotes, which keeps an empty name visible
// in a line.
std::string Shown(std::string_view text)
{
    std::string shown = "\"";
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up is negative, and shifting it unconverted would
        // index kHex before its start.
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps escapes unambiguous: a name that itself holds the
        // characters \x41 is written \\x41 and cannot be taken for one escaped byte.
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            // High half first: 0xE9 gives index 14, then 9, so "E9".
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

std::string Counted(long count, const char* one, const char* many)
{
    // Only exactly 1 takes the singular; zero reads "0 links".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& items, const char* separator)
{
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : separator) + item;
    return joined;
}

std::string WordSizeText(int wordSize)
{
    // Zero stands for a word size that could not be told.
    return wordSize ? std::to_string(wordSize) + "-bit" : "of no word size known here";
}

std::string Indented(const std::string& text)
{
    // Each line break is followed by the indent of the next line, so "a\nb" becomes "  a\n  b". No
    // break is added at the end, since Report::Line appends its own.
    std::string lines = "  ";
    for (const char c : text) lines += c == '\n' ? std::string("\n  ") : std::string(1, c);
    return lines;
}

std::string ShownPlace(const Place& place)
{
    std::string text = "picture " + Shown(place.picture);
    // A property without an object name still gets its object, shown as "", so the reader sees
    // that the name is empty and not left out.
    if (!place.object.empty() || !place.property.empty()) text += ", object " + Shown(place.object);
    if (!place.property.empty()) text += ", property " + Shown(place.property);
    return text;
}

namespace {

std::string Milliseconds(double nanoseconds)
{
    char text[32];
    // Three decimals of a millisecond resolve a microsecond: 1234567 ns reads "1.235 ms", and
    // anything below 500 ns reads "0.000 ms".
    std::snprintf(text, sizeof text, "%.3f ms", nanoseconds / 1e6);
    return text;
}

std::string Seconds(double seconds)
{
    char text[32];
    // Hundredths matter only for short times: 2.5 reads "2.50 s", while 12.4 reads "12 s".
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.0f s", seconds);
    return text;
}

void ReportPictures(Report& report, const Census& census)
{
    report.Line("  " + std::to_string(census.pictures) + " pictures: " + std::to_string(census.opened) + " opened, " +
                std::to_string(census.listed) + " listed, " + std::to_string(census.read) + " read");
    report.Line("  " + Counted(census.objects, "object", "objects") + ", " +
                Counted(census.properties, "property", "properties") + ", " + Counted(census.links, "link", "links") +
                " (" + std::to_string(census.tagLinks) + " of them tag links)");
    if (!census.unreadPictures.empty()) {
        report.Line("  Pictures not read whole: " + std::to_string(census.unreadPictures.size()) + ", the first ones:");
        // One line per picture, with its first failure. Only the failure just before is compared,
        // so this relies on a picture's failures standing together in the list.
        std::string last;
        int shown = 0;
        for (const Failure& failure : census.failures) {
            if (failure.picture == last) continue;
            last = failure.picture;
            const std::string line = "    " + failure.picture + ": " + failure.call + ": " + failure.text;
            // The first three pictures go to the screen and the file, later ones to the file
            // alone.
            if (++shown <= 3)
                report.Line(line);
            else
                report.Detail(line);
        }
    }
    if (!census.failures.empty()) {
        report.Detail("  Every failed call (" + std::to_string(census.failures.size()) + "):");
        // The list stops at 1000 calls to bound the file; the heading above still gives the full
        // number.
        for (std::size_t i = 0; i < census.failures.size() && i < 1000; ++i)
            report.Detail("    " + census.failures[i].picture + ": " + census.failures[i].call + ": " +
                          census.failures[i].text);
    }
}

// Links per type, and tag links per cycle.
void ReportLinks(Report& report, const Census& census, const std::map<UpdateCycle, long>& tagLinksByCycle)
{
    // Sums over the cycles of each type: 5 links of type 1 at cycle 2 and 7 at cycle 3 give 12 for
    // type 1. The map also puts the types in ascending order.
    std::map<LinkType, long> byType;
    for (const auto& [code, count] : census.linksByCode) byType[code.first] += count;
    std::vector<std::string> types;
    types.reserve(byType.size());
    // The number is written beside the text, so an unknown type can still be identified.
    for (const auto& [type, count] : byType)
        types.push_back(std::string(IsKnownLinkType(type) ? LinkTypeText(type) : "unknown") + " (" +
                        std::to_string(type) + ") " + std::to_string(count));
    report.Line("  Links per type: " + (types.empty() ? std::string("none") : Joined(types)));
    std::vector<std::string> cycles;
    cycles.reserve(tagLinksByCycle.size());
    // CycleListText is asked only for listed cycles; another cycle is shown by its number.
    for (const auto& [cycle, count] : tagLinksByCycle)
        cycles.push_back(
            (IsListedCycle(cycle) ? std::string(CycleListText(cycle)) : "unknown (" + std::to_string(cycle) + ")") +
            " " + std::to_string(count));
    report.Line("  Tag links per cycle: " + (cycles.empty() ? std::string("none") : Joined(cycles)));
    report.Detail("  Links per type and cycle:");
    for (const auto& [code, count] : census.linksByCode)
        report.Detail("    type " + std::to_string(code.first) + ", cycle " + std::to_string(code.second) + ": " +
                      std::to_string(count));
}

// Each finding sets any, and the closing "nothing" line is written only if none did. The line of
// longest names is plain information, written every time, and leaves any alone.
void ReportUnknown(Report& report, const Census& census)
{
    report.Line("What Retune does not know or may not handle:");
    bool any = false;
    for (const auto& [type, seen] : census.unknownTypes) {
        any = true;
        report.Line("  Link type " + std::to_string(type) + ", unknown: " + Counted(seen.count, "link", "links") +
                    ", the first at " + ShownPlace(seen.first) +
                    ". Retune shows it as \"N/A\", takes it for no tag link and never changes it.");
    }
    for (const auto& [cycle, seen] : census.unknownCycles) {
        any = true;
        std::string line = "  Cycle " + std::to_string(cycle) + ", unknown: " + Counted(seen.count, "link", "links");
        // The two branches name different places: with tag links among them, the first tag link is
        // given, as those are the links a change would pass over; otherwise the first link of
        // whatever type.
        if (seen.tagLinks)
            line +=
                ", " + Counted(seen.tagLinks, "tag link", "tag links") + " among them, the first at " +
                ShownPlace(seen.firstTagLink) +
                ". Retune shows it as \"N/A\"; a change cannot take it as \"From\" and leaves these links as they are.";
        else
            line += ", none of them a tag link, the first at " + ShownPlace(seen.first) + ". Retune shows \"N/A\".";
        report.Line(line);
    }
    for (const NameStats& stats : census.names) {
        if (stats.outsideAscii) {
            any = true;
            std::string line = "  Bytes outside ASCII in " + std::string(stats.kind) + ": " +
                               std::to_string(stats.outsideAscii) + ", the first " +
                               Shown(stats.firstOutsideAsciiName) + " (" + ShownPlace(stats.firstOutsideAscii) + ")";
            // A system code page of 0 means names are not converted, so the counts of names
            // without a form are left out of the line.
            if (census.systemCodePage == 0) {
                line += "; names are bytes here, kept as they are";
            } else {
                line += "; without a form in the system's code page " + std::to_string(census.systemCodePage) + ": " +
                        std::to_string(stats.noSystemForm);
                // A console code page of 0 stands for no console at all.
                line += census.consoleCodePage
                            ? ", in the console's code page " + std::to_string(census.consoleCodePage) + ": " +
                                  std::to_string(stats.noConsoleForm)
                            : std::string(", no console");
            }
            report.Line(line);
            // The two examples go to the file only. They are put in as the census holds them,
            // without Shown, so they must arrive already in printable form.
            if (stats.noSystemForm)
                report.Detail("    the first without a form in the system's code page: " + stats.firstNoSystemForm);
            if (stats.noConsoleForm)
                report.Detail("    the first without a form in the console's code page: " + stats.firstNoConsoleForm);
        }
        if (stats.controlBytes) {
            any = true;
            // firstControlBytes is also put in as it stands: it has to arrive escaped, or a line
            // break in it would split this line of the report.
            report.Line("  Control bytes (line breaks, tabs) in " + std::string(stats.kind) + ": " +
                        std::to_string(stats.controlBytes) + ", the first " + stats.firstControlBytes);
        }
        if (stats.empty) {
            any = true;
            report.Line("  Empty " + std::string(stats.kind) + ": " + std::to_string(stats.empty) + ", the first in " +
                        ShownPlace(stats.firstEmpty));
        }
    }
    if (census.caseLists) {
        any = true;
        report.Line("  " + Counted(census.caseLists, "list holds", "lists hold") +
                    " names that differ only in letter case, the first " + census.firstCaseList +
                    ". Retune's sorted lists hold both; --object and --property take exact names.");
    }
    if (census.twiceLists) {
        any = true;
        report.Line("  " + Counted(census.twiceLists, "list holds", "lists hold") + " a name twice, the first " +
                    census.firstTwiceList);
    }
    const NameStats& tags = census.names[kTagNames];
    std::string longest = "  Longest names: object " + std::to_string(census.names[kObjectNames].longest) +
                          " bytes, property " + std::to_string(census.names[kPropertyNames].longest) +
                          " bytes (no record limits them); tag name " + std::to_string(tags.longest) +
                          " bytes of the 255 a link record holds";
    // NoteName replaces the longest name only by a strictly longer one, so the place given is that
    // of the first name of this length.
    if (tags.longest >= 255) longest += ", AT THE LIMIT (" + ShownPlace(tags.longestAt) + ")";
    report.Line(longest);
    // A longest of 0 means that no name of the kind with a byte in it was met, so there is nothing
    // to show.
    for (const NameKind kind : {kObjectNames, kPropertyNames, kTagNames})
        if (census.names[kind].longest)
            report.Detail("    the longest of the " + std::string(census.names[kind].kind) + ": " +
                          Shown(census.names[kind].longestName) + " (" + ShownPlace(census.names[kind].longestAt) +
                          ")");
    if (!any) report.Line("  nothing: every code is in Retune's vocabulary, every name plain ASCII");
}

// Prints a row per kind of call, then estimates a change as the time of the whole walk plus one
// median link read per tag link to be written. With a walk of 12 s, a median of 2 ms and 1000 tag
// links, that is 12 + 1000 * 0.002 = 14 s.
void ReportTiming(Report& report, const Census& census, const std::map<UpdateCycle, long>& tagLinksByCycle)
{
    report.Line("Timing, per call: median and slowest");
    // In seconds, over all kinds of call, opening and closing included, since a change goes
    // through them too.
    double walk = 0;
    for (int kind = 0; kind < kCallKinds; ++kind) {
        const CallTimes& times = census.times[kind];
        // A kind never called has no median or slowest time to print.
        if (times.Count() == 0) continue;
        walk += times.Total() / 1e9;
        char line[160];
        // The name column of 20 holds the longest call name, 19 characters; snprintf cuts a line
        // at the buffer's end and never runs past it.
        std::snprintf(line, sizeof line, "  %-20s %8ld calls %12s %12s", kCallNames[kind], times.Count(),
                      Milliseconds(times.Median()).c_str(), Milliseconds(times.Slowest()).c_str());
        report.Line(line);
    }
    // A change reads what this walk read and writes each link it changes.
    // Writes and saves were not tried: each is counted at the pace of a read.
    const double read = census.times[kGetLink].Median() / 1e9;
    // The cycle with the largest number of tag links; among equals the lowest cycle, as the map is
    // sorted and max_element keeps the first. Without tag links this is end(), which has to be
    // tested before it is read.
    const auto most = std::max_element(tagLinksByCycle.begin(), tagLinksByCycle.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // Calls CycleListText unchecked, so both callers test IsListedCycle first.
    const auto estimate = [&](UpdateCycle cycle, long count) {
        return "from " + std::string(CycleListText(cycle)) + " (" + Counted(count, "tag link", "tag links") +
               ") about " + Seconds(walk + static_cast<double>(count) * read);
    };
    std::string line = "  A PROJECT change, estimated: reading all links " + Seconds(walk);
    // The screen gets one example, the largest. If its cycle is not a listed one, the line keeps
    // just the reading time and no other cycle takes its place.
    if (most != tagLinksByCycle.end() && IsListedCycle(most->first)) line += ", " + estimate(most->first, most->second);
    report.Line(line);
    report.Line("    (an estimate: each write counted at the pace of a read, as none was tried; saving not counted)");
    for (const auto& [cycle, count] : tagLinksByCycle)
        if (IsListedCycle(cycle)) report.Detail("    " + estimate(cycle, count));
}

}  // namespace

// Reads linksByCode and the unknown codes, which Census::Tally makes, so the census must be
// tallied before; otherwise the links would read as none.
void ReportCensus(Report& report, const Census& census)
{
    // Built once and handed to both parts below, so the cycles listed and the changes estimated
    // rest on the same counts.
    std::map<UpdateCycle, long> tagLinksByCycle;
    for (const auto& [code, count] : census.linksByCode)
        if (IsTagLink(code.first)) tagLinksByCycle[code.second] += count;
    ReportPictures(report, census);
    ReportLinks(report, census, tagLinksByCycle);
    report.Line();
    ReportUnknown(report, census);
    report.Line();
    ReportTiming(report, census, tagLinksByCycle);
}

}  // namespace doctor
