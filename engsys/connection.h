// The connection to the project open in the engineering system.
#pragma once

#include <cstdint>
#include <span>

#include "engsim/include/engsim_abi.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"

using ConnectStatus = std::int32_t;
inline constexpr ConnectStatus CONNECT_OK = 0;
inline constexpr ConnectStatus CONNECT_DMCONNECT_FAILED = 1;
inline constexpr ConnectStatus CONNECT_ENUM_PROJECTS_FAILED = 2;
inline constexpr ConnectStatus CONNECT_LOAD_PDLCSAPI_FAILED = 3;
inline constexpr ConnectStatus CONNECT_LOAD_DMCLIENT_FAILED = 4;
inline constexpr ConnectStatus CONNECT_GET_OLE_APP_PTR_FAILED = 5;

inline constexpr const char* kDmClientLibrary = "dmclient.dll";
inline constexpr const char* kPdlcsApiLibrary = "pdlcsapi.dll";

// The open project's file path: the first argument of every picture, object
// and link call. Empty until a project is enumerated; holds a path of any length.
extern CString g_szProjectFile;

std::int32_t ENGSIM_CALL EnumProjectsCallback(const char* projectFile, void* user);

// One of the engineering system's libraries, loaded by its file name and
// freed by its owner. Freeing it forgets its entry points, so that nothing
// calls into it afterwards and it is never freed twice.
class Library {
public:
    Library(const char* fileName, std::span<EntryPointRef* const> entryPoints)
        : m_fileName(fileName), m_entryPoints(entryPoints)
    {}
    ~Library() { Free(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // FALSE when it could not be loaded; why is kept for the user's message.
    BOOL Load();
    // Each of its entry points, in order; a name it lacks stays empty.
    void LookUp();
    void Free();

    explicit operator bool() const { return m_module != nullptr; }
    const char* FileName() const { return m_fileName; }
    // Why the last load failed, and whether the file was built for the other
    // word size; 0 and FALSE when it succeeded.
    DWORD LoadError() const { return m_loadError; }
    BOOL IsOfOtherWordSize() const { return m_otherWordSize; }

private:
    const char* m_fileName;
    std::span<EntryPointRef* const> m_entryPoints;
    HMODULE m_module = nullptr;
    DWORD m_loadError = 0;
    BOOL m_otherWordSize = FALSE;
};

// The session with the engineering system, for the dialog and for programs
// without one. Connecting loads both libraries, looks up the entry points,
// connects, learns the open project's path and takes the application
// pointer. However it fails, it frees what it loaded before it returns: only
// a connected session holds a library. Disconnecting, and the end of the
// object, give all of it back. The entry points are the process's, so one
// session at a time is connected.
class Connection {
public:
    Connection() = default;
    ~Connection() { Disconnect(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectStatus Connect();
    void Disconnect();
    // See ConnectionProblem.
    CString Problem(ConnectStatus status) const;

private:
    void FreeLibraries();

    Library m_dmClient{kDmClientLibrary, kDmClientEntryPoints};
    Library m_pdlcsApi{kPdlcsApiLibrary, kPdlcsApiEntryPoints};
};

// The one session that the dialog and retune-batch share, through the
// functions below.
Connection& TheConnection();
ConnectStatus ConnectEngineeringSystem();
void DisconnectEngineeringSystem();

// What the user is told once the dialog shows, ending with what to do;
// empty when all is well. Its kind is that of a message box
// (MB_ICONERROR, MB_ICONINFORMATION).
CString ConnectionProblem(ConnectStatus status);
UINT ConnectionProblemKind(ConnectStatus status);
