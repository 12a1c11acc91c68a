// The file that `retune-batch apply` takes: the CSV of `links` with one more
// column, "new cycle", as a spreadsheet leaves it.
#pragma once

#include <string>
#include <vector>

#include "rules/vocabulary.h"

// One row of the file that asks for a change.
struct ApplyRow {
    long line = 0;  // where the row begins, counted from 1
    std::string picture;
    std::string object;
    std::string property;
    UpdateCycle cycle = 0;     // the cycle the link must still be at
    UpdateCycle newCycle = 0;  // the cycle it is set to
};

// The row's link as messages name it.
std::string Place(const ApplyRow& row);

// The rows of the file that ask for a change, in the file's order; rows with
// an empty "new cycle" are only counted (*without). Returns what is wrong
// with the file, one line per bad row; nothing when it can be applied.
std::vector<std::string> ReadApplyFile(const std::string& file, std::vector<ApplyRow>* rows, long* without);
