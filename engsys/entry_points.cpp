#include "engsys/entry_points.h"

#include <cstdio>
#include <cstring>
#include <vector>

inline namespace entry_points {
// The names are defined, not used. NOLINTBEGIN(bugprone-macro-parentheses)
#define RETUNE_DMCLIENT_ENTRY_POINT(name) EntryPoint<PFN_##name> name{#name, g_dmClientConvention};
#define RETUNE_PDLCSAPI_ENTRY_POINT(name) EntryPoint<PFN_##name> name{#name, g_pdlcsApiConvention};
// NOLINTEND(bugprone-macro-parentheses)
ENGSIM_DMCLIENT_ENTRY_POINTS(RETUNE_DMCLIENT_ENTRY_POINT)
ENGSIM_PDLCSAPI_ENTRY_POINTS(RETUNE_PDLCSAPI_ENTRY_POINT)
#undef RETUNE_DMCLIENT_ENTRY_POINT
#undef RETUNE_PDLCSAPI_ENTRY_POINT
}  // namespace entry_points

void FillUnavailable(const char* entryPoint, ApiErrorRecord* err)
{
    // Without a record the failure shows only in the call's result of 0.
    if (!err) return;
    // Clears E1 and E2 as well, so that a reused record keeps no codes from an earlier failure.
    std::memset(err, 0, sizeof *err);
    std::snprintf(err->text, sizeof err->text, "%s is not available: the engineering system is not connected",
                  entryPoint);
}

void ComposeDiagnostic(const char* call, const ApiErrorRecord& err)
{
    // The text is read no further than its field, NUL or not.
    const int textLength = static_cast<int>(strnlen(err.text, sizeof err.text));
    std::fprintf(stderr, "Error in %s: E1= 0x%08lx ; E2= 0x%08lx ; %.*s\n", call, static_cast<unsigned long>(err.E1),
                 static_cast<unsigned long>(err.E2), textLength, err.text);
}

std::string ErrorText(const ApiErrorRecord& err)
{
    return std::string(err.text, strnlen(err.text, sizeof err.text));
}

std::int32_t ENGSIM_CALL CollectName(const char* name, void* names)
{
    if (name) static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return 1;
}
