/*
 * Wraps the journal writer so that a run's changes are recorded ahead of being made. Start opens
 * the journal or decides that there is none, Record and Sync are called as the run goes on, and
 * End closes it and passes any failure to the account. The first failure is kept in m_failure and
 * makes each later Record and Sync return false.
 */
#include "batch/run_journal.h"

#include <cstdio>

#include "batch/output.h"
#include "framework/afx.h"
#include "journal/kept.h"

bool RunJournal::Start(const Options& options, const std::string& project, const std::string& undoes)
{
    // The writer stays closed here and with --no-journal, which is how Record, Sync and End later
    // know that there is nothing to do.
    if (options.dryRun) return true;
    if (options.noJournal) {
        Tell("No journal is kept (--no-journal): this change cannot be undone.");
        return true;
    }
    // The engineering system takes what is in the project's folder for the
    // project's own: a journal there may be taken for a picture, or break one.
    if (!options.journal.empty() && AfxIsInFolder(options.journal, AfxFolderOf(project))) {
        Tell("The journal " + options.journal + " would be inside the project's folder " + AfxFolderOf(project) +
             ", whose files are the engineering system's; nothing was changed. Give a file outside it.");
        return false;
    }
    const JournalHeader header{.project = project,
                               .program = kProgramBatch,
                               .command = options.commandLine,
                               .undoes = undoes,
                               .reason = options.reason};
    // End removes an unused journal only if this is set, so a file named by the user is never
    // deleted there.
    m_kept = options.journal.empty();
    if (m_kept) {
        if (const std::string problem = CreateKeptJournal(m_writer, header, options.command); !problem.empty()) {
            Tell(problem + "\nNothing was changed. Give --journal FILE to keep it elsewhere, or --no-journal to "
                           "change without a way back.");
            return false;
        }
    } else if (const std::string problem = m_writer.Create(options.journal, header); !problem.empty()) {
        Tell(problem);
        // A problem with the reference is told but does not stop the run, since the journal itself
        // was created.
        return false;
    } else if (const std::string note = KeepReference(m_writer, header, options.command); !note.empty()) {
        Tell(note);
    }
    Tell("Journal: " + m_writer.Path());
    return true;
}

void RunJournal::Fail()
{
    // Later failures do not overwrite the first, which is the one reported.
    if (m_failure.empty()) m_failure = m_writer.Path() + ": " + m_writer.Problem();
}

bool RunJournal::Record(const JournalEntry& entry)
{
    if (Failed()) return false;
    if (!m_writer.IsOpen()) return true;
    if (!m_writer.Record(entry)) {
        Fail();
        return false;
    }
    ++m_records;
    return true;
}

bool RunJournal::Sync(std::string* why)
{
    if (!Failed() && m_writer.IsOpen()) {
        if (!m_writer.Sync()) Fail();
    }
    // A failure from an earlier Record is given here as well, so a picture is not saved after one.
    if (Failed()) *why = m_failure;
    return !Failed();
}

void RunJournal::End(long linksChanged, bool stopped, ChangeAccount& account, long linksLeft)
{
    // A failed journal is closed without Finish, so it gets no regular end.
    if (Failed()) {
        m_writer.Close();
        account.JournalFailed(m_failure);
        return;
    }
    if (!m_writer.IsOpen()) return;
    // A kept journal in which nothing was recorded would only stand in the
    // history as a change; one the user named stays, as asked.
    if (m_records == 0 && linksLeft == 0 && m_kept) {
        const std::string file = m_writer.Path();
        m_writer.Close();
        if (std::remove(file.c_str()) == 0) Tell("Nothing was changed: the journal " + file + " is removed.");
        return;
    }
    // An undo that recorded nothing but left links as they were also gets here, and its journal is
    // kept with that count.
    if (!m_writer.Finish(linksChanged, stopped, linksLeft))
        account.journalEndFailure = m_writer.Path() + ": " + m_writer.Problem();
}
