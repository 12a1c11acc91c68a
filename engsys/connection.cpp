#include "engsys/connection.h"

#include <string>

#include "engsys/entry_points.h"

CString g_szProjectFile;

BOOL Library::Load()
{
    Free();
    m_module = LoadLibraryA(m_fileName);
    m_loadError = m_module ? 0 : GetLastError();
    m_otherWordSize = !m_module && m_loadError == ERROR_BAD_EXE_FORMAT && IsLibraryOfOtherWordSize(m_fileName);
    return m_module != nullptr;
}

void Library::LookUp()
{
    for (EntryPointRef* entryPoint : m_entryPoints) {
        entryPoint->Set(GetProcAddress(m_module, entryPoint->Name()));
        ASSERT(*entryPoint);
    }
}

void Library::Free()
{
    if (!m_module) return;
    for (EntryPointRef* entryPoint : m_entryPoints) entryPoint->Clear();
    FreeLibrary(m_module);
    m_module = nullptr;
}

std::int32_t ENGSIM_CALL EnumProjectsCallback(const char* projectFile, void*)
{
    if (projectFile) g_szProjectFile = projectFile;
    return 1;
}

ConnectStatus Connection::Connect()
{
    ApiErrorRecord err;  // passed along, never read

    Disconnect();  // what an earlier connection holds is given back first
    if (!m_dmClient.Load()) return CONNECT_LOAD_DMCLIENT_FAILED;
    if (!m_pdlcsApi.Load()) {
        // Nothing was looked up or called: the first library goes as it came.
        m_dmClient.Free();
        return CONNECT_LOAD_PDLCSAPI_FAILED;
    }

    m_dmClient.LookUp();
    m_pdlcsApi.LookUp();

    // A library of another calling convention is called no further than to
    // give back what its first call obtained (through the same checked call).
    const std::int32_t connected = DMConnectA("c:\\", 0, nullptr, &err);
    if (!connected || g_dmClientConvention.state == CallingConvention::kOther) {
        if (connected) DMDisConnectA(&err);
        FreeLibraries();
        return CONNECT_DMCONNECT_FAILED;
    }
    std::uint32_t projectCount;  // the library's to fill; not read
    if (!DMEnumOpenedProjectsA(&projectCount, EnumProjectsCallback, nullptr, &err)) {
        DMDisConnectA(&err);
        FreeLibraries();
        return CONNECT_ENUM_PROJECTS_FAILED;
    }
    const std::int32_t obtained = PDLCSGetOleAppPtr(0, &err);
    if (!obtained || g_pdlcsApiConvention.state == CallingConvention::kOther) {
        if (obtained) PDLCSDelOleAppPtr(0);
        DMDisConnectA(&err);
        FreeLibraries();
        return CONNECT_GET_OLE_APP_PTR_FAILED;
    }
    return CONNECT_OK;
}

void Connection::Disconnect()
{
    ApiErrorRecord err;  // passed along, never read

    // Only a connected session holds its libraries.
    if (!m_dmClient && !m_pdlcsApi) return;
    PDLCSDelOleAppPtr(0);
    DMDisConnectA(&err);
    FreeLibraries();
}

void Connection::FreeLibraries()
{
    m_dmClient.Free();
    m_pdlcsApi.Free();
}

Connection& TheConnection()
{
    // Never destroyed: at the program's end the libraries' own objects may be
    // gone before it, so a session the program did not give back is left as
    // the system leaves it.
    static Connection& connection = *new Connection;
    return connection;
}

ConnectStatus ConnectEngineeringSystem()
{
    return TheConnection().Connect();
}

void DisconnectEngineeringSystem()
{
    TheConnection().Disconnect();
}

namespace {

constexpr const char* kNothingToBrowse = "No project can be browsed or changed.";

// The folder of the running program, or "".
std::string ProgramFolder()
{
    char program[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string path(program, length);
    const std::size_t separator = AfxFindLastFolderSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Whether a library was missing or was no library, where it was looked for
// (in the loader's order), and what to do. Paths stand on lines of their
// own, so that no line break of ours falls inside one.
std::string LoadFailure(const Library& library)
{
    const DWORD error = library.LoadError();
    std::string what = std::string("The engineering system's library ") + library.FileName();
    if (error == ERROR_MOD_NOT_FOUND)
        what += " was not found.";
    else if (error == ERROR_BAD_EXE_FORMAT)
        what += " was found but is not a library.";
    else
        what += " could not be loaded.";
    const std::string ownFolder = ProgramFolder();
    what += "\nRetune looks for it first in its own folder,\n" + (ownFolder.empty() ? "" : ownFolder + "\n");
    what += "then along the system's library search path.\n" + std::string(kNothingToBrowse) + "\n";
    if (error == ERROR_MOD_NOT_FOUND)
        return what + "Put Retune in the folder that holds the engineering system's " + kDmClientLibrary + " and " +
               kPdlcsApiLibrary +
               ", or add that folder to the system's library search path (PATH); then start "
               "Retune again.";
    return what + "Install the engineering system's own libraries again, then start Retune again.";
}

// Both libraries found, each of another word size: which is which, where.
std::string MixedWordSizes()
{
    const auto one = [](const char* library) {
        const std::string file = FindLibraryFile(library);
        return std::string(library) + " is " + std::to_string(LibraryWordSize(file.c_str())) + "-bit:\n" + file + "\n";
    };
    return "The engineering system's libraries are of two word sizes, which no program can load together:\n" +
           one(kDmClientLibrary) + one(kPdlcsApiLibrary) + kNothingToBrowse +
           " Put the engineering system's own two libraries together again, then take the Retune of their word "
           "size: " RETUNE_PACKAGE_32 " for 32-bit libraries, " RETUNE_PACKAGE_64 " for 64-bit ones.";
}

CString LibraryProblem(const Library& library)
{
    if (!library.IsOfOtherWordSize()) return LoadFailure(library);
    const int dmClient = LibraryWordSize(FindLibraryFile(kDmClientLibrary).c_str());
    const int pdlcsApi = LibraryWordSize(FindLibraryFile(kPdlcsApiLibrary).c_str());
    if (dmClient != 0 && pdlcsApi != 0 && dmClient != pdlcsApi) return MixedWordSizes();
    // Only the word size is worth naming: the user can fetch the other build.
    const char* cause = sizeof(void*) == 8 ? ": a 32-bit library cannot be loaded by the 64-bit Retune. "
                                           : ": a 64-bit library cannot be loaded by the 32-bit Retune. ";
    const char* instead = sizeof(void*) == 8 ? " Take the 32-bit Retune instead, the package " RETUNE_PACKAGE_32 "."
                                             : " Take the 64-bit Retune instead, the package " RETUNE_PACKAGE_64 ".";
    return std::string("The engineering system's library ") + library.FileName() + " could not be loaded" + cause +
           kNothingToBrowse + instead;
}

CString ConventionProblem(const char* library)
{
    return std::string("The engineering system's library ") + library +
           " uses another calling convention than this Retune, which has stopped calling it. " + kNothingToBrowse +
           " Put the engineering system's own " + library + " in its place, then start Retune again.";
}

}  // namespace

CString Connection::Problem(ConnectStatus status) const
{
    switch (status) {
    case CONNECT_OK:
        if (g_szProjectFile.IsEmpty())
            return "No project is open in the engineering system. "
                   "Open a project there, then start Retune again.";
        return {};
    case CONNECT_DMCONNECT_FAILED:
        if (g_dmClientConvention.state == CallingConvention::kOther) return ConventionProblem(kDmClientLibrary);
        return std::string("The engineering system refused the connection. ") + kNothingToBrowse +
               " Start the engineering system and open the project there, then start Retune again.";
    case CONNECT_ENUM_PROJECTS_FAILED:
        return std::string("The engineering system could not list its open projects. ") + kNothingToBrowse +
               " Close the project in the engineering system and open it again, then start Retune again.";
    case CONNECT_LOAD_PDLCSAPI_FAILED: return LibraryProblem(m_pdlcsApi);
    case CONNECT_LOAD_DMCLIENT_FAILED: return LibraryProblem(m_dmClient);
    case CONNECT_GET_OLE_APP_PTR_FAILED:
        if (g_pdlcsApiConvention.state == CallingConvention::kOther) return ConventionProblem(kPdlcsApiLibrary);
        return "The engineering system's picture application could not be reached. "
               "Pictures cannot be opened or changed. "
               "Start the engineering system's picture editing, then start Retune again.";
    default:
        return "The connection to the engineering system failed. Start Retune again; if it fails again, "
               "\"retune-batch doctor\" says what Retune finds.";
    }
}

CString ConnectionProblem(ConnectStatus status)
{
    return TheConnection().Problem(status);
}

UINT ConnectionProblemKind(ConnectStatus status)
{
    // Nothing is wrong when no project is open: there is only nothing to do.
    return status == CONNECT_OK ? MB_ICONINFORMATION : MB_ICONERROR;
}
