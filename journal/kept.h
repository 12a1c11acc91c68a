// The journals kept by default: one file a run in the user's own folder
// (AfxUserStateFolder: Retune/Journals), named by the project, the time and
// the command, so that every change can be undone without the user having
// asked for a journal.
#pragma once

#include <string>
#include <vector>

#include "journal/journal.h"

// The folder of the kept journals; empty, with why in *why, when the
// environment names none.
std::string KeptJournalFolder(std::string* why);

// Creates a new journal for a run of `command` ("change", "apply", "undo") in
// the kept folder, making the folder when it is missing. Returns an empty
// text, or why it could not.
std::string CreateKeptJournal(JournalWriter& journal, const JournalHeader& header, const std::string& command);

struct KeptJournal {
    std::string file;
    JournalHeader header;
    long records = 0;  // links recorded, each changed or about to be
    JournalEnd end;
    std::string problem;   // why it could not be read whole
    std::string undoneBy;  // the journal of the newest undo of it, if any
    JournalEnd undoEnd;    // how that undo ended

    bool IsUndo() const { return !header.undoes.empty(); }
    bool IsUndone() const { return !undoneBy.empty() && undoEnd.present && !undoEnd.stopped; }
};

// The kept journals of the project, or of every project when `project` is
// empty, newest first, each with the undo that put it back. Journals that
// cannot be read are listed with their problem. *problem says why the folder
// could not be listed.
std::vector<KeptJournal> ListKeptJournals(const std::string& project, std::string* problem);

// The newest kept journal of the project that can still be undone: a change
// with links recorded, not undone whole. nullptr when there is none.
const KeptJournal* LastUndoable(const std::vector<KeptJournal>& journals);
