/*
 * Frames a command's work: Connect attaches to the engineering system, settles the project and
 * takes its lock, ChoosePictures turns patterns into names, and Finish reports and gives the exit
 * status. In between, the command fills the account and the name matches, whose failures and
 * misses Finish turns into that status.
 */
#include "batch/session.h"

#include <algorithm>

#include "batch/output.h"
#include "batch/project.h"
#include "engsys/catalogue.h"
#include "engsys/connection.h"
#include "framework/afx.h"
#include "rules/link_step.h"

Session::Session()
{
    // The callback holds this object's address, so a Session must stay where it was built; copying
    // is deleted.
    m_account.tellFailedCall = [this](const char* call, const ApiErrorRecord& err, const std::string& picture) {
        m_failureLines.Note(call, err, picture);
    };
}

Session::~Session()
{
    // Members are destroyed after this body, so m_lock still exists while the connection is
    // closed.
    if (m_connected) DisconnectEngineeringSystem();
}

bool Session::Connect(const std::string& project, bool changes)
{
    const ConnectStatus status = ConnectEngineeringSystem();
    // Set before the later checks, so the destructor disconnects even when Connect goes on to
    // return false.
    m_connected = status == CONNECT_OK;
    // The connection's project is the default that ChooseOpenProject keeps or replaces.
    m_project = g_szProjectFile.str();
    if (const CString problem = ConnectionProblem(status); !problem.IsEmpty()) {
        Tell(problem.str());
        return false;
    }
    if (!ChooseOpenProject(project, &m_project)) return false;
    std::string named = "Project: " + m_project;
    if (const UINT codePage = TextCodePage()) named += " (names in code page " + std::to_string(codePage) + ")";
    Tell(named);
    // Another run's saves and ours would undo each other: one run changes a
    // project at a time. The system drops the lock however the run ends.
    if (m_lock.Take(m_project, changes) == ProjectLock::Outcome::kHeld) {
        Tell(changes ? "Another change is running on this project (retune-batch or Retune's \"Change\"); this run "
                       "changes nothing. Try again when it has ended."
                     : "Another change is running on this project (retune-batch or Retune's \"Change\"); try again "
                       "when it has ended.");
        return false;
    }
    return true;
}

bool Session::ChoosePictures(const std::vector<std::string>& patterns, std::vector<std::string>* pictures)
{
    std::vector<std::string> all;
    const std::string problem = ListPictures(m_project, [&](const CString& name) { all.push_back(name.str()); });
    if (!problem.empty()) {
        Tell(problem);
        return false;
    }
    SortAsTheLists(&all);
    // A pattern without a match does not end the run: the others are still used, and the miss
    // makes the exit status 1.
    for (const std::string& pattern : patterns)
        if (std::none_of(all.begin(), all.end(),
                         [&](const std::string& name) { return AfxMatchWildcard(pattern.c_str(), name.c_str()); })) {
            Tell("No picture of the project matches \"" + pattern + "\".");
            m_choiceMissed = true;
        }
    // Going through names rather than patterns keeps the list order and adds a picture once, even
    // if both "A*" and "*1" match "A1".
    for (const std::string& name : all)
        if (patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
                return AfxMatchWildcard(pattern.c_str(), name.c_str());
            }))
            pictures->push_back(name);
    return true;
}

void Session::TellMissedChoice(const Choice& choice)
{
    // A run that stopped early may not have met the name.
    if (!StopAsked() && m_matches.TellMissed(choice.object, choice.property)) m_choiceMissed = true;
}

int Session::Finish(const std::string& run, const char* done)
{
    // Repeated-failure lines and the progress line are finished before the account is told. The
    // flush must precede the OutputLost test, as buffered text may fail only then.
    m_failureLines.End();
    ClearProgress();
    FlushOut();
    int status = kExitDone;
    if (m_account.HasFailures()) {
        Tell(FailureReport(m_account, run, done));
        status = kExitPartly;
    }
    if (OutputLost()) {
        Tell("The output could not be written (" + OutputLossText() + "): what \"" + run +
             "\" wrote to standard output is incomplete, and it stopped there.");
        status = kExitPartly;
    }
    // Nothing is told here, because the miss was reported when it was found.
    if (m_choiceMissed) status = kExitPartly;
    // Tested last so that an interrupt outranks the rest: a run with failed calls that was also
    // interrupted returns 130, not 1.
    if (Interrupted()) {
        Tell("\"" + run + "\" was interrupted and stopped at a safe point: what it did is said above.");
        status = kExitInterrupted;
    }
    return status;
}
