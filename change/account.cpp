/*
 * Gathers what went wrong during a run and words it for the user at the end. RecordFailure keeps
 * picture names and the first error texts but leaves the counters alone, so its callers must raise
 * linksFailed or otherFailures themselves; FailureReport then only reads the account.
 */
#include "change/account.h"

#include <algorithm>

#include "engsys/entry_points.h"

namespace {

constexpr std::size_t kErrorsShown = 3;
constexpr std::size_t kPicturesShown = 10;

}  // namespace

// The run went on past each failure, so what it did and what it could not do
// are both told.
std::string FailureReport(const ChangeAccount& run, const std::string& name)
{
    std::string text = "\"" + name + "\" did not complete everywhere.\n\n";
    text += "Links changed: " + std::to_string(run.linksChanged) + "\n";
    text += "Links that could not be read or written: " + std::to_string(run.linksFailed) + "\n";
    if (run.otherFailures > 0)
        text += "Other failed steps (opening, listing, saving or closing): " + std::to_string(run.otherFailures) + "\n";
    if (!run.failedPictures.empty()) {
        text += "\nIn the pictures: ";
        // With 12 failed pictures, ten are named and " and 2 more" follows; with exactly ten
        // nothing is added.
        for (std::size_t i = 0; i < run.failedPictures.size() && i < kPicturesShown; ++i)
            text += (i > 0 ? ", " : "") + run.failedPictures[i];
        if (run.failedPictures.size() > kPicturesShown)
            text += " and " + std::to_string(run.failedPictures.size() - kPicturesShown) + " more";
        text += "\n";
    }
    text += "\nThe engineering system said:\n";
    for (const std::string& error : run.firstErrors) text += error + "\n";
    text += "\nLinks that could not be read or written keep the cycle they had.";
    return text;
}

void ChangeAccount::RecordFailure(const ApiErrorRecord& err, const std::string& picture)
{
    // An empty name marks a failure tied to no picture: only its text is kept.
    if (!picture.empty() && std::find(failedPictures.begin(), failedPictures.end(), picture) == failedPictures.end())
        failedPictures.push_back(picture);
    // Later texts are dropped, though their pictures are still listed.
    if (firstErrors.size() < kErrorsShown) firstErrors.push_back(ErrorText(err));
}
