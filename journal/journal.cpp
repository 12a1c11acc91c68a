#include "journal/journal.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "journal/csv.h"
#include "framework/afx.h"

namespace {

constexpr const char* kMagic = "retune-batch journal";
// Version 2 adds the program, an undo's journal and the end; version 1
// journals are read as ever, and have no end.
constexpr const char* kVersion = "2";
constexpr const char* kEnd = "end";
constexpr const char* kEnded = "ended";
constexpr const char* kStopped = "stopped";
const std::vector<std::string> kColumns = {"picture",  "object",    "property", "link type",
                                           "tag name", "old cycle", "new cycle"};

// UTC to the millisecond, so that the runs of one second keep their order.
std::string Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[80] = "";
    if (const std::tm* utc = std::gmtime(&seconds))
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc->tm_year + 1900, utc->tm_mon + 1,
                      utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec, static_cast<int>(milliseconds));
    return text;
}

// A whole 32-bit number in decimal, or nothing.
std::optional<std::int32_t> Number(const std::string& text)
{
    if (text.empty() || text.size() > 11) return {};
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || std::isspace(static_cast<unsigned char>(text.front())) || value < INT32_MIN ||
        value > INT32_MAX)
        return {};
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string JournalWriter::Create(const std::string& file, JournalHeader header)
{
    // A zero byte would read as a page that never reached the disk.
    if (header.reason.find('\0') != std::string::npos)
        return "The reason holds a NUL byte, which a journal cannot keep: " + file;
    // An existing file may be the record of an earlier change: never
    // overwritten. Created only if new, in one step, so that two runs given
    // the same name cannot both take it.
    std::string why;
    if (!m_file.Create(file.c_str(), &why)) {
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            return "The journal file exists already: " + file + "\nGive the name of a new file.";
        return "The journal file cannot be created: " + file + ": " + why;
    }
    m_name = file;
    BOOL taken = FALSE;
    m_writing.Take(file.c_str(), TRUE, &taken);
    header.time = Now();
    m_time = header.time;
    std::string text = CsvRecord({kMagic, kVersion}) + CsvRecord({"project", header.project}) +
                       CsvRecord({"program", header.program}) + CsvRecord({"command", header.command});
    if (!header.undoes.empty()) text += CsvRecord({"undoes", header.undoes});
    // Lines that readers without them pass over: any reader takes the journal.
    if (!header.reason.empty()) text += CsvRecord({"reason", header.reason});
    header.user = UserName();
    header.station = StationName();
    text += CsvRecord({"user", header.user}) + CsvRecord({"station", header.station});
    text += CsvRecord({"time", header.time});
    if (const UINT codePage = TextCodePage()) text += CsvRecord({"code page", std::to_string(codePage)});
    text += CsvRecord(kColumns);
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    if (!m_file.Append(text) || !m_file.Sync()) {
        why = m_file.Problem();
        m_file.Close();
        // A journal without its header is none, and would stand in the way of the next try.
        std::remove(file.c_str());
        return "The journal file cannot be written: " + file + ": " + why + "\nIt was removed; nothing was changed.";
    }
    return {};
}

bool JournalWriter::Record(const JournalEntry& entry)
{
    // Into one kept buffer: a run records a line for every link it changes.
    m_record.clear();
    const std::string linkType = std::to_string(entry.linkType);
    const std::string oldCycle = std::to_string(entry.oldCycle);
    const std::string newCycle = std::to_string(entry.newCycle);
    AppendCsvRecord(m_record, std::initializer_list<std::string_view>{entry.picture, entry.object, entry.property,
                                                                      linkType, entry.tagName, oldCycle, newCycle});
    return m_file.Append(m_record);
}

bool JournalWriter::Sync()
{
    return m_file.Sync();
}

bool JournalWriter::Finish(long linksChanged, bool stopped, long linksLeft)
{
    if (!m_file.IsOpen()) return false;
    std::vector<std::string> end = {kEnd, std::to_string(linksChanged), stopped ? kStopped : kEnded};
    // Only an undo that left links says so: every other end reads as ever.
    if (linksLeft > 0) end.push_back(std::to_string(linksLeft));
    const bool written = m_file.Append(CsvRecord(end));
    return Close() && written;
}

bool JournalWriter::Close()
{
    const bool closed = m_file.Close();
    m_writing.Release();
    return closed;
}

// ---------------------------------------------------------------------------

JournalReader::JournalReader() = default;
JournalReader::~JournalReader() = default;

long JournalReader::Line() const
{
    return m_reader ? m_reader->Line() : 0;
}

long JournalReader::TornLine() const
{
    return m_reader ? m_reader->TornLine() : 0;
}

long JournalReader::TornLines() const
{
    return m_reader ? m_reader->TornLines() : 0;
}

namespace {

// A line with nothing on it, as editors and spreadsheets leave them.
bool IsBlank(const std::vector<std::string>& fields)
{
    return fields.size() == 1 && fields[0].empty();
}

// The end's fields as the writer writes them: "end", the links changed, how
// the run ended, and for an undo that left links, how many.
std::optional<JournalEnd> EndOf(const std::vector<std::string>& fields)
{
    if (fields.size() != 3 && fields.size() != 4) return {};
    const std::optional<std::int32_t> changed = Number(fields[1]);
    if (!changed || *changed < 0 || (fields[2] != kEnded && fields[2] != kStopped)) return {};
    JournalEnd end{true, *changed, fields[2] == kStopped, 0};
    if (fields.size() == 4) {
        const std::optional<std::int32_t> left = Number(fields[3]);
        if (!left || *left < 0) return {};
        end.linksLeft = *left;
    }
    return end;
}

}  // namespace

bool JournalReader::NextRecord(std::vector<std::string>* fields)
{
    while (m_reader->Next(fields))
        if (!IsBlank(*fields)) return true;
    return false;
}

std::string JournalReader::Refuse(const std::string& why)
{
    m_why = why;
    m_problem = "The journal " + m_name + " is refused, " + why + "\nNothing was changed.";
    return m_problem;
}

std::string JournalReader::Open(const std::string& file, const std::string& project, bool otherProject)
{
    m_name = file;
    if (std::string why; !m_in.Open(file.c_str(), "rb", &why)) return Refuse("it cannot be opened: " + why);
    // A UTF-8 byte-order mark, as editors may put first, is no part of the text.
    char mark[3] = {};
    if (std::fread(mark, 1, 3, m_in.Get()) != 3 || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0) std::rewind(m_in.Get());
    const long start = std::ftell(m_in.Get());
    m_reader = std::make_unique<CsvReader>(m_in.Get(), ',', CsvZeros::kTear);
    std::string why = ReadHeader(project, otherProject);
    if (why.empty()) return {};
    // A spreadsheet that saved it again wrote its own separators, and may
    // have changed names (blanks, quotes) and numbers as it did: its header
    // is read for the history, its records never.
    std::vector<std::string> first;
    std::fseek(m_in.Get(), start, SEEK_SET);
    CsvReader comma(m_in.Get());
    if (comma.Next(&first) && first.size() == 1 && first[0].rfind(std::string(kMagic) + ";", 0) == 0) {
        std::fseek(m_in.Get(), start, SEEK_SET);
        m_reader = std::make_unique<CsvReader>(m_in.Get(), ';', CsvZeros::kTear);
        m_header = {};
        ReadHeader(project, true);
        why = "line 1: it was saved by a spreadsheet with ';' separators, which may have changed its names and "
              "numbers: undo from the journal as Retune wrote it";
    }
    return Refuse(why);
}

// The header's lines up to the column names; empty, or why not.
std::string JournalReader::ReadHeader(const std::string& project, bool otherProject)
{
    const auto at = [&](const std::string& why) { return "line " + std::to_string(m_reader->Line()) + ": " + why; };
    std::vector<std::string> fields;
    const auto torn = [&] { return at("it is torn: its header never reached the disk whole"); };
    if (!NextRecord(&fields)) {
        if (m_reader->TornLines() > 0) return torn();
        if (std::ftell(m_in.Get()) > 3) return "line 1: it holds only zeros: its header never reached the disk";
        return "line 1: it is empty: its header never reached the disk";
    }
    if (fields.size() != 2 || fields[0] != kMagic || (fields[1] != "1" && fields[1] != kVersion))
        return at("this is not a journal of Retune (version 1 or 2)");
    bool projectSeen = false;
    for (;;) {
        if (!NextRecord(&fields) || !m_reader->LastComplete())
            return m_reader->TornLines() > 0 ? torn() : at("the header ends before the column names");
        if (fields == kColumns) break;
        if (fields.size() != 2) return at("a line of the header is damaged");
        if (fields[0] == "project") {
            m_header.project = fields[1];
            // The same file may be reached by another path: a link, "//", a
            // relative name, or another letter case on Windows.
            if (!otherProject && !IsSameFile(fields[1].c_str(), project.c_str()))
                return at("it is the journal of another project, \"" + fields[1] + "\"; the open project is \"" +
                          project + "\" (for a copy of that project, give --other-project)");
            projectSeen = true;
        } else if (fields[0] == "program") {
            m_header.program = fields[1];
        } else if (fields[0] == "command") {
            m_header.command = fields[1];
        } else if (fields[0] == "undoes") {
            m_header.undoes = fields[1];
        } else if (fields[0] == "reason") {
            m_header.reason = fields[1];
        } else if (fields[0] == "user") {
            m_header.user = fields[1];
        } else if (fields[0] == "station") {
            m_header.station = fields[1];
        } else if (fields[0] == "time") {
            m_header.time = fields[1];
        } else if (fields[0] == "code page") {
            const std::string own = std::to_string(TextCodePage());
            if (fields[1] != own)
                return at("its names are in code page " + fields[1] + ", this system's in code page " + own);
        }
    }
    if (!projectSeen) return at("the header names no project");
    // Version 1 journals were all written by retune-batch, whose command
    // line they give whole.
    if (m_header.program.empty()) {
        m_header.program = kProgramBatch;
        if (m_header.command.rfind("retune-batch ", 0) == 0) m_header.command.erase(0, 13);
    }
    return {};
}

bool JournalReader::Next(JournalEntry* entry)
{
    if (!m_problem.empty()) return false;
    std::vector<std::string> fields;
    if (!NextRecord(&fields)) return false;
    const auto damaged = [&](const std::string& why) {
        Refuse("line " + std::to_string(m_reader->Line()) + ": it is damaged: " + why);
        return false;
    };
    const bool whole = m_reader->LastComplete();
    if (fields[0] == kEnd && fields.size() < kColumns.size()) {
        if (const std::optional<JournalEnd> end = EndOf(fields)) {
            // Lines after it, as a hand may add them, are read as any others.
            m_end = *end;
            return Next(entry);
        }
        if (whole) return damaged("its end is no count of links and how the run ended");
    }
    if (!whole) {
        m_reader->TearLast();
        return false;
    }
    if (fields.size() != kColumns.size())
        return damaged(std::to_string(fields.size()) + " fields where there should be " +
                       std::to_string(kColumns.size()));
    const std::optional<std::int32_t> type = Number(fields[3]);
    const std::optional<std::int32_t> oldCycle = Number(fields[5]);
    const std::optional<std::int32_t> newCycle = Number(fields[6]);
    if (!type || !oldCycle || !newCycle) return damaged("a link type or a cycle is no number");
    // A cycle that --to would take: the cycles of the dialog's lists.
    if (!IsListedCycle(*oldCycle) || !IsListedCycle(*newCycle))
        return damaged("a cycle is no code of the dialog's lists (" + ListedCycleCodesText() + ")");
    if (fields[4].size() > 255) return damaged("the tag name is longer than a link holds");
    *entry = {fields[0], fields[1], fields[2], *type, fields[4], *oldCycle, *newCycle};
    return true;
}
