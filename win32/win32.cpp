#include "win32/win32.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

void AfxAssertFailed(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
}

std::size_t AppendFile::NextCapacity(std::size_t capacity, std::size_t length, std::size_t more)
{
    constexpr std::size_t kFirst = std::size_t{64} * 1024;
    constexpr std::size_t kLargestStep = std::size_t{64} * 1024 * 1024;
    const std::size_t grown = capacity + std::clamp(capacity, kFirst, kLargestStep);
    // Whole steps of kFirst, which is a whole number of pages everywhere.
    return std::max(grown, (length + more + kFirst - 1) / kFirst * kFirst);
}

namespace {

// RETUNE_APPEND_FILE_FAULTS, for tests: "write@3,sync@1" makes the third
// write and every one after it fail, and the first sync; "cut@5" cuts the
// file to half its length before the fifth write, as another program might
// ("empty", "remove" and "move" likewise). Calls are counted per process
// from the creation of a file at which the rules were last found changed.
constexpr const char* kCallNames[] = {"create", "write", "grow", "sync", "close", "cut", "empty", "remove", "move"};

struct Faults {
    std::string rules;                      // as the environment gave them
    long from[std::size(kCallNames)] = {};  // the first call that fails; 0: none
    long calls[std::size(kCallNames)] = {};
};

Faults g_faults;

}  // namespace

void AppendFile::ReadFaults()
{
    // Read again only when they changed, which counts the calls anew.
    const char* given = std::getenv("RETUNE_APPEND_FILE_FAULTS");
    const std::string rules = given ? given : "";
    if (rules == g_faults.rules) return;
    g_faults = Faults{rules, {}, {}};
    for (std::string_view rest = rules; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view rule = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t at = rule.find('@');
        if (at == std::string_view::npos) continue;
        for (std::size_t call = 0; call < std::size(kCallNames); ++call)
            if (rule.substr(0, at) == kCallNames[call])
                g_faults.from[call] = std::strtol(std::string(rule.substr(at + 1)).c_str(), nullptr, 10);
    }
}

bool AppendFile::Injected(Call call)
{
    const long number = ++g_faults.calls[call];
    return g_faults.from[call] > 0 && number >= g_faults.from[call] &&
           // What another program does to the file happens once.
           (call < kCut || number == g_faults.from[call]);
}

bool AppendFile::StillWhole()
{
    std::string why;
    bool lost = false;
    if (IsWhole(&why, &lost)) return true;
    Fail("the journal file is no longer whole: " + why);
    if (lost) WriteAgain();
    return false;
}

BOOL AppendFile::Fail(std::string why)
{
    m_problem = std::move(why);
    m_failed = true;
    return FALSE;
}
