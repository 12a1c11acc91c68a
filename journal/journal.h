// The journal of a change: a CSV file with a header naming the project, the
// program and command that ran, and the time, then one record per link,
// written before the link is changed, so that whatever ends the run the
// journal names every link that may have been changed; and a last line, the
// end, that a run which ended writes with the number of links it changed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "rules/vocabulary.h"
#include "win32/win32.h"

// What a journal's header says of the run that wrote it.
struct JournalHeader {
    std::string project;  // the project file, as the engineering system names it
    std::string program;  // "retune-batch" or "dialog"
    std::string command;  // what ran: a command line, or the dialog's choices
    std::string undoes;   // an undo's: the journal it undoes
    std::string time;     // when the run began, UTC; set by the writer
};

inline constexpr const char* kProgramBatch = "retune-batch";
inline constexpr const char* kProgramDialog = "dialog";

// The end of a journal. A journal without one is of a run that ended early:
// it was killed, or its journal could no longer be written.
struct JournalEnd {
    bool present = false;
    long linksChanged = 0;
    bool stopped = false;  // stopped by an interrupt, at a link's bounds
};

struct JournalEntry {
    std::string picture;
    std::string object;
    std::string property;
    LinkType linkType = 0;
    std::string tagName;
    UpdateCycle oldCycle = 0;
    UpdateCycle newCycle = 0;
};

class JournalWriter {
public:
    JournalWriter() = default;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates the file, which must not exist, and writes the header. Returns
    // an empty text, or why it could not.
    std::string Create(const std::string& file, JournalHeader header);
    bool IsOpen() const { return m_file.IsOpen(); }
    const std::string& Path() const { return m_name; }
    // Why the last call that failed did, in the system's words or the file's.
    const std::string& Problem() const { return m_file.Problem(); }
    // Records one change before it is made; FALSE when the record could not
    // be written, and then the change must not be made. A record is the
    // system's as soon as this returns, kept whatever ends the process; only
    // a failure of the system itself can lose it before Sync.
    bool Record(const JournalEntry& entry);
    // Makes what was recorded durable on disk: before a picture is saved,
    // which makes its changes durable. FALSE when it could not.
    bool Sync();
    // Writes the end, with the links the run changed, and closes the file;
    // FALSE when it could not.
    bool Finish(long linksChanged, bool stopped);
    // Closes the file without its end, as a run that could not go on leaves
    // it; FALSE when what it held could not be written.
    bool Close();

private:
    AppendFile m_file;
    std::string m_name;
    std::string m_record;  // the record being written, its room kept
};

// Reads a journal record by record. Open checks the header; Next gives the
// records in order. Each failure is a text that names the file and the line.
class JournalReader {
public:
    JournalReader() = default;
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // Opens the journal and reads its header; refuses one of another project
    // unless `otherProject` (a copy of the project it names).
    std::string Open(const std::string& file, const std::string& project, bool otherProject = false);
    const JournalHeader& Header() const { return m_header; }
    // The next record into *entry; FALSE at the end or on a damaged record
    // (then Problem() says which). Blank lines are passed over. A last
    // record cut short, as a run ended while writing it leaves it, is no
    // record: its change was never made. One that lacks only its line end is
    // a record.
    bool Next(JournalEntry* entry);
    const std::string& Problem() const { return m_problem; }
    bool EndedShort() const { return m_endedShort; }
    // After the last record: the journal's end, when it has one.
    const JournalEnd& End() const { return m_end; }
    long Line() const;

private:
    bool NextRecord(std::vector<std::string>* fields);

    FILE* m_file = nullptr;
    std::string m_name;
    class CsvReader* m_reader = nullptr;
    std::string m_problem;
    bool m_endedShort = false;
    JournalHeader m_header;
    JournalEnd m_end;
};
