// The journal of a change: a CSV file with a header naming the project, the
// program and command that ran, why, who ran it, where and when, then one record per link,
// written before the link is changed, so that whatever ends the run the
// journal names every link that may have been changed; and a last line, the
// end, that a run which ended writes with the number of links it changed.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/afx.h"
#include "rules/vocabulary.h"
#include "win32/win32.h"

// What a journal's header says of the run that wrote it.
struct JournalHeader {
    std::string project = {};  // the project file, as the engineering system names it
    std::string program = {};  // "retune-batch" or "dialog"
    std::string command = {};  // what ran: a command line, or the dialog's choices
    std::string undoes = {};   // an undo's: the journal it undoes
    std::string reason = {};   // why, in the user's words (--reason); any bytes but NUL
    std::string time = {};     // when the run began, UTC; set by the writer
    std::string user = {};     // who ran it, as the system names the user; set by the writer
    std::string station = {};  // on which computer, as the system names it; set by the writer
};

inline constexpr const char* kProgramBatch = "retune-batch";
inline constexpr const char* kProgramDialog = "dialog";

// The end of a journal. A journal without one is of a run that ended early:
// it was killed, or its journal could no longer be written.
struct JournalEnd {
    bool present = false;
    long linksChanged = 0;
    bool stopped = false;  // stopped by an interrupt, at a link's bounds
    long linksLeft = 0;    // an undo's: links it found changed since, or could not write, and left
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
    // Writes the end, with the links the run changed (and, for an undo, the
    // links it left as they were), and closes the file; FALSE when it could not.
    bool Finish(long linksChanged, bool stopped, long linksLeft = 0);
    // When the run began, as the header says it; set by Create.
    const std::string& Time() const { return m_time; }
    // Closes the file without its end, as a run that could not go on leaves
    // it; FALSE when what it held could not be written.
    bool Close();

private:
    AppendFile m_file;
    RunFileLock m_writing;  // held while the file is written: the history knows it from one that ended
    std::string m_name;
    std::string m_time;
    std::string m_record;  // the record being written, its room kept
};

// Reads a journal record by record. Open checks the header; Next gives the
// records in order. Each failure is a text that names the file and the line.
class JournalReader {
public:
    JournalReader();
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // Opens the journal and reads its header; refuses one of another project
    // unless `otherProject` (a copy of the project it names).
    std::string Open(const std::string& file, const std::string& project, bool otherProject = false);
    // What the header said, as far as it was read: also of a journal refused.
    const JournalHeader& Header() const { return m_header; }
    // The next record into *entry; FALSE at the end, at a torn tail or on a
    // damaged record (then Problem() says which). Blank lines are passed
    // over. A record counts only with its line end: the writer writes it
    // whole before it makes the change, so one cut short was never made.
    // Only the end may lack its line end, as a hand's editor may leave it.
    bool Next(JournalEntry* entry);
    // Why Open or Next refused: whole, for the user (Problem), or as its
    // line and cause alone (Why: "line 7: it is damaged: ...").
    const std::string& Problem() const { return m_problem; }
    const std::string& Why() const { return m_why; }
    // Once Next gave FALSE without a problem: the torn tail passed over, the
    // line it begins on (0 when there is none) and how many lines it spans.
    long TornLine() const;
    long TornLines() const;
    // After the last record: the journal's end, when it has one.
    const JournalEnd& End() const { return m_end; }
    long Line() const;

private:
    bool NextRecord(std::vector<std::string>* fields);
    std::string ReadHeader(const std::string& project, bool otherProject);
    std::string Refuse(const std::string& why);

    OwnedFile m_in;
    std::string m_name;
    std::unique_ptr<class CsvReader> m_reader;
    std::string m_problem;
    std::string m_why;
    JournalHeader m_header;
    JournalEnd m_end;
};
