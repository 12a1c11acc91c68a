// The environment switches ENGSIM_PROJECTS, ENGSIM_TRACE and ENGSIM_FAIL.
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
};

// One pass over the environment (the calls are frequent; getenv thrice is not free).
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

// ENGSIM_FAIL: rules "EntryPoint[:picture[:object[:property]]][@N]" separated
// by ';'. The first rule that matches a call decides.
class FaultRules {
public:
    struct Verdict {
        bool fail = false;
        long deliver = -1;  // enumerations: names to deliver before failing; -1: not given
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
    // Re-reads the environment; call with the mutex held.
    Environment Refresh();

private:
    std::optional<std::string> traceRaw_;
};

}  // namespace engsim
