// dmclient.dll: the connection to the engineering system and its open projects.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "engsim/include/engsim_errors.h"
#include "engsim/src/call.h"
#include "engsim/src/platform.h"
#include "engsim/src/session.h"
#include "engsim/src/switches.h"

namespace engsim {
namespace {

// Without ENGSIM_PROJECTS the demo project beside this library is open.
std::string DemoProject()
{
    const char separator = platform::kPathSeparator;
    return platform::LibraryFolder(reinterpret_cast<void*>(&DemoProject)) + separator + "demo" + separator + "Demo.mcp";
}

// Keeps the parsed project list together with the raw setting it came from. Each query compares
// the setting again under the mutex, so a changed value takes effect at the next call without
// parsing it every time.
class OpenProjects {
public:
    // Returns a copy, so that the caller can go through the names without the lock while its
    // callbacks call the library again.
    std::vector<std::string> Get()
    {
        std::lock_guard lock(mutex_);
        Refresh();
        return projects_;
    }

    bool Contains(const char* project)
    {
        std::lock_guard lock(mutex_);
        Refresh();
        // The comparison is exact, case included: "demo.mcp" does not match an open "Demo.mcp".
        for (const std::string& open : projects_)
            if (open == project) return true;
        return false;
    }

private:
    void Refresh()
    {
        const char* value = ReadEnvironment().projects;
        // With the setting present, the list stands while the text is unchanged. With it absent,
        // raw_ is empty both before the first run and after an earlier absent run, and parsed_
        // tells the two apart. A setting that is present but empty is not absent: it goes to
        // SplitProjects and does not bring the demo project.
        if (value ? raw_ && *raw_ == value : !raw_ && parsed_) return;
        parsed_ = true;
        raw_ = value ? std::optional<std::string>(value) : std::nullopt;
        projects_ = value ? SplitProjects(value) : std::vector<std::string>{DemoProject()};
    }

    std::mutex mutex_;
    bool parsed_ = false;
    std::optional<std::string> raw_;
    std::vector<std::string> projects_;
};

OpenProjects& Projects()
{
    static OpenProjects projects;
    return projects;
}

bool IsOpenProject(const char* project)
{
    return Projects().Contains(project);
}

// The one session of this library. pdlcsapi keeps a pointer to it between calls, so it must stay
// at one address while the library is loaded.
DmSession& Session()
{
    static DmSession session{0, &IsOpenProject};
    return session;
}

int32_t Connect(Call& call, const char* server, ApiErrorRecord* err)
{
    if (!err) return call.RefuseNull("err");
    if (!server) return call.RefuseNull("server");
    if (call.Injected()) return call.FailInjected();
    // Connections are counted: two connects need two disconnects before the session is unconnected
    // again.
    ++Session().connections;
    return 1;
}

int32_t EnumOpenedProjects(Call& call, uint32_t* count, ENGSIM_ENUM_CALLBACK callback, void* user, ApiErrorRecord* err)
{
    if (!err) return call.RefuseNull("err");
    if (!count) return call.RefuseNull("count");
    if (!callback) return call.RefuseNull("callback");
    // Checked before the fault rules, so an unconnected call fails with the state error and does
    // not reach them.
    if (Session().connections == 0) return call.Fail(ENGSIM_E_STATE, 0, "not connected (call DMConnectA first)");
    long deliver = -1;
    bool injected = call.Injected(&deliver);
    std::vector<std::string> projects = Projects().Get();
    size_t delivered = 0;
    for (const std::string& project : projects) {
        // For three projects, an injected failure with deliver 2 calls back twice and then fails,
        // 0 calls back not at all, and -1 delivers all three before failing.
        if (injected && deliver >= 0 && delivered >= static_cast<size_t>(deliver)) break;
        callback(project.c_str(), user);
        ++delivered;
    }
    // On an injected failure the caller's count stays untouched unless the rule asks for garbage.
    if (injected) {
        if (call.garbage()) *count = 0xA5A5A5A5u;
        return call.FailInjected();
    }
    *count = static_cast<uint32_t>(delivered);
    return 1;
}

int32_t Disconnect(Call& call, ApiErrorRecord* err)
{
    if (!err) return call.RefuseNull("err");
    if (call.Injected()) return call.FailInjected();
    int connections = Session().connections.load();
    // The test for zero and the decrement must act as one step. If two threads see 1, one stores
    // 0; the other's exchange fails, reloads 0 into connections and reports the state error, so
    // the count cannot go negative.
    do {
        if (connections == 0) return call.Fail(ENGSIM_E_STATE, 0, "not connected");
    } while (!Session().connections.compare_exchange_weak(connections, connections - 1));
    return 1;
}

}  // namespace
}  // namespace engsim

using engsim::Call;
using engsim::Named;

ENGSIM_EXPORT const engsim::DmSession* engsim_dmclient_session()
{
    return &engsim::Session();
}

ENGSIM_EXPORT int32_t ENGSIM_CALL DMConnectA(const char* server, uint32_t flags, void* reserved, ApiErrorRecord* err)
{
    Call call("DMConnectA", err);
    // The work runs while Finish's arguments are evaluated, so the error is already recorded when
    // the trace line is built. The flags and the reserved pointer are only traced.
    return call.Finish(engsim::Connect(call, server, err), server, flags, Named{reserved, "reserved"}, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL DMEnumOpenedProjectsA(uint32_t* count, ENGSIM_ENUM_CALLBACK callback, void* user,
                                                        ApiErrorRecord* err)
{
    Call call("DMEnumOpenedProjectsA", err);
    return call.Finish(engsim::EnumOpenedProjects(call, count, callback, user, err), Named{count, "count"}, callback,
                       Named{user, "user"}, err);
}

ENGSIM_EXPORT int32_t ENGSIM_CALL DMDisConnectA(ApiErrorRecord* err)
{
    Call call("DMDisConnectA", err);
    return call.Finish(engsim::Disconnect(call, err), err);
}
