/*
 * Writes a change journal as CSV and reads it back with checks. Create writes a header that ends
 * with the column names, and Open reads lines until it meets that same row, so the row divides
 * header from records. Record and Next then carry one link each, in the order of kColumns.
 * Failures come back as text or FALSE, and both classes close their file on destruction.
 */
#include "batch/journal.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "batch/csv.h"
#include "framework/afx.h"

namespace {

constexpr const char* kMagic = "retune-batch journal";
constexpr const char* kVersion = "1";
// Record writes its fields in this order and Next reads them by index, so the three must change
// together. Open compares the whole row to find the end of the header; a journal with other column
// names is refused.
const std::vector<std::string> kColumns = {"picture",  "object",    "property", "link type",
                                           "tag name", "old cycle", "new cycle"};

// UTC, to the second; an empty text when the time cannot be converted.
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

// A whole 32-bit number in decimal, or nothing.
std::optional<std::int32_t> Number(const std::string& text)
{
    // The longest 32-bit number, "-2147483648", has 11 characters.
    if (text.empty() || text.size() > 11) return {};
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading blanks, so they are refused here by hand. The end test refuses "12x",
    // and the range test refuses "2147483648", which fits a long long but not 32 bits.
    if (errno != 0 || *end != '\0' || std::isspace(static_cast<unsigned char>(text.front())) || value < INT32_MIN ||
        value > INT32_MAX)
        return {};
    return static_cast<std::int32_t>(value);
}

}  // namespace

JournalWriter::~JournalWriter()
{
    Close();
}

std::string JournalWriter::Create(const std::string& file, const std::string& project, const std::string& command)
{
    // An existing file may be the record of an earlier change: never overwritten.
    if (FILE* existing = std::fopen(file.c_str(), "rb")) {
        std::fclose(existing);
        return "The journal file exists already: " + file + "\nGive the name of a new file.";
    }
    // Mode "wb" would empty an existing file, which is why the test above comes first. Binary mode
    // also keeps the line ends as they were composed.
    m_file = std::fopen(file.c_str(), "wb");
    if (!m_file) return "The journal file cannot be created: " + file + ": " + std::strerror(errno);
    m_name = file;
    std::string header = CsvRecord({kMagic, kVersion}) + CsvRecord({"project", project}) +
                         CsvRecord({"command", "retune-batch " + command}) + CsvRecord({"time", Now()});
    // A code page of 0 leaves this line out, and Open then makes no comparison of code pages.
    if (const UINT codePage = TextCodePage()) header += CsvRecord({"code page", std::to_string(codePage)});
    header += CsvRecord(kColumns);
    // The header is synced before the first record, so a file that cannot be written is found
    // before a link is changed. On failure m_file goes back to null, and IsOpen is then FALSE.
    if (std::fputs(header.c_str(), m_file) < 0 || !SyncStream(m_file)) {
        std::fclose(m_file);
        m_file = nullptr;
        return "The journal file cannot be written: " + file;
    }
    return {};
}

// Needs a successful Create, as m_file is used without a test. The flush hands the record to the
// system after each call; forcing it to disk is left to Sync and Close.
bool JournalWriter::Record(const JournalEntry& entry)
{
    const std::string record =
        CsvRecord({entry.picture, entry.object, entry.property, std::to_string(entry.linkType), entry.tagName,
                   std::to_string(entry.oldCycle), std::to_string(entry.newCycle)});
    return std::fwrite(record.data(), 1, record.size(), m_file) == record.size() && std::fflush(m_file) == 0;
}

void JournalWriter::Sync()
{
    if (m_file) SyncStream(m_file);
}

bool JournalWriter::Close()
{
    // The destructor calls Close as well, so a second call must find nothing to do and succeed.
    if (!m_file) return true;
    // The file is closed even when the sync fails; the result is TRUE only if both worked.
    const bool synced = SyncStream(m_file);
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return synced && closed;
}

// ---------------------------------------------------------------------------

JournalReader::~JournalReader()
{
    // The reader was built on m_file, so it goes before the file is closed.
    delete m_reader;
    if (m_file) std::fclose(m_file);
}

long JournalReader::Line() const
{
    return m_reader ? m_reader->Line() : 0;
}

std::string JournalReader::Open(const std::string& file, const std::string& project)
{
    m_file = std::fopen(file.c_str(), "rb");
    if (!m_file) return "The journal cannot be opened: " + file + ": " + std::strerror(errno);
    m_name = file;
    m_reader = new CsvReader(m_file);
    // Takes the line number from m_reader, so it can be used only once the reader exists.
    const auto refuse = [&](const std::string& why) {
        return "The journal " + file + " is refused, line " + std::to_string(m_reader->Line()) + ": " + why +
               "\nNothing was changed.";
    };
    std::vector<std::string> fields;
    // Both fields must match exactly; a journal with another version number is refused as well.
    if (!m_reader->Next(&fields) || fields != std::vector<std::string>{kMagic, kVersion})
        return refuse("this is not a journal of retune-batch (version 1)");
    bool projectSeen = false;
    // The lines between the first one and the column names may come in any order. Names not tested
    // here, such as "command" and "time", are passed over as long as the line has two fields.
    for (;;) {
        if (!m_reader->Next(&fields)) return refuse("the header ends before the column names");
        if (fields == kColumns) break;
        if (fields.size() != 2) return refuse("a line of the header is damaged");
        if (fields[0] == "project") {
            if (fields[1] != project)
                return refuse("it is the journal of another project, \"" + fields[1] + "\"; the open project is \"" +
                              project + "\"");
            projectSeen = true;
        } else if (fields[0] == "code page") {
            const std::string own = std::to_string(TextCodePage());
            if (fields[1] != own)
                return refuse("its names are in code page " + fields[1] + ", this system's in code page " + own);
        }
    }
    if (!projectSeen) return refuse("the header names no project");
    return {};
}

// Needs a successful Open. The caller's entry is written only after all checks have passed, so a
// FALSE leaves it as it was.
bool JournalReader::Next(JournalEntry* entry)
{
    std::vector<std::string> fields;
    if (!m_reader->Next(&fields)) {
        // The end of the file leaves m_problem alone and sets only m_endedShort, which is how a
        // caller tells it from a damaged record.
        m_endedShort = !m_reader->LastComplete();
        return false;
    }
    const auto damaged = [&](const std::string& why) {
        m_problem = "The journal " + m_name + " is refused, line " + std::to_string(m_reader->Line()) +
                    ": it is damaged: " + why + "\nNothing was changed.";
        return false;
    };
    // Must come first: the code below reads fields 0 to 6 without further tests.
    if (fields.size() != kColumns.size())
        return damaged(std::to_string(fields.size()) + " fields where there should be " +
                       std::to_string(kColumns.size()));
    const std::optional<std::int32_t> type = Number(fields[3]);
    const std::optional<std::int32_t> oldCycle = Number(fields[5]);
    const std::optional<std::int32_t> newCycle = Number(fields[6]);
    // The tag name, field 4, is not among these: it may be empty.
    if (fields[0].empty() || fields[1].empty() || fields[2].empty()) return damaged("a name is empty");
    if (!type || !oldCycle || !newCycle) return damaged("a link type or a cycle is no number");
    if (fields[4].size() > 255) return damaged("the tag name is longer than a link holds");
    // A std::string can carry a NUL, but a C string made from it would end there and name
    // something else.
    for (const std::string& name : {fields[0], fields[1], fields[2], fields[4]})
        if (name.find('\0') != std::string::npos) return damaged("a name holds a NUL");
    *entry = {fields[0], fields[1], fields[2], *type, fields[4], *oldCycle, *newCycle};
    return true;
}
