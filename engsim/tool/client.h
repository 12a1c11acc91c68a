// The two libraries loaded from given files, every entry point looked up by
// name: how the stand-in's own tests and benchmarks call it.
#pragma once

#include <string>

#include "engsim/include/engsim_abi.h"

namespace engsim {

struct Client {
    Client(const std::string& dmclientFile, const std::string& pdlcsapiFile);
    ~Client();  // frees both libraries
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void* dmclient = nullptr;
    void* pdlcsapi = nullptr;
    std::string error;  // what could not be loaded or found; empty when all is there

#define ENGSIM_CLIENT_ENTRY_POINT(name) PFN_##name name = nullptr;
    ENGSIM_DMCLIENT_ENTRY_POINTS(ENGSIM_CLIENT_ENTRY_POINT)
    ENGSIM_PDLCSAPI_ENTRY_POINTS(ENGSIM_CLIENT_ENTRY_POINT)
#undef ENGSIM_CLIENT_ENTRY_POINT
};

}  // namespace engsim
