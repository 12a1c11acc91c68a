// The CSV of links that `links` writes and `change --list` and `undo --list`
// write with the new cycle beside: its columns and each link's fields.
#pragma once

#include <string>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "journal/journal.h"

extern const std::vector<std::string> kLinkColumns;
std::vector<std::string> LinkFields(const std::string& picture, const std::string& object, const std::string& property,
                                    const LinkRecord& link);

// The columns and fields of a change: the link as it was, its new cycle.
std::vector<std::string> ChangedColumns();
std::vector<std::string> ChangedFields(const JournalEntry& entry);

// "1 link", "2 links".
std::string Links(long count);
