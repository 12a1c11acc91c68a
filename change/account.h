// What a cycle change met, and the account given at its end when calls
// failed: for the dialog's "Change" and for retune-batch alike.
#pragma once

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

    // Notes the picture and the library's text of a failed call.
    void RecordFailure(const ApiErrorRecord& err, const std::string& picture);
    // Notes a picture that could not be opened, once.
    void RecordUnopened(const ApiErrorRecord& err, const std::string& picture);
    bool IsUnopened(const std::string& picture) const;
    bool HasFailures() const { return linksFailed > 0 || otherFailures > 0 || !unopenedPictures.empty(); }
};

// The account of a run in which calls failed, for the user; `run` names what
// ran ("Change" for the dialog's button), `done` what it did to the links it
// counts in linksChanged (nullptr: a run that only reads links).
std::string FailureReport(const ChangeAccount& account, const std::string& run, const char* done = "Links changed");
