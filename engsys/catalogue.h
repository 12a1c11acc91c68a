// The picture catalogue: which files of the project's picture folder are pictures.
#pragma once

#include <string>

// A picture file's own name ends in ".PDL", in any letter case. The system's
// search for "*.PDL" returns more than that: names whose short 8.3 form ends
// so, and (under Wine) names whose extension only begins so, such as a kept
// copy "X.PDL_old" or the stand-in's "X.PDL-wal".
bool IsPictureFileName(const std::string& name);
