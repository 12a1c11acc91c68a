// The lock that every writer of a project takes, the dialog's "Change" and
// retune-batch alike, so that two changes never run on one project at once:
// their saves would undo each other, and their journals would not say what
// the pictures hold. It is taken on the project file; where that cannot be
// opened, on a file named after the project in the user's own folder. The
// system drops it however the process ends.
#pragma once

#include <string>

#include "win32/win32.h"

class ProjectLock {
public:
    enum class Outcome {
        kTaken,
        kHeld,         // another run holds it
        kUnavailable,  // no file to lock could be had; the run goes on unlocked
    };

    // Exclusive for a run that changes the project, shared for one that reads it.
    Outcome Take(const std::string& project, bool exclusive);

private:
    RunFileLock m_lock;
};
