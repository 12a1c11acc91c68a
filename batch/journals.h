// retune-batch journals: the kept journals of the open project, newest first.
#pragma once

#include "batch/options.h"

int RunJournals(const Options& options);
