/*
 * Settles which open project a run works on by asking the engineering system for its list. A
 * single open project is accepted when none was asked for; otherwise the asked path must match one
 * of the list, or the user is shown the list and the run is refused.
 */
#include "batch/project.h"

#include <vector>

#include "batch/output.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"

namespace {

std::string Listed(std::string text, const std::vector<std::string>& projects)
{
    for (const std::string& project : projects) text += "\n  " + project;
    return text;
}

}  // namespace

bool ChooseOpenProject(const std::string& asked, std::string* project)
{
    std::vector<std::string> open;
    std::uint32_t count = 0;  // the library's to fill; not read
    // When the call fails or lists nothing, the connection's own project is the only candidate.
    if (!CallEntryPoint(
            DMEnumOpenedProjectsA, [](const char*, const ApiErrorRecord&) {}, &count, CollectName,
            static_cast<void*>(&open)) ||
        open.empty())
        open = {*project};
    if (asked.empty()) {
        if (open.size() == 1) return true;
        Tell(Listed("Several projects are open in the engineering system; choose one with --project FILE:", open));
        return false;
    }
    // On a match the project takes the system's spelling of the path, not the user's.
    for (const std::string& candidate : open)
        if (IsSameFile(candidate.c_str(), asked.c_str())) {
            *project = candidate;
            return true;
        }
    Tell(Listed("The project " + asked + " is not open in the engineering system. Open projects:", open));
    return false;
}
