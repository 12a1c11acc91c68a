#include "rules/vocabulary.h"

#include <iterator>

// A position outside the lists is passed through unchanged.
UpdateCycle CycleFromListIndex(std::int32_t position)
{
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
    if (!IsTagLink(type)) return 0;
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == cycle) return entry.readsPerHour;
    return 0;
}
