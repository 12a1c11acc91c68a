/*
 * Turns the integer codes of update cycles and link types into texts, flags and read rates, and
 * typed cycle texts back into codes. The lookups scan the constant tables kUpdateCycles and
 * kLinkTypes and change nothing, so they can be called in any order. An unknown code is no error:
 * it gives "N/A", false, zero or an empty optional.
 */
#include "rules/vocabulary.h"

#include <cstdio>
#include <iterator>

#include "framework/fold.h"

// A position outside the lists is passed through unchanged.
UpdateCycle CycleFromListIndex(std::int32_t position)
{
    // Positions and codes agree only up to 15: position 16 gives code 235, 17 gives 255, and 18
    // comes back as 18.
    if (position >= 0 && position < static_cast<std::int32_t>(std::size(kUpdateCycles)))
        return kUpdateCycles[position].code;
    return position;
}

namespace {

// The text of the table's row for the code, or "N/A" when there is none.
template <class Entry, std::size_t N>
const char* TextOf(const Entry (&table)[N], std::int32_t code, const char* Entry::*text)
{
    const char* found = kUnknownCodeText;
    for (const Entry& entry : table)
        if (entry.code == code) found = entry.*text;
    return found;
}

}  // namespace

const char* CycleText(UpdateCycle cycle)
{
    return TextOf(kUpdateCycles, cycle, &UpdateCycleEntry::inspectionText);
}

const char* CycleListText(UpdateCycle cycle)
{
    return TextOf(kUpdateCycles, cycle, &UpdateCycleEntry::listText);
}

bool IsListedCycle(UpdateCycle cycle)
{
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == cycle) return true;
    return false;
}

bool IsKnownLinkType(LinkType type)
{
    for (const LinkTypeEntry& entry : kLinkTypes)
        if (entry.code == type) return true;
    return false;
}

const char* LinkTypeText(LinkType type)
{
    return TextOf(kLinkTypes, type, &LinkTypeEntry::text);
}

bool IsTagLink(LinkType type)
{
    for (const LinkTypeEntry& entry : kLinkTypes)
        if (entry.code == type) return entry.tagLink;
    return false;
}

std::int64_t TagReadsPerHour(LinkType type, UpdateCycle cycle)
{
    // Type 1 with cycle 2 gives 7200; type 3, a C action, gives 0 at the same cycle.
    if (!IsTagLink(type)) return 0;
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == cycle) return entry.readsPerHour;
    return 0;
}

// Runs of consecutive codes written as "first to last".
std::string ListedCycleCodesText()
{
    std::string text;
    for (std::size_t i = 0; i < std::size(kUpdateCycles);) {
        std::size_t last = i;
        // The present table gives "0 to 15, 235, 255"; a run of just two codes is joined by a
        // comma instead.
        while (last + 1 < std::size(kUpdateCycles) && kUpdateCycles[last + 1].code == kUpdateCycles[last].code + 1)
            ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(kUpdateCycles[i].code);
        if (last > i) text += (last > i + 1 ? " to " : ", ") + std::to_string(kUpdateCycles[last].code);
        i = last + 1;
    }
    return text;
}

std::optional<UpdateCycle> ParseCycle(const std::string& text)
{
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (afx::EqualsNoCase(entry.listText, text) || afx::EqualsNoCase(entry.inspectionText, text)) return entry.code;
    // At most three digits reach std::stoi, so it can neither throw nor overflow.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3) return {};
    const int code = std::stoi(text);
    if (IsListedCycle(code)) return code;
    return {};
}

std::string ReadsPerSecondText(std::int64_t readsPerHour)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(readsPerHour) / 3600.0);
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    // The point ends the stripping of zeros, so whole numbers keep theirs: 36000 becomes
    // "10.000000", "10.", then "10".
    if (shown.back() == '.') shown.pop_back();
    return shown;
}
