/*
 * Turns links and journaled changes into rows of text for CSV, a change being the link's own
 * columns followed by its new cycle.
 */
#include "batch/link_fields.h"

#include "rules/link_step.h"

const std::vector<std::string> kLinkColumns = {"picture",        "object", "property",   "link type",
                                               "link type text", "cycle",  "cycle text", "tag name"};

// The fields must keep the order of kLinkColumns, with the tag name last, since ChangedFields
// replaces the last one.
std::vector<std::string> LinkFields(const std::string& picture, const std::string& object, const std::string& property,
                                    const LinkRecord& link)
{
    return {picture,
            object,
            property,
            std::to_string(link.LinkType),
            LinkTypeText(link.LinkType),
            std::to_string(link.UpdateCycle),
            CycleText(link.UpdateCycle),
            TagName(link)};
}

std::vector<std::string> ChangedColumns()
{
    std::vector<std::string> columns = kLinkColumns;
    columns.push_back("new cycle");
    columns.push_back("new cycle text");
    return columns;
}

std::vector<std::string> ChangedFields(const JournalEntry& entry)
{
    // The record carries just the type and the old cycle.
    LinkRecord link{};
    link.LinkType = entry.linkType;
    link.UpdateCycle = entry.oldCycle;
    std::vector<std::string> fields = LinkFields(entry.picture, entry.object, entry.property, link);
    // The journal's tag name takes the place of the one made from the blank record; this must come
    // before the new cycle is appended, while the tag name is still last.
    fields.back() = entry.tagName;
    fields.push_back(std::to_string(entry.newCycle));
    fields.push_back(CycleText(entry.newCycle));
    return fields;
}

std::string Links(long count)
{
    return std::to_string(count) + (count == 1 ? " link" : " links");
}
