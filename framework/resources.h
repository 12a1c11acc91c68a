// What the realisations share of the resource registries.
#pragma once

#include <vector>

#include "win32/win32.h"

namespace afx {

// The numbers registered, in ascending order (for the resource compiler's input).
std::vector<UINT> DialogIds();
std::vector<UINT> IconIds();

// The XPM image registered as icon id, or nullptr.
const char* const* FindIconImage(UINT id);

// Each realisation's answer to a newly registered version record (the
// application's name and version as the platform shows them).
void VersionRegistered();

}  // namespace afx
