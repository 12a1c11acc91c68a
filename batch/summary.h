// retune-batch summary: how the links of the project are spread over update
// cycles and link types, and what the tag links of each picture ask of the
// engineering system while it is open. It reads only: it never writes a
// link, never saves, and closes every picture it opened.
#pragma once

#include <cstdint>
#include <string>

#include "batch/options.h"

int RunSummary(const Options& options);

// Reads per hour as reads per second, to the millionth and without the
// zeros behind it: "4", "0.5", "0.000278".
std::string ReadsPerSecondText(std::int64_t readsPerHour);
