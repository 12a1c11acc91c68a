#include "batch/run_journal.h"

#include <cerrno>
#include <cstdio>

#include "batch/output.h"
#include "framework/afx.h"
#include "journal/kept.h"

bool RunJournal::Start(const Options& options, const std::string& project, const std::string& undoes)
{
    if (options.dryRun) return true;
    if (options.noJournal) {
        Tell("No journal is kept (--no-journal): this change cannot be undone.");
        return true;
    }
    const JournalHeader header{project, kProgramBatch, options.commandLine, undoes, {}};
    if (options.journal.empty()) {
        if (const std::string problem = CreateKeptJournal(m_writer, header, options.command); !problem.empty()) {
            Tell(problem + "\nNothing was changed. Give --journal FILE to keep it elsewhere, or --no-journal to "
                           "change without a way back.");
            return false;
        }
    } else if (const std::string problem = m_writer.Create(options.journal, header); !problem.empty()) {
        Tell(problem);
        return false;
    }
    Tell("Journal: " + m_writer.Path());
    return true;
}

void RunJournal::Fail()
{
    if (m_failure.empty()) m_failure = m_writer.Path() + ": " + ErrorTextOfLastCall();
}

bool RunJournal::Record(const JournalEntry& entry)
{
    if (Failed()) return false;
    if (!m_writer.IsOpen()) return true;
    errno = 0;
    SetLastError(ERROR_SUCCESS);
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
        errno = 0;
        SetLastError(ERROR_SUCCESS);
        if (!m_writer.Sync()) Fail();
    }
    if (Failed()) *why = m_failure;
    return !Failed();
}

void RunJournal::End(long linksChanged, bool stopped, ChangeAccount& account)
{
    if (Failed()) {
        m_writer.Close();
        account.JournalFailed(m_failure);
        return;
    }
    if (!m_writer.IsOpen()) return;
    if (m_records == 0) {
        const std::string file = m_writer.Path();
        m_writer.Close();
        if (std::remove(file.c_str()) == 0) Tell("Nothing was changed: the journal " + file + " is removed.");
        return;
    }
    errno = 0;
    SetLastError(ERROR_SUCCESS);
    if (!m_writer.Finish(linksChanged, stopped))
        account.journalEndFailure = m_writer.Path() + ": " + ErrorTextOfLastCall();
}
