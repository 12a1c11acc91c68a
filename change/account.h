// What a cycle change met, and the account given at its end when calls
// failed: for the dialog's "Change" and for retune-batch alike.
#pragma once

#include <string>
#include <vector>

#include "engsim/include/engsim_abi.h"

struct ChangeAccount {
    int linksChanged = 0;
    int linksFailed = 0;                      // links that could not be read or written
    int otherFailures = 0;                    // opening, listing, saving or closing
    std::vector<std::string> failedPictures;  // each once, in the order met
    std::vector<std::string> firstErrors;     // the library's texts, the first few

    // Notes the picture and the library's text of a failed call.
    void RecordFailure(const ApiErrorRecord& err, const std::string& picture);
    bool HasFailures() const { return linksFailed > 0 || otherFailures > 0; }
};

// The account of a run in which calls failed, for the user; `run` names what
// ran ("Change" for the dialog's button).
std::string FailureReport(const ChangeAccount& account, const std::string& run);
