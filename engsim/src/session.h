// The connection state that dmclient.dll keeps for the whole process and
// pdlcsapi.dll consults: both libraries carry their own copy of the core, so
// pdlcsapi.dll finds this one through the single extra export of dmclient.dll.
#pragma once

#include <atomic>

#ifdef _WIN32
#define ENGSIM_EXPORT extern "C" __declspec(dllexport)
#else
#define ENGSIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace engsim {

struct DmSession {
    std::atomic<int> connections{0};             // successful DMConnectA not yet disconnected
    bool (*isOpenProject)(const char* project);  // one of the projects DMEnumOpenedProjectsA delivers
};

using SessionFunction = const DmSession* (*)();
inline constexpr const char* kSessionSymbol = "engsim_dmclient_session";

}  // namespace engsim
