// The file that `retune-batch apply` takes: the CSV of `links` with one more
// column, "new cycle", as a spreadsheet leaves it.
#pragma once

#include <string>
#include <vector>

#include "rules/vocabulary.h"
#include "win32/win32.h"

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

// How the file's text was taken.
enum class ApplyFileText {
    kAscii,     // plain ASCII, the same in every code page
    kUtf8Mark,  // UTF-8, by its byte-order mark
    kUtf8,      // UTF-8 without a mark: valid UTF-8 throughout, not all ASCII
    kCodePage,  // in the engineering system's code page: no mark, and no UTF-8
};

// The line that says how the file was taken, where the engineering system's
// names are in code page `codePage` (0: bytes without a code page).
std::string ApplyFileTextLine(ApplyFileText text, UINT codePage);

// The rows of the file that ask for a change, in the file's order; rows with
// an empty "new cycle" are only counted (*without); how its text was taken
// (*taken). Returns what is wrong with the file, one line per bad row or one
// for the whole file; nothing when it can be applied.
std::vector<std::string> ReadApplyFile(const std::string& file, std::vector<ApplyRow>* rows, long* without,
                                       ApplyFileText* taken);
