// What every command of retune-batch does around its own work: connecting to
// the engineering system, choosing the pictures, walking their links,
// showing progress, and giving the account at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch/failures.h"
#include "batch/options.h"
#include "journal/journal.h"
#include "rules/account.h"
#include "rules/link_step.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitPartly = 1;
inline constexpr int kExitNotStarted = 2;

// A message for the user, on standard error, on a line of its own.
void Tell(const std::string& text);

// Pictures done of all, links done (`what`: "listed", "changed", "would
// change", "put back") and the time left, on standard error while it is a
// terminal; nothing when it goes to a file or a pipe.
class Progress {
public:
    Progress(long total, const char* unit, const char* what);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Show(long done, long links);
    void Clear();

private:
    bool m_on;
    long m_total;
    const char* m_unit;
    const char* m_what;
    std::size_t m_shown = 0;  // characters on the terminal's line
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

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
    // Tells of an --object or --property that matched nothing (then the
    // status is 1).
    void TellMissedChoice(const Choice& choice);
    // The account when calls failed, output was lost, a choice matched
    // nothing or the run was interrupted, and the exit status. `done` names
    // what the run does to links ("Links changed"; nullptr: nothing).
    int Finish(const std::string& run, const char* done = "Links changed");

    std::function<void()> beforeSave;  // runs before each picture is saved
    ChoiceMatches matches;             // --object and --property against the names met

private:
    bool ChooseProject(const std::string& asked);

    bool m_connected = false;
    std::string m_project;
    ChangeAccount m_account;
    FailureLines m_failureLines;
    bool m_choiceMissed = false;  // a --picture pattern, --object or --property matched nothing
    void* m_lock = nullptr;
};

// Opens each picture, walks its objects and their properties in the dialog's
// list order as far as the choice allows and hands each link's place to
// `visit`; then saves the picture when `save` is set and a link was changed in
// it, and closes it. After each picture: `pictureDone` with its name. Stops at
// the next link when asked to stop (StopAsked), the picture saved and closed
// as always.
void WalkLinks(Session& session, const std::vector<std::string>& pictures, const Choice& choice, bool save,
               const std::function<void(const LinkPlace&)>& visit,
               const std::function<void(const std::string&)>& pictureDone);

// The journal of a run that changes links: --journal FILE; none with
// --no-journal or --dry-run; else a new one in the kept folder. Says on
// standard error where it is, or that there is none. FALSE, told, when it
// cannot be had: then nothing may be changed. `undoes`: an undo's journal.
bool StartJournal(const Options& options, const Session& session, JournalWriter& journal,
                  const std::string& undoes = "");
// Ends the journal of a run (`run`: "run", "undo") with the links it
// changed, and for an undo the links it left as they were. A journal that
// failed during the run, or whose end cannot be written, is told and counted
// as a failed step.
void EndJournal(JournalWriter& journal, bool failed, long linksChanged, const char* run, ChangeAccount& account,
                long linksLeft = 0);
