// The environment switches ENGSIM_PROJECTS, ENGSIM_TRACE, ENGSIM_FAIL and
// ENGSIM_BUSY_MS.
// They are read at every call, so that a program may change them while it
// runs; what they say is parsed again only when their text changes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engsim {

struct Environment {
    const char* projects = nullptr;
    const char* trace = nullptr;
    const char* fail = nullptr;
    const char* busyMs = nullptr;
};

// The switches of the environment, scanned again only when one of its entries
// changed (a string given to putenv and then changed in place is not seen).
Environment ReadEnvironment();

// ENGSIM_PROJECTS: project files separated as in PATH (':', on Windows ';');
// empty entries are skipped.
std::vector<std::string> SplitProjects(const char* value);

// ENGSIM_TRACE: a file that gets one line per call, kept open while its name stays.
class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    void Use(const char* name);
    bool on() const { return !name_.empty(); }
    void Write(std::string_view line);

private:
    void Reopen();

    std::string name_;
    int fd_ = -1;
};

// ENGSIM_FAIL: rules
// "EntryPoint[:picture[:object[:property]]][@N][+garbage|+kill|+interrupt|+terminate]"
// separated by ';'. The first rule that matches a call decides.
class FaultRules {
public:
    struct Verdict {
        bool fail = false;
        long deliver = -1;     // enumerations: names to deliver before failing; -1: not given
        bool garbage = false;  // the failed call fills its output with garbage
        bool kill = false;     // instead of failing, the process ends at once
        int signal = 0;        // instead of failing, the process gets this interrupt (platform.h); the call goes on
    };

    void Use(const char* rules);
    Verdict Check(std::string_view entry, const char* picture, const char* object, const char* property,
                  bool enumeration);

private:
    struct Rule {
        std::string entry;
        std::optional<std::string> parts[3];  // picture, object, property; empty: any
        long count = -1;
        long passed = 0;
        bool garbage = false;
        bool kill = false;
        int signal = 0;
    };

    std::optional<std::string> raw_;
    std::vector<Rule> rules_;
};

// Each library keeps its own switches.
class Switches {
public:
    static Switches& Get();

    std::mutex mutex;
    TraceFile trace;
    FaultRules faults;
    int busyWaitMs;  // ENGSIM_BUSY_MS
    // Re-reads the environment; call with the mutex held.
    Environment Refresh();

private:
    Switches();

    std::optional<std::string> traceRaw_;
    std::optional<std::string> busyRaw_;
};

}  // namespace engsim
