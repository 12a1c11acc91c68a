/*
 * Turns the ENGSIM_ environment variables into a trace file, fault rules and a busy wait, and
 * keeps the parsed state between calls. Refresh is the way in: it takes raw pointers from
 * ReadEnvironment, compares each text with the copy kept from last time and parses again just what
 * differs. The environment scan has its own lock and static state, whereas the parsed switches
 * rely on the caller holding the mutex in Switches. The project list is not kept: Refresh hands
 * back its raw pointer, and SplitProjects cuts such a text up on request.
 */
#include "engsim/src/switches.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engsim/src/platform.h"
#include "engsim/src/store.h"
#include "engsim/src/text.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace engsim {

namespace {

// Unset and set to an empty text are different states: a cached "" against null is a change, no
// cached value against null is none.
bool Changed(const std::optional<std::string>& cached, const char* value)
{
    return value ? !cached || *cached != value : cached.has_value();
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

namespace {

// Whether the environment's entries are other strings than when last seen;
// remembers them. Comparing the pointers touches no string: setenv, putenv
// and unsetenv all change an entry's pointer, the array, or its length.
bool EnvironmentMoved(std::vector<const char*>& seen)
{
    size_t count = 0;
    bool moved = false;
    for (char** entry = environ; entry && *entry; ++entry, ++count)
        if (count >= seen.size() || seen[count] != *entry) moved = true;
    if (!moved && count == seen.size()) return false;
    // count leaves out the closing null, so a null or empty environ gives an empty list. The kept
    // pointers are later compared but not followed, as the strings behind them may be gone by
    // then.
    seen.assign(environ, environ + count);
    return true;
}

// The result points into the environment's own strings, just behind the '=': ENGSIM_FAIL=x gives
// fail = "x". Nothing is copied, so the pointers hold only while those entries stay in place.
Environment ScanEnvironment()
{
    Environment found;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* text = *entry;
        if (text[0] != 'E' || std::strncmp(text, "ENGSIM_", 7) != 0) continue;
        text += 7;
        // The first of two equal names counts, as with getenv.
        if (!found.projects && std::strncmp(text, "PROJECTS=", 9) == 0)
            found.projects = text + 9;
        else if (!found.trace && std::strncmp(text, "TRACE=", 6) == 0)
            found.trace = text + 6;
        else if (!found.fail && std::strncmp(text, "FAIL=", 5) == 0)
            found.fail = text + 5;
        else if (!found.busyMs && std::strncmp(text, "BUSY_MS=", 8) == 0)
            found.busyMs = text + 8;
    }
    return found;
}

}  // namespace

// Every call reads the switches: they are scanned again only when the
// environment changed since.
Environment ReadEnvironment()
{
    static std::mutex mutex;
    static std::vector<const char*> seen;
    static Environment found;
    // seen and found must change together; the result is copied out before the lock is released.
    std::lock_guard lock(mutex);
    if (EnvironmentMoved(seen)) found = ScanEnvironment();
    return found;
}

// value must not be null. With ':' as the separator, "a::b:" gives "a" and "b"; an empty text
// gives an empty list.
std::vector<std::string> SplitProjects(const char* value)
{
    std::vector<std::string> projects;
    std::string_view rest(value);
    while (true) {
        size_t colon = rest.find(platform::kListSeparator);
        std::string_view item = rest.substr(0, colon);
        if (!item.empty()) projects.emplace_back(item);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return projects;
}

// Null and an empty name both switch the trace off: Reopen then closes the old file and leaves fd_
// at -1.
void TraceFile::Use(const char* name)
{
    std::string wanted = name ? name : "";
    if (wanted == name_) return;
    name_ = std::move(wanted);
    Reopen();
}

#ifndef _WIN32  // on Windows: platform_windows.cpp
TraceFile::~TraceFile()
{
    if (fd_ >= 0) close(fd_);
}

void TraceFile::Reopen()
{
    if (fd_ >= 0) close(fd_);
    // O_APPEND puts each write at the current end of the file, so two writers do not overwrite
    // each other's lines.
    fd_ = name_.empty() ? -1 : open(name_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void TraceFile::Write(std::string_view line)
{
    // A reader may have removed the file to start afresh: write a new one then.
    struct stat info;
    // A removed file stays writable through its descriptor but has no links left, so lines would
    // vanish unseen without this test. It also retries an open that failed earlier, at each new
    // line.
    if (fd_ < 0 || fstat(fd_, &info) != 0 || info.st_nlink == 0) Reopen();
    if (fd_ < 0) return;
    // One write per line: the two libraries append to the same file in turn.
    while (!line.empty()) {
        ssize_t written = write(fd_, line.data(), line.size());
        if (written <= 0) return;
        line.remove_prefix(static_cast<size_t>(written));
    }
}
#endif

void FaultRules::Use(const char* rules)
{
    // The same text keeps the rules with their passed counters; a changed text drops both, so that
    // counting starts at 0 again.
    if (!Changed(raw_, rules)) return;
    raw_ = rules ? std::optional<std::string>(rules) : std::nullopt;
    rules_.clear();
    std::string_view rest = rules ? rules : "";
    while (!rest.empty()) {
        size_t semicolon = rest.find(';');
        std::string_view text = Trim(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        if (text.empty()) continue;

        Rule rule;
        constexpr std::string_view kGarbage = "+garbage";
        constexpr std::string_view kKill = "+kill";
        constexpr std::string_view kInterrupt = "+interrupt";
        constexpr std::string_view kTerminate = "+terminate";
        // The strict size comparison leaves at least one character for the entry: a rule that is
        // just "+kill" is taken as an entry name. One suffix is cut per rule, and this must come
        // before the search for '@', as the digits have to end the text.
        const auto endsWith = [&](std::string_view suffix) {
            return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
        };
        if (endsWith(kInterrupt)) {
            rule.signal = platform::kInterrupt;
            text.remove_suffix(kInterrupt.size());
        } else if (endsWith(kTerminate)) {
            rule.signal = platform::kTerminate;
            text.remove_suffix(kTerminate.size());
        } else if (text.size() > kGarbage.size() && text.substr(text.size() - kGarbage.size()) == kGarbage) {
            rule.garbage = true;
            text.remove_suffix(kGarbage.size());
        } else if (text.size() > kKill.size() && text.substr(text.size() - kKill.size()) == kKill) {
            rule.kill = true;
            text.remove_suffix(kKill.size());
        }
        size_t at = text.rfind('@');
        // Without a digit after it, or with anything but digits up to the end, the '@' remains
        // part of the name. Example: "Open:A.PDL@2+kill" has lost "+kill" by now, gives count 2
        // and leaves "Open:A.PDL".
        if (at != std::string_view::npos && at + 1 < text.size() &&
            text.find_first_not_of("0123456789", at + 1) == std::string_view::npos) {
            rule.count = std::strtol(std::string(text.substr(at + 1)).c_str(), nullptr, 10);
            text = text.substr(0, at);
        }
        // Up to three colons split the rule; a property may hold further colons.
        size_t colon = text.find(':');
        // Unescaping comes after all splitting, so \x3A puts a colon, \x3B a semicolon and \x40 an
        // '@' into a name without being taken for a separator.
        rule.entry = Unescape(text.substr(0, colon));
        for (int part = 0; part < 3 && colon != std::string_view::npos; ++part) {
            text.remove_prefix(colon + 1);
            colon = part < 2 ? text.find(':') : std::string_view::npos;
            std::string value = Unescape(text.substr(0, colon));
            // An empty part or "*" leaves the optional unset, which Check takes as a match for any
            // name: "E::Pump1" asks for the object alone.
            if (!value.empty() && value != "*") rule.parts[part] = std::move(value);
        }
        rules_.push_back(std::move(rule));
    }
}

// Walks the rules in the order of their text and stops at the first match, even while that rule
// still lets calls pass; later rules are not asked then. A null name matches just those rules that
// leave its part open.
FaultRules::Verdict FaultRules::Check(std::string_view entry, const char* picture, const char* object,
                                      const char* property, bool enumeration)
{
    const char* names[3] = {picture, object, property};
    for (Rule& rule : rules_) {
        if (rule.entry != "*" && rule.entry != entry) continue;
        bool matches = true;
        for (int part = 0; part < 3; ++part)
            if (rule.parts[part] && (!names[part] || *rule.parts[part] != names[part])) matches = false;
        if (!matches) continue;
        if (rule.signal != 0) {
            // With @2 the first two matching calls pass and the third and later ones get the
            // signal. Enumerations are counted here like other calls.
            if (rule.count >= 0 && rule.passed < rule.count) {
                ++rule.passed;
                return {};
            }
            return {false, -1, false, false, rule.signal};
        }
        // For an enumeration the number means names to deliver, not calls to let pass: it goes out
        // as deliver and passed stays untouched.
        if (enumeration) return {true, rule.count, rule.garbage, rule.kill};
        if (rule.count >= 0 && rule.passed < rule.count) {
            ++rule.passed;
            return {};
        }
        return {true, -1, rule.garbage, rule.kill};
    }
    return {};
}

namespace {

// A whole number of milliseconds, or the default.
int ParseBusyWait(const char* text)
{
    if (!text || !*text) return kBusyTimeoutMs;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // spoil a good value.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // "250" gives 250; "5s", "-1" and "3600001" give the default.
    return *end || errno || value < 0 || value > 3600000 ? kBusyTimeoutMs : static_cast<int>(value);
}

}  // namespace

Switches::Switches() : busyWaitMs(kBusyTimeoutMs) {}

Switches& Switches::Get()
{
    // Built at the first call and shared by all later ones; the language makes this first
    // construction thread-safe.
    static Switches switches;
    return switches;
}

Environment Switches::Refresh()
{
    Environment environment = ReadEnvironment();
    // The raw copy is compared here because TraceFile takes unset and empty as the same;
    // FaultRules makes this comparison itself.
    if (Changed(traceRaw_, environment.trace)) {
        traceRaw_ = environment.trace ? std::optional<std::string>(environment.trace) : std::nullopt;
        trace.Use(environment.trace);
    }
    faults.Use(environment.fail);
    if (Changed(busyRaw_, environment.busyMs)) {
        busyRaw_ = environment.busyMs ? std::optional<std::string>(environment.busyMs) : std::nullopt;
        busyWaitMs = ParseBusyWait(environment.busyMs);
    }
    return environment;
}

}  // namespace engsim
