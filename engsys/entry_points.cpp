#include "engsys/entry_points.h"

#include <cstdio>
#include <cstring>

inline namespace entry_points {
EntryPoint<PFN_DMConnectA> DMConnectA{"DMConnectA"};
EntryPoint<PFN_DMEnumOpenedProjectsA> DMEnumOpenedProjectsA{"DMEnumOpenedProjectsA"};
EntryPoint<PFN_DMDisConnectA> DMDisConnectA{"DMDisConnectA"};
EntryPoint<PFN_PDLCSGetOleAppPtr> PDLCSGetOleAppPtr{"PDLCSGetOleAppPtr"};
EntryPoint<PFN_PDLCSDelOleAppPtr> PDLCSDelOleAppPtr{"PDLCSDelOleAppPtr"};
EntryPoint<PFN_PDLCSOpenEx> PDLCSOpenEx{"PDLCSOpenEx"};
EntryPoint<PFN_PDLCSSetPropertyEx> PDLCSSetPropertyEx{"PDLCSSetPropertyEx"};
EntryPoint<PFN_PDLCSGetPropertyEx> PDLCSGetPropertyEx{"PDLCSGetPropertyEx"};
EntryPoint<PFN_PDLCSSave> PDLCSSave{"PDLCSSave"};
EntryPoint<PFN_PDLCSClose> PDLCSClose{"PDLCSClose"};
EntryPoint<PFN_PDLCSSaveAs> PDLCSSaveAs{"PDLCSSaveAs"};
EntryPoint<PFN_PDLCSEnumObjList> PDLCSEnumObjList{"PDLCSEnumObjList"};
EntryPoint<PFN_PDLCSEnumProperty> PDLCSEnumProperty{"PDLCSEnumProperty"};
EntryPoint<PFN_PDLCSEnumPropertyEx> PDLCSEnumPropertyEx{"PDLCSEnumPropertyEx"};
EntryPoint<PFN_PDLCSGetLink> PDLCSGetLink{"PDLCSGetLink"};
EntryPoint<PFN_PDLCSSetLink> PDLCSSetLink{"PDLCSSetLink"};
}  // namespace entry_points

void FillUnavailable(const char* entryPoint, ApiErrorRecord* err)
{
    if (!err)
        return;
    std::memset(err, 0, sizeof *err);
    std::snprintf(err->text, sizeof err->text,
                  "%s is not available: the engineering system is not connected", entryPoint);
}

void ComposeDiagnostic(const char* call, const ApiErrorRecord& err)
{
    // The text is read no further than its field, NUL or not.
    const int textLength = static_cast<int>(strnlen(err.text, sizeof err.text));
    std::fprintf(stderr, "Error in %s: E1= 0x%08lx ; E2= 0x%08lx ; %.*s\n", call,
                 static_cast<unsigned long>(err.E1), static_cast<unsigned long>(err.E2),
                 textLength, err.text);
}

std::string ErrorText(const ApiErrorRecord& err)
{
    return std::string(err.text, strnlen(err.text, sizeof err.text));
}
