#include "batch/commands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <span>

#include "batch/output.h"
#include "batch/session.h"
#include "rules/link_step.h"
#include "engsys/catalogue.h"
#include "engsys/connection.h"
#include "engsys/entry_points.h"
#include "framework/afx.h"
#include "framework/fold.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// What the screen shows and what the report file holds: every line goes into
// the file, and all but the details onto the screen too.
class Report {
public:
    void Line(const std::string& text = "")
    {
        m_screen += text + "\n";
        m_whole += text + "\n";
    }
    void Detail(const std::string& text) { m_whole += text + "\n"; }
    const std::string& Screen() const { return m_screen; }
    const std::string& Whole() const { return m_whole; }

private:
    std::string m_screen;
    std::string m_whole;
};

// A name as the report shows it: in double quotes, every byte outside
// printable ASCII as \xHH, so that the report is plain text whatever the
// names hold.
std::string Shown(std::string_view text)
{
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

std::string Counted(long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Milliseconds(double nanoseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", nanoseconds / 1e6);
    return text;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.0f s", seconds);
    return text;
}

std::string UtcTime(std::time_t time)
{
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&time)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    return text;
}

std::string WordSizeText(int wordSize)
{
    return wordSize ? std::to_string(wordSize) + "-bit" : "of no word size known here";
}

std::string Joined(const std::vector<std::string>& items, const char* separator = ", ")
{
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : separator) + item;
    return joined;
}

// The list text of a cycle, as "From" and --from take it; nullptr for a code
// outside the vocabulary.
const char* CycleName(UpdateCycle cycle)
{
    for (const UpdateCycleEntry& entry : kUpdateCycles)
        if (entry.code == cycle) return entry.listText;
    return nullptr;
}

// The entry points that Retune never calls: a library may lack them.
bool IsCalledByRetune(std::string_view name)
{
    for (const char* uncalled : {"PDLCSSetPropertyEx", "PDLCSGetPropertyEx", "PDLCSSaveAs", "PDLCSEnumProperty"})
        if (name == uncalled) return false;
    return true;
}

// ---------------------------------------------------------------------------
// The libraries, as the loader finds them.

struct LibraryLook {
    const char* name;
    std::span<EntryPointRef* const> entryPoints;
    bool loaded = false;
    std::vector<std::string> missing;        // entry points it does not export
    std::vector<std::string> missingCalled;  // ... of those Retune calls
};

std::string ModulePath(HMODULE module)
{
    std::string path(32768, '\0');
    path.resize(GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// Loads the library as the connection does, notes where it came from and
// what it exports, and frees it again; then what its file says of itself.
void LookAtLibrary(Report& report, const std::vector<std::string>& searched, LibraryLook* look)
{
    const HMODULE module = LoadLibraryA(look->name);
    const DWORD loadError = module ? 0 : GetLastError();
    std::string path;
    std::string version;
    if (module) {
        look->loaded = true;
        path = ModulePath(module);
        version = LibraryVersion(module);
        for (EntryPointRef* entryPoint : look->entryPoints)
            if (!GetProcAddress(module, entryPoint->Name())) {
                look->missing.push_back(entryPoint->Name());
                if (IsCalledByRetune(entryPoint->Name())) look->missingCalled.push_back(entryPoint->Name());
            }
        FreeLibrary(module);
    }
    // The folder it was found in; without a load, the first that holds a file of its name.
    int where = 0;
    for (std::size_t i = 0; i < searched.size(); ++i) {
        const std::string candidate = searched[i] + AfxFolderSeparator() + look->name;
        std::error_code error;
        const bool found =
            path.empty() ? fs::is_regular_file(candidate, error) : CString(candidate).CompareNoCase(path.c_str()) == 0;
        if (found) {
            where = static_cast<int>(i) + 1;
            if (path.empty()) path = candidate;
            break;
        }
    }

    if (path.empty()) {
        report.Line(std::string("  ") + look->name + ": not found in any folder searched");
        return;
    }
    report.Line(std::string("  ") + look->name + ": " + path +
                (where ? " (folder " + std::to_string(where) + " of the search)" : std::string(" (the system's own)")));
    std::error_code error;
    const auto size = fs::file_size(path, error);
    std::string file = error ? std::string("size unknown") : std::to_string(size) + " bytes";
    const auto written = fs::last_write_time(path, error);
    if (!error)
        file += ", written " + UtcTime(std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written)));
    file += ", " + WordSizeText(LibraryWordSize(path.c_str()));
    if (module) file += ", " + (version.empty() ? std::string("no version record") : version);
    report.Line("    " + file);
    if (!look->loaded) {
        report.Line(std::string("    cannot be loaded: ") + (loadError == ERROR_BAD_EXE_FORMAT
                                                                 ? "it is no library this Retune can load"
                                                                 : "error " + std::to_string(loadError)));
        return;
    }
    const std::size_t all = look->entryPoints.size();
    std::string exports = "    exports " + std::to_string(all - look->missing.size()) + " of its " +
                          std::to_string(all) + " entry points";
    if (!look->missing.empty()) {
        exports += "; lacks " + Joined(look->missing);
        exports += look->missingCalled.empty() ? ", which Retune does not call"
                                               : "; Retune calls " + Joined(look->missingCalled);
    }
    report.Line(exports);
}

std::string ConventionText(const CallingConvention& convention)
{
    switch (convention.state) {
    case CallingConvention::kKept: return "kept";
    case CallingConvention::kOther: return "ANOTHER ONE: Retune stopped calling it";
    default: return "not checked: no call was made";
    }
}

// The steps of the connection, as the dialog takes them, and how far it got.
void ReportConnection(Report& report, ConnectStatus status, int entryPointsFound)
{
    struct Step {
        std::string what;
        ConnectStatus failsWith;
    };
    const Step steps[] = {
        {std::string("load ") + kDmClientLibrary, CONNECT_LOAD_DMCLIENT_FAILED},
        {std::string("load ") + kPdlcsApiLibrary, CONNECT_LOAD_PDLCSAPI_FAILED},
        {"look up the 16 entry points", CONNECT_OK},
        {"DMConnectA", CONNECT_DMCONNECT_FAILED},
        {"DMEnumOpenedProjectsA", CONNECT_ENUM_PROJECTS_FAILED},
        {"PDLCSGetOleAppPtr", CONNECT_GET_OLE_APP_PTR_FAILED},
    };
    report.Line("Connection, step by step as Retune's dialog takes it:");
    bool failed = false;
    int number = 0;
    for (const Step& step : steps) {
        const char* outcome = failed                                             ? "not taken"
                              : status != CONNECT_OK && step.failsWith == status ? "FAILED"
                                                                                 : "done";
        if (step.failsWith == status && status != CONNECT_OK) failed = true;
        const std::string found = step.failsWith == CONNECT_OK && !failed
                                      ? ", " + std::to_string(entryPointsFound) + " found"
                                      : std::string();
        char line[160];
        std::snprintf(line, sizeof line, "  %d %-30s %s%s", ++number, step.what.c_str(), outcome, found.c_str());
        report.Line(line);
    }
}

// ---------------------------------------------------------------------------
// The project: what a walk over every picture reads.

// Where the walk is, and where a name or a code was first met.
struct At {
    std::string_view picture;
    std::string_view object;
    std::string_view property;
};
struct Place {
    Place() = default;
    Place(const At& at) : picture(at.picture), object(at.object), property(at.property) {}
    std::string picture;
    std::string object;
    std::string property;
};

std::string ShownPlace(const Place& place)
{
    std::string text = "picture " + Shown(place.picture);
    if (!place.object.empty() || !place.property.empty()) text += ", object " + Shown(place.object);
    if (!place.property.empty()) text += ", property " + Shown(place.property);
    return text;
}

struct CodeSeen {
    long count = 0;
    long tagLinks = 0;
    Place first;
    Place firstTagLink;
};

// One kind of name: objects, properties or tag names (and pictures).
struct NameStats {
    explicit NameStats(const char* what) : kind(what) {}
    const char* kind;
    long outsideAscii = 0;
    Place firstOutsideAscii;
    std::string firstOutsideAsciiName;
    long noSystemForm = 0;
    std::string firstNoSystemForm;
    long noConsoleForm = 0;
    std::string firstNoConsoleForm;
    long controlBytes = 0;
    std::string firstControlBytes;
    std::size_t longest = 0;
    std::string longestName;
    Place longestAt;
    long empty = 0;
    Place firstEmpty;
};

struct Failure {
    std::string picture;
    std::string call;
    std::string text;
};

// The times of one kind of call: their number, sum and slowest, and their
// median from a histogram of 64 steps per doubling (within 1.1 %), so that
// a walk of a million calls keeps no list of them.
class CallTimes {
public:
    void Add(std::int64_t nanoseconds)
    {
        const auto time = static_cast<std::uint64_t>(std::max<std::int64_t>(nanoseconds, 1));
        ++m_count;
        m_total += time;
        m_slowest = std::max(m_slowest, time);
        ++m_steps[Step(time)];
    }
    long Count() const { return m_count; }
    double Total() const { return static_cast<double>(m_total); }
    double Slowest() const { return static_cast<double>(m_slowest); }
    double Median() const
    {
        long seen = 0;
        for (std::size_t step = 0; step < m_steps.size(); ++step)
            if ((seen += m_steps[step]) * 2 > m_count) return Middle(step);
        return 0;
    }

private:
    static constexpr int kStepsPerDoubling = 64;
    // The doubling a time falls in, then its step within it, from the six bits below the highest.
    static std::size_t Step(std::uint64_t time)
    {
        const int doubling = static_cast<int>(std::bit_width(time)) - 1;
        const std::uint64_t fraction = doubling >= 6 ? (time >> (doubling - 6)) & 63 : (time << (6 - doubling)) & 63;
        return static_cast<std::size_t>(doubling * kStepsPerDoubling) + static_cast<std::size_t>(fraction);
    }
    static double Middle(std::size_t step)
    {
        const double doubling = std::ldexp(1.0, static_cast<int>(step) / kStepsPerDoubling);
        return doubling * (1.0 + (static_cast<double>(step % kStepsPerDoubling) + 0.5) / kStepsPerDoubling);
    }

    long m_count = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_slowest = 0;
    std::array<long, std::size_t{64} * kStepsPerDoubling> m_steps{};
};

enum CallKind { kOpen, kEnumObjects, kEnumProperties, kGetLink, kClose, kCallKinds };
constexpr const char* kCallNames[kCallKinds] = {"PDLCSOpenEx", "PDLCSEnumObjList", "PDLCSEnumPropertyEx",
                                                "PDLCSGetLink", "PDLCSClose"};

class Walk {
public:
    explicit Walk(std::string project) : m_project(std::move(project)) {}
    void Picture(const std::string& picture);
    void CheckList(const std::vector<std::string>& names, const At& list, const char* kind);
    // Sums up the links counted, once the walk is done.
    void Tally();
    void Report(::Report& report) const;
    bool Blocked(std::string* verdict) const;

    long pictures = 0;
    UINT systemCodePage = 0;
    UINT consoleCodePage = 0;

private:
    template <class Call>
    std::int32_t Timed(CallKind kind, Call call)
    {
        const Clock::time_point start = Clock::now();
        const std::int32_t result = call();
        m_times[kind].Add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        return result;
    }
    // Records a failed call and zeroes its record again for the next call.
    void Failed(const std::string& picture, CallKind kind, ApiErrorRecord& err);
    // Every name passes here; only an unusual one costs more than a look at its bytes.
    void CheckName(NameStats& stats, std::string_view name, const At& at)
    {
        if (name.size() > stats.longest) {
            stats.longest = name.size();
            stats.longestName = name;
            stats.longestAt = at;
        }
        bool plain = !name.empty();
        for (const char c : name)
            plain &= static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80;
        if (!plain) CheckUnusualName(stats, name, at);
    }
    void CheckUnusualName(NameStats& stats, std::string_view name, const At& at);
    void CountLink(const LinkRecord& link, const At& at)
    {
        const LinkType type = link.LinkType;
        const UpdateCycle cycle = link.UpdateCycle;
        long& count =
            type >= 0 && type < kCommonTypes && cycle >= 0 && cycle < kCommonCycles
                ? m_commonCodes[static_cast<std::size_t>(type) * kCommonCycles + static_cast<std::size_t>(cycle)]
                : m_otherCodes[{type, cycle}];
        if (count++ == 0)
            m_firstSeen.emplace(std::pair(type, cycle), std::pair(static_cast<long>(m_firstSeen.size()), Place(at)));
    }

    std::string m_project;
    long m_opened = 0, m_listed = 0, m_read = 0;
    long m_objects = 0, m_properties = 0;
    // Links by type and cycle: the codes met in practice in a table, the
    // rest in a map; where each pair was first met, and in which turn.
    static constexpr int kCommonTypes = 8;
    static constexpr int kCommonCycles = 256;
    std::vector<long> m_commonCodes = std::vector<long>(std::size_t{kCommonTypes} * kCommonCycles);
    std::map<std::pair<LinkType, UpdateCycle>, long> m_otherCodes;
    std::map<std::pair<LinkType, UpdateCycle>, std::pair<long, Place>> m_firstSeen;
    // Made from those by Tally.
    long m_links = 0, m_tagLinks = 0;
    std::map<std::pair<LinkType, UpdateCycle>, long> m_linksByCode;
    std::map<LinkType, CodeSeen> m_unknownTypes;
    std::map<UpdateCycle, CodeSeen> m_unknownCycles;
    std::vector<std::pair<std::uint64_t, std::size_t>> m_hashes;
    NameStats m_names[4] = {NameStats("picture names"), NameStats("object names"), NameStats("property names"),
                            NameStats("tag names")};
    long m_caseLists = 0;
    std::string m_firstCaseList;
    long m_twiceLists = 0;
    std::string m_firstTwiceList;
    std::vector<Failure> m_failures;
    std::vector<std::string> m_unreadPictures;
    CallTimes m_times[kCallKinds];
};

std::int32_t ENGSIM_CALL AddName(const char* name, void* names)
{
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return 1;
}

void Walk::Failed(const std::string& picture, CallKind kind, ApiErrorRecord& err)
{
    char codes[64];
    std::snprintf(codes, sizeof codes, "E1= 0x%08lx ; E2= 0x%08lx ; ", static_cast<unsigned long>(err.E1),
                  static_cast<unsigned long>(err.E2));
    m_failures.push_back({picture, kCallNames[kind], codes + ErrorText(err)});
    err = {};
}

void Walk::CheckUnusualName(NameStats& stats, std::string_view name, const At& at)
{
    if (name.empty() && stats.empty++ == 0) stats.firstEmpty = at;
    bool outside = false;
    bool control = false;
    for (const char c : name) {
        outside |= static_cast<unsigned char>(c) >= 0x80;
        control |= static_cast<unsigned char>(c) < 0x20;
    }
    if (control && stats.controlBytes++ == 0) stats.firstControlBytes = Shown(name) + " (" + ShownPlace(at) + ")";
    if (!outside) return;
    if (stats.outsideAscii++ == 0) {
        stats.firstOutsideAscii = at;
        stats.firstOutsideAsciiName = name;
    }
    const std::string text(name);
    if (!HasFormInCodePage(text, systemCodePage, systemCodePage) && stats.noSystemForm++ == 0)
        stats.firstNoSystemForm = Shown(name) + " (" + ShownPlace(at) + ")";
    if (!HasFormInCodePage(text, systemCodePage, consoleCodePage) && stats.noConsoleForm++ == 0)
        stats.firstNoConsoleForm = Shown(name) + " (" + ShownPlace(at) + ")";
}

// Names of one list that are equal but for letter case, or equal outright.
// Hashes of the folded names find them without sorting copies of every list.
void Walk::CheckList(const std::vector<std::string>& names, const At& list, const char* kind)
{
    if (names.size() < 2) return;
    std::vector<std::pair<std::uint64_t, std::size_t>>& hashes = m_hashes;
    hashes.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : names[i]) hash = (hash ^ static_cast<unsigned char>(afx::FoldCase(c))) * 1099511628211ull;
        hashes.emplace_back(hash, i);
    }
    std::sort(hashes.begin(), hashes.end());
    bool caseOnly = false;
    bool twice = false;
    for (std::size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i].first != hashes[i - 1].first) continue;
        const std::string& a = names[hashes[i - 1].second];
        const std::string& b = names[hashes[i].second];
        if (CString(a).CompareNoCase(b.c_str()) != 0) continue;
        if (a == b) {
            if (!twice && m_twiceLists == 0)
                m_firstTwiceList = std::string(kind) + " of " + ShownPlace(list) + ": " + Shown(a);
            twice = true;
        } else {
            if (!caseOnly && m_caseLists == 0)
                m_firstCaseList = std::string(kind) + " of " + ShownPlace(list) + ": " + Shown(a) + " and " + Shown(b);
            caseOnly = true;
        }
    }
    m_caseLists += caseOnly;
    m_twiceLists += twice;
}

void Walk::Picture(const std::string& picture)
{
    const char* project = m_project.c_str();
    const char* name = picture.c_str();
    // Zero before every call: a call fills it only when it fails, and each
    // failure is followed by zeroing it again (not 532 bytes per link read).
    ApiErrorRecord err{};
    At place{picture, {}, {}};
    CheckName(m_names[0], picture, place);
    if (!Timed(kOpen, [&] { return PDLCSOpenEx(project, name, 0, &err); })) {
        Failed(picture, kOpen, err);
        m_unreadPictures.push_back(picture);
        return;
    }
    ++m_opened;
    bool listed = true;
    bool read = true;
    std::vector<std::string> objects;
    if (!Timed(kEnumObjects, [&] { return PDLCSEnumObjList(project, name, AddName, &objects, &err); })) {
        Failed(picture, kEnumObjects, err);
        listed = false;
    }
    CheckList(objects, place, "the objects");
    m_objects += static_cast<long>(objects.size());
    std::vector<std::string> properties;
    LinkRecord link{};
    for (const std::string& object : objects) {
        place.object = object;
        place.property = {};
        CheckName(m_names[1], object, place);
        properties.clear();
        if (!Timed(kEnumProperties,
                   [&] { return PDLCSEnumPropertyEx(project, name, object.c_str(), AddName, &properties, 1, &err); })) {
            Failed(picture, kEnumProperties, err);
            listed = false;
        }
        CheckList(properties, place, "the properties");
        m_properties += static_cast<long>(properties.size());
        for (const std::string& property : properties) {
            place.property = property;
            CheckName(m_names[2], property, place);
            link = {};
            if (!Timed(kGetLink,
                       [&] { return PDLCSGetLink(project, name, object.c_str(), property.c_str(), &link, &err); })) {
                Failed(picture, kGetLink, err);
                read = false;
                continue;
            }
            const std::string_view tagName(link.TagName, strnlen(link.TagName, sizeof link.TagName));
            if (IsNoLink(link)) continue;
            CountLink(link, place);
            if (!tagName.empty()) CheckName(m_names[3], tagName, place);
        }
    }
    if (!Timed(kClose, [&] { return PDLCSClose(project, name, &err); })) Failed(picture, kClose, err);
    m_listed += listed;
    m_read += listed && read;
    if (!listed || !read) m_unreadPictures.push_back(picture);
}

void Walk::Tally()
{
    for (int type = 0; type < kCommonTypes; ++type)
        for (int cycle = 0; cycle < kCommonCycles; ++cycle)
            if (const long count =
                    m_commonCodes[static_cast<std::size_t>(type) * kCommonCycles + static_cast<std::size_t>(cycle)])
                m_linksByCode[{type, cycle}] = count;
    for (const auto& [code, count] : m_otherCodes) m_linksByCode[code] = count;
    // The first place of a code is the first of the pairs it is in.
    std::map<LinkType, long> typeTurn;
    std::map<UpdateCycle, long> cycleTurn, tagCycleTurn;
    for (const auto& [code, count] : m_linksByCode) {
        const auto& [type, cycle] = code;
        const auto& [turn, place] = m_firstSeen.at(code);
        const bool tagLink = IsTagLink(type);
        m_links += count;
        m_tagLinks += tagLink ? count : 0;
        if (!IsKnownLinkType(type)) {
            CodeSeen& seen = m_unknownTypes[type];
            seen.count += count;
            if (!typeTurn.count(type) || turn < typeTurn[type]) {
                typeTurn[type] = turn;
                seen.first = place;
            }
        }
        if (!CycleName(cycle)) {
            CodeSeen& seen = m_unknownCycles[cycle];
            seen.count += count;
            if (!cycleTurn.count(cycle) || turn < cycleTurn[cycle]) {
                cycleTurn[cycle] = turn;
                seen.first = place;
            }
            if (tagLink) {
                seen.tagLinks += count;
                if (!tagCycleTurn.count(cycle) || turn < tagCycleTurn[cycle]) {
                    tagCycleTurn[cycle] = turn;
                    seen.firstTagLink = place;
                }
            }
        }
    }
}

void Walk::Report(::Report& report) const
{
    report.Line("  " + std::to_string(pictures) + " pictures: " + std::to_string(m_opened) + " opened, " +
                std::to_string(m_listed) + " listed, " + std::to_string(m_read) + " read");
    report.Line("  " + Counted(m_objects, "object", "objects") + ", " +
                Counted(m_properties, "property", "properties") + ", " + Counted(m_links, "link", "links") + " (" +
                std::to_string(m_tagLinks) + " of them tag links)");
    if (!m_unreadPictures.empty()) {
        report.Line("  Pictures not read whole: " + std::to_string(m_unreadPictures.size()) + ", the first ones:");
        std::string last;
        int shown = 0;
        for (const Failure& failure : m_failures) {
            if (failure.picture == last) continue;
            last = failure.picture;
            const std::string line = "    " + failure.picture + ": " + failure.call + ": " + failure.text;
            if (++shown <= 3)
                report.Line(line);
            else
                report.Detail(line);
        }
    }
    if (!m_failures.empty()) {
        report.Detail("  Every failed call (" + std::to_string(m_failures.size()) + "):");
        for (std::size_t i = 0; i < m_failures.size() && i < 1000; ++i)
            report.Detail("    " + m_failures[i].picture + ": " + m_failures[i].call + ": " + m_failures[i].text);
    }

    // Links per type, and per cycle within each type.
    std::map<LinkType, long> byType;
    std::map<UpdateCycle, long> tagLinksByCycle;
    for (const auto& [code, count] : m_linksByCode) {
        byType[code.first] += count;
        if (IsTagLink(code.first)) tagLinksByCycle[code.second] += count;
    }
    std::vector<std::string> types;
    types.reserve(byType.size());
    for (const auto& [type, count] : byType)
        types.push_back(std::string(IsKnownLinkType(type) ? LinkTypeText(type) : "unknown") + " (" +
                        std::to_string(type) + ") " + std::to_string(count));
    report.Line("  Links per type: " + (types.empty() ? std::string("none") : Joined(types)));
    std::vector<std::string> cycles;
    cycles.reserve(tagLinksByCycle.size());
    for (const auto& [cycle, count] : tagLinksByCycle)
        cycles.push_back(
            (CycleName(cycle) ? std::string(CycleName(cycle)) : "unknown (" + std::to_string(cycle) + ")") + " " +
            std::to_string(count));
    report.Line("  Tag links per cycle: " + (cycles.empty() ? std::string("none") : Joined(cycles)));
    report.Detail("  Links per type and cycle:");
    for (const auto& [code, count] : m_linksByCode)
        report.Detail("    type " + std::to_string(code.first) + ", cycle " + std::to_string(code.second) + ": " +
                      std::to_string(count));

    report.Line();
    report.Line("What Retune does not know or may not handle:");
    bool any = false;
    for (const auto& [type, seen] : m_unknownTypes) {
        any = true;
        report.Line("  Link type " + std::to_string(type) + ", unknown: " + Counted(seen.count, "link", "links") +
                    ", the first at " + ShownPlace(seen.first) +
                    ". Retune shows it as \"N/A\", takes it for no tag link and never changes it.");
    }
    for (const auto& [cycle, seen] : m_unknownCycles) {
        any = true;
        std::string line = "  Cycle " + std::to_string(cycle) + ", unknown: " + Counted(seen.count, "link", "links");
        if (seen.tagLinks)
            line +=
                ", " + Counted(seen.tagLinks, "tag link", "tag links") + " among them, the first at " +
                ShownPlace(seen.firstTagLink) +
                ". Retune shows it as \"N/A\"; a change cannot take it as \"From\" and leaves these links as they are.";
        else
            line += ", none of them a tag link, the first at " + ShownPlace(seen.first) + ". Retune shows \"N/A\".";
        report.Line(line);
    }
    for (const NameStats& stats : m_names) {
        if (stats.outsideAscii) {
            any = true;
            std::string line = "  Bytes outside ASCII in " + std::string(stats.kind) + ": " +
                               std::to_string(stats.outsideAscii) + ", the first " +
                               Shown(stats.firstOutsideAsciiName) + " (" + ShownPlace(stats.firstOutsideAscii) + ")";
            if (systemCodePage == 0) {
                line += "; names are bytes here, kept as they are";
            } else {
                line += "; without a form in the system's code page " + std::to_string(systemCodePage) + ": " +
                        std::to_string(stats.noSystemForm);
                line += consoleCodePage ? ", in the console's code page " + std::to_string(consoleCodePage) + ": " +
                                              std::to_string(stats.noConsoleForm)
                                        : std::string(", no console");
            }
            report.Line(line);
            if (stats.noSystemForm)
                report.Detail("    the first without a form in the system's code page: " + stats.firstNoSystemForm);
            if (stats.noConsoleForm)
                report.Detail("    the first without a form in the console's code page: " + stats.firstNoConsoleForm);
        }
        if (stats.controlBytes) {
            any = true;
            report.Line("  Control bytes (line breaks, tabs) in " + std::string(stats.kind) + ": " +
                        std::to_string(stats.controlBytes) + ", the first " + stats.firstControlBytes);
        }
        if (stats.empty) {
            any = true;
            report.Line("  Empty " + std::string(stats.kind) + ": " + std::to_string(stats.empty) + ", the first in " +
                        ShownPlace(stats.firstEmpty));
        }
    }
    if (m_caseLists) {
        any = true;
        report.Line("  " + Counted(m_caseLists, "list holds", "lists hold") +
                    " names that differ only in letter case, the first " + m_firstCaseList +
                    ". Retune's sorted lists hold both; --object and --property take exact names.");
    }
    if (m_twiceLists) {
        any = true;
        report.Line("  " + Counted(m_twiceLists, "list holds", "lists hold") + " a name twice, the first " +
                    m_firstTwiceList);
    }
    const NameStats& tags = m_names[3];
    std::string longest = "  Longest names: object " + std::to_string(m_names[1].longest) + " bytes, property " +
                          std::to_string(m_names[2].longest) + " bytes (no record limits them); tag name " +
                          std::to_string(tags.longest) + " bytes of the 255 a link record holds";
    if (tags.longest >= 255) longest += ", AT THE LIMIT (" + ShownPlace(tags.longestAt) + ")";
    report.Line(longest);
    for (int i = 1; i < 4; ++i)
        if (m_names[i].longest)
            report.Detail("    the longest of the " + std::string(m_names[i].kind) + ": " +
                          Shown(m_names[i].longestName) + " (" + ShownPlace(m_names[i].longestAt) + ")");
    if (!any) report.Line("  nothing: every code is in Retune's vocabulary, every name plain ASCII");

    report.Line();
    report.Line("Timing, per call: median and slowest");
    double walk = 0;
    for (int kind = 0; kind < kCallKinds; ++kind) {
        const CallTimes& times = m_times[kind];
        if (times.Count() == 0) continue;
        walk += times.Total() / 1e9;
        char line[160];
        std::snprintf(line, sizeof line, "  %-20s %8ld calls %12s %12s", kCallNames[kind], times.Count(),
                      Milliseconds(times.Median()).c_str(), Milliseconds(times.Slowest()).c_str());
        report.Line(line);
    }
    // A change reads what this walk read and writes each link it changes.
    // Writes and saves were not tried: each is counted at the pace of a read.
    const double read = m_times[kGetLink].Median() / 1e9;
    const auto most = std::max_element(tagLinksByCycle.begin(), tagLinksByCycle.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto estimate = [&](UpdateCycle cycle, long count) {
        return "from " + std::string(CycleName(cycle)) + " (" + Counted(count, "tag link", "tag links") + ") about " +
               Seconds(walk + static_cast<double>(count) * read);
    };
    std::string line = "  A PROJECT change, estimated: reading all links " + Seconds(walk);
    if (most != tagLinksByCycle.end() && CycleName(most->first)) line += ", " + estimate(most->first, most->second);
    report.Line(line);
    report.Line("    (an estimate: each write counted at the pace of a read, as none was tried; saving not counted)");
    for (const auto& [cycle, count] : tagLinksByCycle)
        if (CycleName(cycle)) report.Detail("    " + estimate(cycle, count));
}

bool Walk::Blocked(std::string* verdict) const
{
    if (!m_unreadPictures.empty()) {
        const Failure& first = *std::find_if(m_failures.begin(), m_failures.end(), [&](const Failure& failure) {
            return failure.picture == m_unreadPictures.front();
        });
        *verdict = Counted(static_cast<long>(m_unreadPictures.size()), "picture", "pictures") +
                   " cannot be read whole, the first " + first.picture + " (" + first.call + ": " + first.text +
                   "): a change would leave links there as they are. Close the picture in the engineering system or "
                   "repair it, then run retune-batch doctor again.";
        return true;
    }
    for (const auto& [cycle, seen] : m_unknownCycles)
        if (seen.tagLinks) {
            *verdict = "the cycle " + std::to_string(cycle) + " of " + Counted(seen.tagLinks, "tag link", "tag links") +
                       " is unknown to Retune (the first at " + ShownPlace(seen.firstTagLink) +
                       "): a change cannot choose them. Send this report (retune-batch doctor --report FILE) to "
                       "support before changing cycles.";
            return true;
        }
    return false;
}

}  // namespace

int RunDoctor(const Options& options)
{
    FILE* reportFile = nullptr;
    if (!options.report.empty()) {
        reportFile = std::fopen(options.report.c_str(), "w");
        if (!reportFile) {
            Tell("retune-batch: the report cannot be written to " + options.report + ": " + std::strerror(errno) + ".");
            return kExitNotStarted;
        }
    }
    Report report;
    int status = kExitDone;
    std::string verdict;

    char program[4096] = {};
    const DWORD programLength = GetModuleFileNameA(nullptr, program, sizeof program);
    const UINT systemCodePage = TextCodePage();
    const UINT consoleCodePage = ConsoleCodePage();
    report.Line("retune-batch doctor: what Retune finds on this station; nothing was changed.");
    report.Line("Retune: " + std::string(program, programLength) + ", " + WordSizeText(8 * sizeof(void*)) + "; " +
                (systemCodePage ? "system code page " + std::to_string(systemCodePage) + ", console code page " +
                                      (consoleCodePage ? std::to_string(consoleCodePage) : std::string("none"))
                                : std::string("names are bytes without a code page")));
    report.Detail("Time: " + UtcTime(std::time(nullptr)));
    report.Line();

    // The libraries, each loaded once on its own to see where it comes from.
    const std::vector<std::string> searched = LibrarySearchFolders();
    report.Line("Libraries, looked for in " + Counted(static_cast<long>(searched.size()), "folder", "folders") +
                " in this order (the report file lists them):");
    for (std::size_t i = 0; i < searched.size(); ++i) report.Detail("  " + std::to_string(i + 1) + " " + searched[i]);
    LibraryLook dmClient{kDmClientLibrary, kDmClientEntryPoints, false, {}, {}};
    LibraryLook pdlcsApi{kPdlcsApiLibrary, kPdlcsApiEntryPoints, false, {}, {}};
    LookAtLibrary(report, searched, &dmClient);
    LookAtLibrary(report, searched, &pdlcsApi);
    const int exported =
        (dmClient.loaded ? static_cast<int>(std::size(kDmClientEntryPoints) - dmClient.missing.size()) : 0) +
        (pdlcsApi.loaded ? static_cast<int>(std::size(kPdlcsApiEntryPoints) - pdlcsApi.missing.size()) : 0);
    report.Line("  Entry points: " + std::to_string(exported) + " of 16");

    const ConnectStatus connectStatus = ConnectEngineeringSystem();
    if (!kAfxConventionsDiffer)
        report.Line("  Calling convention: nothing to check, this system has one");
    else
        report.Line("  Calling convention: " + std::string(kDmClientLibrary) + " " +
                    ConventionText(g_dmClientConvention) + ", " + kPdlcsApiLibrary + " " +
                    ConventionText(g_pdlcsApiConvention));
    report.Line();
    ReportConnection(report, connectStatus, exported);
    const std::string problem = ConnectionProblem(connectStatus).str();
    const std::string& project = g_szProjectFile.str();
    if (connectStatus == CONNECT_OK) {
        std::vector<std::string> projects;
        ApiErrorRecord err{};
        std::uint32_t count = 0;
        DMEnumOpenedProjectsA(&count, AddName, &projects, &err);
        report.Line("  Open projects: " + std::to_string(projects.size()) +
                    (projects.empty() ? std::string() : ", the one used is the last: " + project));
        for (const std::string& open : projects) report.Detail("    " + open);
    }
    if (!problem.empty()) {
        report.Line("  " + std::regex_replace(problem, std::regex("\n"), "\n  "));
        verdict = "Retune cannot work here. " + problem;
        status = kExitNotStarted;
    } else {
        const std::vector<LibraryLook*> looks = {&dmClient, &pdlcsApi};
        for (const LibraryLook* look : looks)
            if (!look->missingCalled.empty() && verdict.empty()) {
                verdict = std::string("Retune cannot work with this project: ") + look->name + " lacks " +
                          Joined(look->missingCalled) +
                          ", which Retune calls. Install the engineering system's own libraries again.";
                status = kExitPartly;
            }

        report.Line();
        const std::string folder = PictureFolderPath(project);
        report.Line("Project " + project);
        report.Line("  Pictures folder: " + (folder.empty() ? std::string("none") : folder));
        std::vector<std::string> pictures;
        const std::string listing = ListPictures(project, [&](const CString& name) { pictures.push_back(name.str()); });
        SortAsTheLists(&pictures);
        Walk walk(project);
        walk.systemCodePage = systemCodePage;
        walk.consoleCodePage = consoleCodePage;
        walk.pictures = static_cast<long>(pictures.size());
        walk.CheckList(pictures, {}, "the pictures");
        for (const std::string& picture : pictures) walk.Picture(picture);
        walk.Tally();
        if (!listing.empty()) {
            report.Line("  " + std::regex_replace(listing, std::regex("\n"), "\n  "));
            if (verdict.empty()) {
                verdict = "Retune cannot work with this project: " + listing;
                status = kExitPartly;
            }
        }
        walk.Report(report);
        if (std::string blocked; verdict.empty() && walk.Blocked(&blocked)) {
            verdict = "Retune cannot work with this project yet: " + blocked;
            status = kExitPartly;
        }
    }
    if (connectStatus == CONNECT_OK) DisconnectEngineeringSystem();
    report.Line();
    // One line, whatever line breaks the messages it quotes hold.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    report.Line(verdict.empty() ? std::string("Retune can work with this project.") : verdict);

    Out(report.Screen());
    if (!FlushOut()) {
        Tell("retune-batch: the report could not be written to standard output: " + OutputLossText() + ".");
        status = std::max(status, kExitPartly);
    }
    if (reportFile) {
        const std::string& whole = report.Whole();
        const bool written = std::fwrite(whole.data(), 1, whole.size(), reportFile) == whole.size();
        if (std::fclose(reportFile) != 0 || !written) {
            Tell("retune-batch: the report could not be written whole to " + options.report + ".");
            return std::max(status, kExitPartly);
        }
    }
    return status;
}
