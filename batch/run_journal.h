// The journal of a run of retune-batch that changes links: where it is, each
// change recorded before it is made, the journal on disk before a picture is
// saved, and its end. Once it fails the run changes nothing more.
#pragma once

#include <string>

#include "batch/options.h"
#include "journal/journal.h"
#include "rules/account.h"

class RunJournal {
public:
    // --journal FILE; none with --no-journal or --dry-run; else a new one in
    // the kept folder. Says on standard error where it is, or that there is
    // none. FALSE, told, when it cannot be had: then nothing may be changed.
    // `undoes`: an undo's journal.
    bool Start(const Options& options, const std::string& project, const std::string& undoes = "");

    // Records a change before it is made. FALSE once the journal has failed:
    // then neither this change nor any after it may be made. TRUE without a
    // journal.
    bool Record(const JournalEntry& entry);
    // The journal on disk, before a picture with recorded changes is saved;
    // FALSE, with why, when it is not.
    bool Sync(std::string* why);
    bool Failed() const { return !m_failure.empty(); }

    // Ends the journal with the links the run changed (and an undo's left as
    // they were) and counts what failed. A kept journal in which nothing was
    // recorded is removed.
    void End(long linksChanged, bool stopped, ChangeAccount& account, long linksLeft = 0);

private:
    void Fail();

    JournalWriter m_writer;
    bool m_kept = false;  // in the kept folder, not named by --journal
    long m_records = 0;
    std::string m_failure;
};
