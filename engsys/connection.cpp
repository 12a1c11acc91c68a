#include "engsys/connection.h"

#include <tuple>

#include "dialog/RetuneDlg.h"
#include "engsys/entry_points.h"

CString g_szProjectFile;

namespace {

HMODULE g_hDmClient = nullptr;
HMODULE g_hPdlcsApi = nullptr;

// The entry points of each library, in the order they are looked up.
auto DmClientEntryPoints()
{
    return std::tie(DMConnectA, DMEnumOpenedProjectsA, DMDisConnectA);
}

auto PdlcsApiEntryPoints()
{
    return std::tie(PDLCSGetOleAppPtr, PDLCSDelOleAppPtr, PDLCSOpenEx, PDLCSSetPropertyEx,
                    PDLCSGetPropertyEx, PDLCSSave, PDLCSClose, PDLCSSaveAs, PDLCSEnumObjList,
                    PDLCSEnumProperty, PDLCSEnumPropertyEx, PDLCSGetLink, PDLCSSetLink);
}

template <class EntryPoints>
void LookUp(HMODULE library, EntryPoints entryPoints)
{
    std::apply([library](auto&... entryPoint) {
        ((entryPoint.Set(GetProcAddress(library, entryPoint.Name())),
          ASSERT(entryPoint)), ...);
    }, entryPoints);
}

// Frees a library that is held and forgets its entry points, so that nothing
// can call into it afterwards and it is never freed twice.
template <class EntryPoints>
void Release(HMODULE& library, EntryPoints entryPoints)
{
    if (!library)
        return;
    std::apply([](auto&... entryPoint) { (entryPoint.Clear(), ...); }, entryPoints);
    FreeLibrary(library);
    library = nullptr;
}

void ReleaseDmClient() { Release(g_hDmClient, DmClientEntryPoints()); }
void ReleasePdlcsApi() { Release(g_hPdlcsApi, PdlcsApiEntryPoints()); }

}  // namespace

std::int32_t ENGSIM_CALL EnumProjectsCallback(const char* projectFile, void*)
{
    if (projectFile)
        g_szProjectFile = projectFile;
    return 1;
}

ConnectStatus CRetuneDlg::ConnectProject()
{
    ApiErrorRecord err;  // passed along, never read

    g_hDmClient = LoadLibraryA(kDmClientLibrary);
    if (!g_hDmClient)
        return CONNECT_LOAD_DMCLIENT_FAILED;
    g_hPdlcsApi = LoadLibraryA(kPdlcsApiLibrary);
    if (!g_hPdlcsApi)
        return CONNECT_LOAD_PDLCSAPI_FAILED;

    LookUp(g_hDmClient, DmClientEntryPoints());
    LookUp(g_hPdlcsApi, PdlcsApiEntryPoints());

    if (!DMConnectA("c:\\", 0, nullptr, &err)) {
        ReleaseDmClient();
        ReleasePdlcsApi();
        return CONNECT_DMCONNECT_FAILED;
    }
    std::uint32_t projectCount;  // the library's to fill; not read
    if (!DMEnumOpenedProjectsA(&projectCount, EnumProjectsCallback, nullptr, &err)) {
        DMDisConnectA(&err);
        ReleaseDmClient();
        ReleasePdlcsApi();
        return CONNECT_ENUM_PROJECTS_FAILED;
    }
    if (!PDLCSGetOleAppPtr(0, &err)) {
        DMDisConnectA(&err);
        ReleaseDmClient();
        ReleasePdlcsApi();
        return CONNECT_GET_OLE_APP_PTR_FAILED;
    }
    return CONNECT_OK;
}

void CRetuneDlg::DisconnectProject()
{
    ApiErrorRecord err;  // passed along, never read

    PDLCSDelOleAppPtr(0);
    DMDisConnectA(&err);
    ReleaseDmClient();
    ReleasePdlcsApi();
}

const char* ConnectionProblem(ConnectStatus status)
{
    switch (status) {
    case CONNECT_OK:
        if (g_szProjectFile.IsEmpty())
            return "No project is open in the engineering system. "
                   "Open a project there, then start Retune again.";
        return nullptr;
    case CONNECT_DMCONNECT_FAILED:
        return "The engineering system refused the connection. "
               "No project can be browsed or changed.";
    case CONNECT_ENUM_PROJECTS_FAILED:
        return "The engineering system could not list its open projects. "
               "No project can be browsed or changed.";
    case CONNECT_LOAD_PDLCSAPI_FAILED:
        return "The engineering system's library pdlcsapi.dll could not be loaded. "
               "No project can be browsed or changed.";
    case CONNECT_LOAD_DMCLIENT_FAILED:
        return "The engineering system's library dmclient.dll could not be loaded. "
               "No project can be browsed or changed.";
    case CONNECT_GET_OLE_APP_PTR_FAILED:
        return "The engineering system's picture application could not be reached. "
               "Pictures cannot be opened or changed.";
    default:
        return "The connection to the engineering system failed.";
    }
}
