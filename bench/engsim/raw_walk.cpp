/*
 * Walks the pictures of the open project through the two client libraries, counting each call and
 * timing it on request. The constructor connects, finds the project and gets the application
 * pointer, and the destructor gives back what was obtained. A caller checks for an error first,
 * then walks single pictures or all of them. A walk reads every link it can list, moves matching
 * ones to another cycle, saves and closes; failed calls are counted and do not stop it.
 */
#include "bench/engsim/raw_walk.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <type_traits>

namespace engsim_bench {
namespace {

// The cast matters: tolower is undefined for negative values, which bytes above 127 can be as
// plain char.
std::string LowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int32_t ENGSIM_CALL KeepName(const char* name, void* user)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(name);
    return 1;
}

// Each call overwrites the last, so with several open projects the last one reported is kept.
int32_t ENGSIM_CALL KeepProject(const char* name, void* user)
{
    *static_cast<std::string*>(user) = name;
    return 1;
}

// Runs one call, timing it when asked, and counts it.
template <typename Call>
int32_t Count(CallKind kind, WalkCounts* counts, bool timed, Call call)
{
    int32_t result;
    if (timed) {
        auto start = std::chrono::steady_clock::now();
        result = call();
        counts->nanoseconds[kind] +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    } else {
        result = call();
    }
    ++counts->calls[kind];
    // A result of 0 is a failure. It still counts as a call, and its time is still added.
    if (!result) ++counts->failures;
    return result;
}

}  // namespace

WalkCounts& WalkCounts::operator+=(const WalkCounts& other)
{
    for (int kind = 0; kind < kCallKinds; ++kind) {
        calls[kind] += other.calls[kind];
        nanoseconds[kind] += other.nanoseconds[kind];
    }
    failures += other.failures;
    changed += other.changed;
    return *this;
}

RawWalker::RawWalker(const std::string& libraryFolder)
    : client_(libraryFolder + "/dmclient.dll", libraryFolder + "/pdlcsapi.dll"), error_(client_.error)
{
    // Without the libraries no call may be made; both flags then stay unset and the destructor
    // does nothing.
    if (!error_.empty()) return;

    ApiErrorRecord err{};
    uint32_t count = 0;
    connected_ = client_.DMConnectA("c:\\", 0, nullptr, &err) != 0;
    if (connected_ && client_.DMEnumOpenedProjectsA(&count, KeepProject, &project_, &err))
        appPointer_ = client_.PDLCSGetOleAppPtr(0, &err) != 0;
    // Each step runs only if the one before succeeded, and all share one error record, so the text
    // comes from the step that failed.
    if (!appPointer_)
        error_ = err.text;
    else if (project_.empty())
        error_ = "no project is open";
}

RawWalker::~RawWalker()
{
    ApiErrorRecord err{};
    // Released in the reverse order of the constructor, each only if obtained, so a half-finished
    // start is undone correctly.
    if (appPointer_) client_.PDLCSDelOleAppPtr(0);
    if (connected_) client_.DMDisConnectA(&err);
}

std::vector<std::string> RawWalker::Pictures() const
{
    namespace fs = std::filesystem;
    std::vector<std::string> pictures;
    std::error_code error;
    // Pictures lie in the GraCS folder beside the project file. A folder that cannot be opened
    // gives an empty list here, not an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(project_).parent_path() / "GraCS", error)) {
        const std::string name = entry.path().filename().string();
        // The length test keeps the subtraction from wrapping around on names shorter than four
        // characters.
        if (name.size() >= 4 && LowerCase(name.substr(name.size() - 4)) == ".pdl" && entry.is_regular_file(error))
            pictures.push_back(name);
    }
    // Case is ignored first, and names that differ only in case are then ordered by their bytes.
    // The order thus never depends on how the directory lists them.
    std::sort(pictures.begin(), pictures.end(), [](const std::string& a, const std::string& b) {
        const std::string lowerA = LowerCase(a), lowerB = LowerCase(b);
        return lowerA != lowerB ? lowerA < lowerB : a < b;
    });
    return pictures;
}

void RawWalker::WalkPicture(const std::string& picture, int32_t fromCycle, int32_t toCycle, WalkCounts* counts,
                            bool timed)
{
    const char* p = project_.c_str();
    const char* pic = picture.c_str();
    ApiErrorRecord err{};
    Count(kOpen, counts, timed, [&] { return client_.PDLCSOpenEx(p, pic, 0, &err); });
    std::vector<std::string> objects, properties;
    Count(kEnumObjects, counts, timed, [&] { return client_.PDLCSEnumObjList(p, pic, KeepName, &objects, &err); });
    for (const std::string& object : objects) {
        // KeepName appends, so without this the previous object's properties would be walked
        // again.
        properties.clear();
        Count(kEnumProperties, counts, timed,
              [&] { return client_.PDLCSEnumPropertyEx(p, pic, object.c_str(), KeepName, &properties, 1, &err); });
        for (const std::string& property : properties) {
            // Zeroed for each property: a record left untouched by a failed read has link type 0
            // and is skipped below.
            LinkRecord link{};
            Count(kGetLink, counts, timed,
                  [&] { return client_.PDLCSGetLink(p, pic, object.c_str(), property.c_str(), &link, &err); });
            if (!save_ || link.UpdateCycle != fromCycle || (link.LinkType != 1 && link.LinkType != 2)) continue;
            // Only the cycle changes; the rest of the record is written back as it was read.
            link.UpdateCycle = toCycle;
            if (Count(kSetLink, counts, timed,
                      [&] { return client_.PDLCSSetLink(p, pic, object.c_str(), property.c_str(), &link, &err); }))
                ++counts->changed;
        }
    }
    // Saves even if no link was changed, and before the close.
    if (save_) Count(kSave, counts, timed, [&] { return client_.PDLCSSave(p, pic, &err); });
    Count(kClose, counts, timed, [&] { return client_.PDLCSClose(p, pic, &err); });
}

// Leaves the picture open and appends to the list. The objects are enumerated even if opening
// failed, but both calls must succeed for a true result.
bool RawWalker::ListObjects(const std::string& picture, std::vector<std::string>* objects)
{
    ApiErrorRecord err{};
    const bool opened = client_.PDLCSOpenEx(project_.c_str(), picture.c_str(), 0, &err);
    return client_.PDLCSEnumObjList(project_.c_str(), picture.c_str(), KeepName, objects, &err) && opened;
}

WalkCounts RawWalker::Walk(int32_t fromCycle, int32_t toCycle, bool timeEachCall)
{
    WalkCounts counts;
    for (const std::string& picture : Pictures()) WalkPicture(picture, fromCycle, toCycle, &counts, timeEachCall);
    return counts;
}

WalkCounts RawWalker::ReadOnlyWalk()
{
    // With saving off, WalkPicture neither sets links nor saves, and the two cycles passed as 0
    // are never looked at. The flag must be set again afterwards, or later walks would change
    // nothing.
    save_ = false;
    const WalkCounts counts = Walk(0, 0);
    save_ = true;
    return counts;
}

}  // namespace engsim_bench
