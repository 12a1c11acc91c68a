// The history of a project: every journal of it, whoever wrote it (the
// dialog, change, apply, undo, or a journal kept elsewhere by reference),
// newest first, each with what became of its change. An undo is a change
// too, and can be undone in turn: the state of a change follows the chain
// of undos of it, of those undos, and so on.
#pragma once

#include <string>
#include <vector>

#include "journal/journal.h"

enum class ChangeState {
    kInEffect,      // never undone
    kUndone,        // undone whole by an undo that holds
    kPartlyUndone,  // an undo of it stopped, ended early or left links
    kPutBack,       // undone, and that undo undone in turn: in effect again
};

struct HistoryEntry {
    std::string file;       // the journal
    std::string reference;  // for a journal kept elsewhere: the file in the kept folder that names it
    JournalHeader header;   // as far as it was read; the time from the file's name when the header was not
    long records = 0;       // links recorded, each changed or about to be
    JournalEnd end;
    long tornLine = 0;    // where its torn tail begins, 0 when it has none
    long tornLines = 0;   // the lines of that tail
    std::string problem;  // why it cannot be read or checked ("line 7: it is damaged: ..."); empty when it can
    ChangeState state = ChangeState::kInEffect;
    std::string by;        // the undo that undid it (undone, partly undone), or that undid that undo (put back)
    bool writing = false;  // its run still holds it: not ended, nor killed

    bool IsUndo() const { return !header.undoes.empty(); }
    bool IsReadable() const { return problem.empty(); }
};

// The history of the project, or of every project when `project` is empty.
// A journal whose project cannot be read is the project's when its file is
// named after the project. *problem says why the kept folder could not be
// listed.
std::vector<HistoryEntry> ReadHistory(const std::string& project, std::string* problem);

// What undo --last undoes: the newest change (not an undo) that is still in
// effect, whole or in part. Undoes run newest first, so it passes over
// nothing it cannot read: a journal newer than that change that cannot be
// read stops it. A journal that its run is still writing is passed over, and
// said: that run is no change to undo yet.
struct UndoLastChoice {
    std::string journal;  // the journal to undo; empty when nothing is undone
    std::string told;     // which change it is, or why nothing is undone
};
UndoLastChoice ChooseUndoLast(const std::vector<HistoryEntry>& history);
// The same over the project's history as the kept folder holds it.
UndoLastChoice ChooseUndoLast(const std::string& project);
