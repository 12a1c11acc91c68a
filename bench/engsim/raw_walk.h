// The raw walk: what a PROJECT-wide cycle change costs when it is nothing but
// calls into the stand-in's two libraries, loaded with dlopen. Other
// benchmarks compare their own walks against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "engsim/tool/client.h"

namespace engsim_bench {

enum CallKind { kOpen, kEnumObjects, kEnumProperties, kGetLink, kSetLink, kSave, kClose, kCallKinds };
inline constexpr const char* kCallKindNames[kCallKinds] = {
    "open", "enum_objects", "enum_properties", "get_link", "set_link", "save", "close"};

struct WalkCounts {
    int64_t calls[kCallKinds] = {};
    int64_t nanoseconds[kCallKinds] = {};  // only when each call is timed
    int64_t failures = 0;                  // calls that returned 0
    int64_t changed = 0;                   // links written

    WalkCounts& operator+=(const WalkCounts& other);
};

// Loads <libraryFolder>/dmclient.dll and <libraryFolder>/pdlcsapi.dll,
// connects and takes the application pointer; the project is the last one
// that DMEnumOpenedProjectsA delivers. The destructor gives everything back.
class RawWalker {
public:
    explicit RawWalker(const std::string& libraryFolder);
    ~RawWalker();
    RawWalker(const RawWalker&) = delete;
    RawWalker& operator=(const RawWalker&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& project() const { return project_; }

    // The *.PDL files directly in the project's GraCS folder, sorted ignoring case.
    std::vector<std::string> Pictures() const;

    // One picture: open, enumerate its objects, for each object its
    // properties, for each property GetLink, and SetLink with toCycle for
    // every tag link (type 1 or 2) at fromCycle; then Save and Close.
    void WalkPicture(const std::string& picture, int32_t fromCycle, int32_t toCycle, WalkCounts* counts,
                     bool timeEachCall = false);
    // Opens the picture and enumerates its objects, nothing more.
    bool ListObjects(const std::string& picture, std::vector<std::string>* objects);
    // Every picture of Pictures() in turn.
    WalkCounts Walk(int32_t fromCycle, int32_t toCycle, bool timeEachCall = false);
    // The same walk reading only: open, enumerate, GetLink, close; nothing
    // written, no picture saved.
    WalkCounts ReadOnlyWalk();

private:
    engsim::Client client_;
    bool connected_ = false;
    bool appPointer_ = false;
    std::string error_;
    std::string project_;
    bool save_ = true;
};

}  // namespace engsim_bench
