// "Did you mean": the known name nearest a mistyped one.
#pragma once

#include <string>
#include <vector>

// The name of `names` nearest `word` (letters swapped, one or two typed
// wrong, left out or added; letter case ignored), or an empty text when none
// is near enough to be what was meant.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);
