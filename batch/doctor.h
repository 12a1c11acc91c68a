// retune-batch doctor: a read-only look at the engineering system and its
// open project, as a first step on a new station and as a report for support.
// It changes nothing: it never writes a link, never saves, and closes every
// picture it opened.
#pragma once

#include "batch/options.h"

// Prints the report's summary (and with --report writes the whole of it) and
// returns the exit status: 0 when nothing found would stop a change, 1 when
// something would, 2 without a connection.
int RunDoctor(const Options& options);
