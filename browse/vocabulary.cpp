/*
 * Translates list positions into cycle codes, and cycle and link-type codes into their texts or
 * tag-link flag, by linear search of kUpdateCycles and kLinkTypes.
 */
#include "browse/vocabulary.h"

#include <iterator>

// A position outside the lists is passed through unchanged.
UpdateCycle CycleFromListIndex(std::int32_t position)
{
    if (position >= 0 && position < static_cast<std::int32_t>(std::size(kUpdateCycles)))
        return kUpdateCycles[position].code;
    return position;
}

const char* CycleText(UpdateCycle cycle)
{
    // A code missing from the table keeps this text, so callers get something to show even for an
    // unlisted cycle.
    const char* text = kUnknownCodeText;
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == cycle)
            text = entry.inspectionText;
    return text;
}

const char* LinkTypeText(LinkType type)
{
    const char* text = kUnknownCodeText;
    for (const LinkTypeEntry& entry : kLinkTypes)
        if (entry.code == type)
            text = entry.text;
    return text;
}

bool IsTagLink(LinkType type)
{
    // An unlisted type counts as no tag link.
    for (const LinkTypeEntry& entry : kLinkTypes)
        if (entry.code == type)
            return entry.tagLink;
    return false;
}
