// The journal of a change: a CSV file with a header naming the project, the
// command and the time, then one record per link, written and flushed before
// the link is changed, so that whatever ends the run the journal names every
// link that may have been changed.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "rules/vocabulary.h"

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
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates the file, which must not exist, and writes the header. Returns
    // an empty text, or why it could not.
    std::string Create(const std::string& file, const std::string& project, const std::string& command);
    bool IsOpen() const { return m_file != nullptr; }
    // Records one change before it is made; FALSE when the record could not
    // be written, and then the change must not be made.
    bool Record(const JournalEntry& entry);
    // Makes what was recorded durable on disk: before a picture is saved,
    // which makes its changes durable. FALSE when it could not.
    bool Sync();
    // Closes the file; FALSE when its end could not be written.
    bool Close();

private:
    FILE* m_file = nullptr;
    std::string m_name;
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
    // The next record into *entry; FALSE at the end or on a damaged record
    // (then Problem() says which). Blank lines are passed over. A last
    // record cut short, as a run ended while writing it leaves it, is no
    // record: its change was never made. One that lacks only its line end is
    // a record.
    bool Next(JournalEntry* entry);
    const std::string& Problem() const { return m_problem; }
    bool EndedShort() const { return m_endedShort; }
    long Line() const;

private:
    bool NextRecord(std::vector<std::string>* fields);

    FILE* m_file = nullptr;
    std::string m_name;
    class CsvReader* m_reader = nullptr;
    std::string m_problem;
    bool m_endedShort = false;
};
