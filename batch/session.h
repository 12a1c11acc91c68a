// What every command of retune-batch does around its own work: connecting to
// the engineering system, choosing the pictures, walking their links,
// showing progress, and giving the account at the end.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch/options.h"
#include "rules/account.h"
#include "rules/link_step.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitPartly = 1;
inline constexpr int kExitNotStarted = 2;

// A message for the user, on standard error, on a line of its own.
void Tell(const std::string& text);

// Pictures done of all, links changed and the time left, on standard error
// while it is a terminal; nothing when it goes to a file or a pipe.
class Progress {
public:
    explicit Progress(long total, const char* unit);
    ~Progress() { Clear(); }
    void Show(long done, long links);
    void Clear();

private:
    bool m_on;
    long m_total;
    const char* m_unit;
    std::size_t m_shown = 0;  // characters on the terminal's line
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last;
};

// The connection for one run; Connect tells the user why it failed.
class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Connect();
    const std::string& Project() const { return m_project; }
    // The pictures chosen by the patterns (all when there are none), in the
    // dialog's list order. Tells the user of a folder that cannot be listed
    // and of a pattern that matches nothing; FALSE for the former.
    bool ChoosePictures(const std::vector<std::string>& patterns, std::vector<std::string>* pictures);

    // What the run met; failed calls clear the progress line before their
    // diagnostic line.
    ChangeAccount& Account() { return m_account; }
    void ShowProgress(Progress* progress);
    // The account when calls failed, and the exit status.
    int Finish(const std::string& run);

    std::function<void()> beforeSave;  // runs before each picture is saved

private:
    bool m_connected = false;
    std::string m_project;
    ChangeAccount m_account;
    Progress* m_progress = nullptr;
};

// Opens each picture, walks its objects and their properties in the dialog's
// list order as far as the choice allows and hands each link's place to
// `visit`; then saves the picture when `save` is set, and closes it. After
// each picture: `pictureDone` with its name.
void WalkLinks(Session& session, const std::vector<std::string>& pictures, const Choice& choice, bool save,
               const std::function<void(const LinkPlace&)>& visit,
               const std::function<void(const std::string&)>& pictureDone);
