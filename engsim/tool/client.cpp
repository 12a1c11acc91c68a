/*
 * Loads two libraries and fills one function pointer per entry point by name. The entry point
 * lists are macros that the header expands into members and the constructor into lookups, so both
 * follow the same list. The pointers are of use only while the Client lives, as its destructor
 * releases the libraries.
 */
#include "engsim/tool/client.h"

#include "engsim/src/platform.h"

namespace engsim {

namespace {

void* Load(const std::string& file, std::string* error)
{
    std::string reason;
    void* library = platform::LoadLibraryFile(file, &reason);
    if (!library && error->empty()) *error = reason;
    return library;
}

// A null library gives a null pointer without a message. Of several missing entry points the first
// is reported, since a set error is not overwritten.
template <typename Function>
void LookUp(void* library, const char* name, Function* function, std::string* error)
{
    // Through the generic function type, as looked-up addresses must be.
    *function =
        library ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(platform::Symbol(library, name))) : nullptr;
    if (library && !*function && error->empty()) *error = std::string("missing entry point ") + name;
}

}  // namespace

Client::Client(const std::string& dmclientFile, const std::string& pdlcsapiFile)
    : dmclient(Load(dmclientFile, &error)), pdlcsapi(Load(pdlcsapiFile, &error))
{
// #name is the text to look up and &name the member of the same name to fill, so the two cannot
// drift apart.
#define ENGSIM_LOOK_UP_DMCLIENT(name) LookUp(dmclient, #name, &name, &error);
#define ENGSIM_LOOK_UP_PDLCSAPI(name) LookUp(pdlcsapi, #name, &name, &error);
    ENGSIM_DMCLIENT_ENTRY_POINTS(ENGSIM_LOOK_UP_DMCLIENT)
    ENGSIM_PDLCSAPI_ENTRY_POINTS(ENGSIM_LOOK_UP_PDLCSAPI)
#undef ENGSIM_LOOK_UP_DMCLIENT
#undef ENGSIM_LOOK_UP_PDLCSAPI
}

Client::~Client()
{
    platform::Release(dmclient);
    platform::Release(pdlcsapi);
}

}  // namespace engsim
