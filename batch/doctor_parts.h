// The parts of retune-batch doctor, shared by its files only: the report's
// lines and texts (doctor_report.cpp), the libraries and the connection
// (doctor_libraries.cpp), the census of the pictures (doctor_census.cpp),
// the checks of codes, names and paths and the verdict (doctor_checks.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/report_file.h"
#include "engsys/connection.h"
#include "engsys/entry_points.h"
#include "rules/vocabulary.h"

namespace doctor {

// ---------------------------------------------------------------------------
// The report (doctor_report.cpp)

// Its first line, by which a file is known as a report of doctor's own.
inline constexpr const char* kReportFirstLine =
    "retune-batch doctor: what Retune finds on this station; nothing was changed.";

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

// A name in double quotes, every byte outside printable ASCII as \xHH, so
// that the report is plain text whatever the names hold.
std::string Shown(std::string_view text);
std::string Counted(long count, const char* one, const char* many);
std::string Joined(const std::vector<std::string>& items, const char* separator = ", ");
std::string WordSizeText(int wordSize);
// A message of several lines as lines of the report, indented.
std::string Indented(const std::string& text);

// Where --report puts the whole report.
inline constexpr ReportKind kDoctorReport = {kReportFirstLine, "report of retune-batch doctor", "doctor",
                                             "The whole report"};

// ---------------------------------------------------------------------------
// The libraries and the connection (doctor_libraries.cpp)

struct LibraryLook {
    const char* name;
    std::span<EntryPointRef* const> entryPoints;
    bool loaded = false;
    std::vector<std::string> missing;        // entry points it does not export
    std::vector<std::string> missingCalled;  // ... of those Retune calls
};

// Loads the library as the connection does, notes where it came from and
// what it exports, and frees it again; then what its file says of itself.
void LookAtLibrary(Report& report, const std::vector<std::string>& searched, LibraryLook* look);
// How each library kept the calling convention, where conventions differ.
void ReportConvention(Report& report);
// The steps of the connection, as the dialog takes them, and how far it got.
void ReportConnection(Report& report, ConnectStatus status, int entryPointsFound);
// The projects open in the engineering system, as it lists them.
std::vector<std::string> OpenProjects();

inline constexpr int kEntryPoints = static_cast<int>(std::size(kDmClientEntryPoints) + std::size(kPdlcsApiEntryPoints));

// ---------------------------------------------------------------------------
// The census of the project's pictures (doctor_census.cpp)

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
std::string ShownPlace(const Place& place);

struct CodeSeen {
    long count = 0;
    long tagLinks = 0;
    Place first;
    Place firstTagLink;
};

// One kind of name: pictures, objects, properties or tag names.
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
enum NameKind { kPictureNames, kObjectNames, kPropertyNames, kTagNames, kNameKinds };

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
    double Median() const;

private:
    static constexpr int kStepsPerDoubling = 64;
    // The doubling a time falls in, then its step within it, from the six bits below the highest.
    static std::size_t Step(std::uint64_t time)
    {
        const int doubling = static_cast<int>(std::bit_width(time)) - 1;
        const std::uint64_t fraction = doubling >= 6 ? (time >> (doubling - 6)) & 63 : (time << (6 - doubling)) & 63;
        return static_cast<std::size_t>(doubling * kStepsPerDoubling) + static_cast<std::size_t>(fraction);
    }

    long m_count = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_slowest = 0;
    std::array<long, std::size_t{64} * kStepsPerDoubling> m_steps{};
};

enum CallKind { kOpen, kEnumObjects, kEnumProperties, kGetLink, kClose, kCallKinds };
inline constexpr const char* kCallNames[kCallKinds] = {"PDLCSOpenEx", "PDLCSEnumObjList", "PDLCSEnumPropertyEx",
                                                       "PDLCSGetLink", "PDLCSClose"};

// What the walk over the pictures tallies: counts, names, codes, failures
// and times. The walk only reports what it meets; the checks of names and
// codes are doctor_checks.cpp's.
struct Census {
    UINT systemCodePage = 0;
    UINT consoleCodePage = 0;

    long pictures = 0;
    long opened = 0, listed = 0, read = 0;
    long objects = 0, properties = 0;
    std::vector<Failure> failures;
    std::vector<std::string> unreadPictures;
    CallTimes times[kCallKinds];

    // Every name passes here; only an unusual one costs more than a look at its bytes.
    void NoteName(NameKind kind, std::string_view name, const At& at)
    {
        NameStats& stats = names[kind];
        if (name.size() > stats.longest) {
            stats.longest = name.size();
            stats.longestName = name;
            stats.longestAt = at;
        }
        bool plain = !name.empty();
        for (const char c : name)
            plain &= static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80;
        if (!plain) NoteUnusualName(stats, name, at);
    }
    void NoteUnusualName(NameStats& stats, std::string_view name, const At& at);
    // Names of one list that are equal but for letter case, or equal outright.
    void NoteList(const std::vector<std::string>& list, const At& at, const char* kind);
    void NoteLink(const LinkRecord& link, const At& at)
    {
        const LinkType type = link.LinkType;
        const UpdateCycle cycle = link.UpdateCycle;
        long& count =
            type >= 0 && type < kCommonTypes && cycle >= 0 && cycle < kCommonCycles
                ? commonCodes[static_cast<std::size_t>(type) * kCommonCycles + static_cast<std::size_t>(cycle)]
                : otherCodes[{type, cycle}];
        if (count++ == 0)
            firstSeen.emplace(std::pair(type, cycle), std::pair(static_cast<long>(firstSeen.size()), Place(at)));
    }
    // A failed call; its record is zeroed again for the next call.
    void NoteFailure(const std::string& picture, CallKind kind, const ApiErrorRecord& err);
    // Sums up the links noted and sorts out the codes outside the vocabulary, once the walk is done.
    void Tally();

    // Links by type and cycle: the codes met in practice in a table, the
    // rest in a map; where each pair was first met, and in which turn.
    static constexpr int kCommonTypes = 8;
    static constexpr int kCommonCycles = 256;
    std::vector<long> commonCodes = std::vector<long>(std::size_t{kCommonTypes} * kCommonCycles);
    std::map<std::pair<LinkType, UpdateCycle>, long> otherCodes;
    std::map<std::pair<LinkType, UpdateCycle>, std::pair<long, Place>> firstSeen;
    std::vector<std::pair<std::uint64_t, std::size_t>> hashes;  // NoteList's, kept for the next list

    NameStats names[kNameKinds] = {NameStats("picture names"), NameStats("object names"), NameStats("property names"),
                                   NameStats("tag names")};
    long caseLists = 0;
    std::string firstCaseList;
    long twiceLists = 0;
    std::string firstTwiceList;

    // Made by Tally.
    long links = 0, tagLinks = 0;
    std::map<std::pair<LinkType, UpdateCycle>, long> linksByCode;
    std::map<LinkType, CodeSeen> unknownTypes;
    std::map<UpdateCycle, CodeSeen> unknownCycles;
};

// Every picture of the list in the one walk, each link read, every call
// timed; then the tally.
void TakeCensus(const std::string& project, const std::vector<std::string>& pictures, Census* census);

// The counts, codes, names and times of the census.
void ReportCensus(Report& report, const Census& census);

// ---------------------------------------------------------------------------
// The checks (doctor_checks.cpp)

// What stops a change in the census, for the verdict; empty when nothing does.
std::string CensusVerdict(const Census& census);
// Why no 8-bit call reaches the project's files when the engineering
// system could give their path only with characters replaced; empty when
// that is not so.
std::string UnnamedProjectPath(const std::string& projectFile);

}  // namespace doctor
