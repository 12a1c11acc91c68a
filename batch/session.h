// What every command of retune-batch does around its own work: connecting to
// the engineering system, taking the project, choosing the pictures, and
// giving the account at the end.
#pragma once

#include <string>
#include <vector>

#include "batch/failures.h"
#include "batch/options.h"
#include "journal/project_lock.h"
#include "rules/account.h"

// The connection for one run; Connect tells the user why it failed.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects, chooses the project (`project`: --project, or empty for the
    // only one open), names it on standard error, and locks it against
    // another run that changes it (`changes`: this one does).
    bool Connect(const std::string& project = "", bool changes = false);
    const std::string& Project() const { return m_project; }
    // The pictures chosen by the patterns (all when there are none), in the
    // dialog's list order. Tells the user of a folder that cannot be listed
    // and of a pattern that matches nothing; FALSE for the former.
    bool ChoosePictures(const std::vector<std::string>& patterns, std::vector<std::string>* pictures);

    // What the run met.
    ChangeAccount& Account() { return m_account; }
    // Ends the lines of repeated failures of the picture done.
    void PictureDone() { m_failureLines.End(); }
    // --object and --property against the names met.
    ChoiceMatches& Matches() { return m_matches; }
    // Tells of an --object or --property that matched nothing (then the
    // status is 1).
    void TellMissedChoice(const Choice& choice);
    // The account when calls failed, output was lost, a choice matched
    // nothing or the run was interrupted, and the exit status. `done` names
    // what the run does to links ("Links changed"; nullptr: nothing).
    int Finish(const std::string& run, const char* done = "Links changed");

private:
    bool m_connected = false;
    std::string m_project;
    ChangeAccount m_account;
    FailureLines m_failureLines;
    ChoiceMatches m_matches;
    bool m_choiceMissed = false;  // a --picture pattern, --object or --property matched nothing
    ProjectLock m_lock;
};
