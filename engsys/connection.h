// The connection to the project open in the engineering system.
#pragma once

#include <cstdint>

#include "engsim/include/engsim_abi.h"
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

// The session with the engineering system, for the dialog and for programs
// without one. Connecting loads both libraries, looks up the entry points,
// connects, learns the open project's path and takes the application
// pointer; what a failure leaves loaded is given with each status.
// Disconnecting gives all of it back.
ConnectStatus ConnectEngineeringSystem();
void DisconnectEngineeringSystem();

// What the user is told once the dialog shows, ending with what to do;
// empty when all is well. Its kind is that of a message box
// (MB_ICONERROR, MB_ICONINFORMATION).
CString ConnectionProblem(ConnectStatus status);
UINT ConnectionProblemKind(ConnectStatus status);
