#include "engsys/connection.h"

#include <span>
#include <string>

#include "engsys/entry_points.h"

CString g_szProjectFile;

namespace {

HMODULE g_hDmClient = nullptr;
HMODULE g_hPdlcsApi = nullptr;
BOOL g_bOtherWordSize = FALSE;  // the library that could not be loaded is of the other word size
DWORD g_dwLoadError = 0;        // why the library that could not be loaded failed

// Loads one of the system's libraries; remembers why it failed.
HMODULE Load(const char* library)
{
    const HMODULE module = LoadLibraryA(library);
    g_dwLoadError = module ? 0 : GetLastError();
    g_bOtherWordSize = !module && g_dwLoadError == ERROR_BAD_EXE_FORMAT && IsLibraryOfOtherWordSize(library);
    return module;
}

void LookUp(HMODULE library, std::span<EntryPointRef* const> entryPoints)
{
    for (EntryPointRef* entryPoint : entryPoints) {
        entryPoint->Set(GetProcAddress(library, entryPoint->Name()));
        ASSERT(*entryPoint);
    }
}

// Frees a library that is held and forgets its entry points, so that nothing
// can call into it afterwards and it is never freed twice.
void Release(HMODULE& library, std::span<EntryPointRef* const> entryPoints)
{
    if (!library) return;
    for (EntryPointRef* entryPoint : entryPoints) entryPoint->Clear();
    FreeLibrary(library);
    library = nullptr;
}

void ReleaseDmClient()
{
    Release(g_hDmClient, kDmClientEntryPoints);
}
void ReleasePdlcsApi()
{
    Release(g_hPdlcsApi, kPdlcsApiEntryPoints);
}

}  // namespace

std::int32_t ENGSIM_CALL EnumProjectsCallback(const char* projectFile, void*)
{
    if (projectFile) g_szProjectFile = projectFile;
    return 1;
}

ConnectStatus ConnectEngineeringSystem()
{
    ApiErrorRecord err;  // passed along, never read

    g_hDmClient = Load(kDmClientLibrary);
    if (!g_hDmClient) return CONNECT_LOAD_DMCLIENT_FAILED;
    g_hPdlcsApi = Load(kPdlcsApiLibrary);
    if (!g_hPdlcsApi) return CONNECT_LOAD_PDLCSAPI_FAILED;

    LookUp(g_hDmClient, kDmClientEntryPoints);
    LookUp(g_hPdlcsApi, kPdlcsApiEntryPoints);

    // A library of another calling convention is called no further than to
    // give back what its first call obtained (through the same checked call).
    const std::int32_t connected = DMConnectA("c:\\", 0, nullptr, &err);
    if (!connected || g_dmClientConvention.state == CallingConvention::kOther) {
        if (connected) DMDisConnectA(&err);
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
    const std::int32_t obtained = PDLCSGetOleAppPtr(0, &err);
    if (!obtained || g_pdlcsApiConvention.state == CallingConvention::kOther) {
        if (obtained) PDLCSDelOleAppPtr(0);
        DMDisConnectA(&err);
        ReleaseDmClient();
        ReleasePdlcsApi();
        return CONNECT_GET_OLE_APP_PTR_FAILED;
    }
    return CONNECT_OK;
}

void DisconnectEngineeringSystem()
{
    ApiErrorRecord err;  // passed along, never read

    PDLCSDelOleAppPtr(0);
    DMDisConnectA(&err);
    ReleaseDmClient();
    ReleasePdlcsApi();
}

namespace {

// Whether a library was missing or was no library, and where it was looked
// for, in the loader's order.
std::string LoadFailure(const char* library)
{
    std::string what = std::string("The engineering system's library ") + library;
    if (g_dwLoadError == ERROR_MOD_NOT_FOUND)
        what += " was not found.";
    else if (g_dwLoadError == ERROR_BAD_EXE_FORMAT)
        what += " was found but is not a library.";
    else
        what += " could not be loaded.";
    char program[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string path(program, length);
    const std::size_t separator = AfxFindLastFolderSeparator(path);
    const std::string ownFolder = separator == std::string::npos ? std::string() : path.substr(0, separator);
    return what + "\nRetune looks for it first in its own folder" + (ownFolder.empty() ? "" : ", " + ownFolder) +
           ",\nthen along the system's library search path.";
}

CString LibraryProblem(const char* library)
{
    // Only the word size is worth naming: the user can fetch the other build.
    if (!g_bOtherWordSize) return LoadFailure(library) + "\nNo project can be browsed or changed.";
    const char* cause = sizeof(void*) == 8 ? ": a 32-bit library cannot be loaded by the 64-bit Retune. "
                                             "Take the 32-bit Retune, the package that ends in windows-x86.zip"
                                           : ": a 64-bit library cannot be loaded by the 32-bit Retune. "
                                             "Take the 64-bit Retune, the package that ends in windows-x86_64.zip";
    return std::string("The engineering system's library ") + library + " could not be loaded" + cause +
           ". No project can be browsed or changed.";
}

CString ConventionProblem(const char* library)
{
    return std::string("The engineering system's library ") + library +
           " uses another calling convention than this Retune, which has stopped calling it. "
           "No project can be browsed or changed.";
}

}  // namespace

CString ConnectionProblem(ConnectStatus status)
{
    switch (status) {
    case CONNECT_OK:
        if (g_szProjectFile.IsEmpty())
            return "No project is open in the engineering system. "
                   "Open a project there, then start Retune again.";
        return {};
    case CONNECT_DMCONNECT_FAILED:
        if (g_dmClientConvention.state == CallingConvention::kOther) return ConventionProblem(kDmClientLibrary);
        return "The engineering system refused the connection. "
               "No project can be browsed or changed.";
    case CONNECT_ENUM_PROJECTS_FAILED:
        return "The engineering system could not list its open projects. "
               "No project can be browsed or changed.";
    case CONNECT_LOAD_PDLCSAPI_FAILED: return LibraryProblem(kPdlcsApiLibrary);
    case CONNECT_LOAD_DMCLIENT_FAILED: return LibraryProblem(kDmClientLibrary);
    case CONNECT_GET_OLE_APP_PTR_FAILED:
        if (g_pdlcsApiConvention.state == CallingConvention::kOther) return ConventionProblem(kPdlcsApiLibrary);
        return "The engineering system's picture application could not be reached. "
               "Pictures cannot be opened or changed.";
    default: return "The connection to the engineering system failed.";
    }
}
