// What a cycle change met, and the account given at its end when calls
// failed: for the dialog's "Change" and for retune-batch alike, so that both
// class and count each failure the same way.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engsim/include/engsim_abi.h"

struct ChangeAccount {
    int linksChanged = 0;
    int linksFailed = 0;                      // links that could not be read or written
    int otherFailures = 0;                    // listing, saving or closing
    std::vector<std::string> failedPictures;  // each once, in the order met
    std::vector<std::string> firstErrors;     // the library's texts, the first few
    // Pictures that could not be opened, each with the library's text: what
    // the run still does on such a picture fails with it and is not counted again.
    std::vector<std::pair<std::string, std::string>> unopenedPictures;
    // Why the run's changes could not be recorded for undo, when they could
    // not; the dialog's change goes on without its journal. The journal that
    // holds those recorded before, and how many they are.
    std::string notRecorded;
    std::string recordedIn;
    int linksRecorded = 0;
    // Why retune-batch's journal failed: the run stopped before its next link,
    // every link it changed before recorded. Pictures with changes that were
    // closed unsaved because their journal could not be made durable.
    std::string journalFailure;
    std::vector<std::string> unsavedPictures;
    // Why only the journal's end could not be written: every link is recorded.
    std::string journalEndFailure;

    // Says a failed call. Unset, its diagnostic line is written; retune-batch
    // gives a call's repeats in one picture as one line with their count.
    std::function<void(const char* call, const ApiErrorRecord& err, const std::string& picture)> tellFailedCall;

    // A failed call of the run, with its diagnostic line: a link that could
    // not be read or written; or another step (opening a picture, listing its
    // objects or an object's properties, saving or closing the picture). A
    // picture that could not be opened is told once, and what the run still
    // does on it fails with it and is not counted again.
    void LinkFailed(const char* call, const ApiErrorRecord& err, const std::string& picture);
    void StepFailed(const char* call, const ApiErrorRecord& err, const std::string& picture);
    // A picture that the run could not even try to open, and why.
    void PictureNotOpened(const std::string& picture, const std::string& why);
    // A failed call that costs the run nothing: it is only said.
    void Told(const char* call, const ApiErrorRecord& err, const std::string& picture) const;
    void JournalFailed(const std::string& why);
    void PictureNotSaved(const std::string& picture);
    bool IsUnopened(const std::string& picture) const;
    bool HasFailures() const
    {
        return linksFailed > 0 || otherFailures > 0 || !unopenedPictures.empty() || !journalFailure.empty() ||
               !journalEndFailure.empty();
    }
    bool HasSomethingToTell() const { return HasFailures() || !notRecorded.empty(); }

private:
    void RecordFailure(const ApiErrorRecord& err, const std::string& picture);
};

// The account of a run in which calls failed or whose changes could not be
// recorded, for the user; `run` names what
// ran ("Change" for the dialog's button), `done` what it did to the links it
// counts in linksChanged (nullptr: a run that only reads links).
std::string FailureReport(const ChangeAccount& account, const std::string& run, const char* done = "Links changed");
