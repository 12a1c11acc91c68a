// The three commands of retune-batch. Each returns the exit status.
#pragma once

#include "batch/options.h"

int RunLinks(const Options& options);
int RunChange(const Options& options);
int RunUndo(const Options& options);
