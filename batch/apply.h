// retune-batch apply: sets update cycles link by link from the CSV of
// `links` with one more column, "new cycle", as a spreadsheet leaves it.
#pragma once

#include "batch/apply_file.h"
#include "batch/options.h"

int RunApply(const Options& options);
