/*
 * Collects what went wrong in a run and turns it into the text the user reads at its end. Failed
 * calls come in through LinkFailed and StepFailed, which first tell the call and then count it,
 * unless its picture is already listed as unopened. That list is what keeps one unopened picture
 * from being counted again for each later call on it. FailureReport only reads the finished
 * account, so it belongs after the last picture is closed.
 */
#include "rules/account.h"

#include <algorithm>
#include <string_view>

#include "engsys/entry_points.h"

namespace {

// Used twice: as the number of error texts the account stores, and as the number of texts the
// report shows for unopened pictures and other errors together.
constexpr std::size_t kErrorsShown = 3;
constexpr std::size_t kPicturesShown = 10;

// Keeps the order in which pictures first failed. A failure that belongs to no picture comes with
// an empty name and is not listed.
void AddFailedPicture(std::vector<std::string>& pictures, const std::string& picture)
{
    if (!picture.empty() && std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
        pictures.push_back(picture);
}

}  // namespace

// The run went on past each failure, so what it did and what it could not do
// are both told.
std::string FailureReport(const ChangeAccount& run, const std::string& name, const char* done)
{
    // Without failures the heading assumes that the recording went wrong, so call this only when
    // HasSomethingToTell is true.
    std::string text = "\"" + name + "\" " +
                       (run.HasFailures() ? "did not complete everywhere.\n\n" : "was not recorded for undo.\n\n");
    if (done) text += std::string(done) + ": " + std::to_string(run.linksChanged) + "\n";
    text += (done ? "Links that could not be read or written: " : "Links that could not be read: ") +
            std::to_string(run.linksFailed) + "\n";
    if (!run.unopenedPictures.empty())
        text += "Pictures that could not be opened: " + std::to_string(run.unopenedPictures.size()) + "\n";
    if (run.otherFailures > 0)
        text += "Other failed steps (listing, saving or closing): " + std::to_string(run.otherFailures) + "\n";
    if (!run.journalFailure.empty())
        text += "The journal could not be written: " + run.journalFailure +
                "; the run stopped there, before its next link. Every link changed before it stopped is "
                "recorded, and undo puts it back.\n";
    if (!run.unsavedPictures.empty()) {
        text += "Closed without saving, their journal not on disk: ";
        for (std::size_t i = 0; i < run.unsavedPictures.size(); ++i)
            text += (i > 0 ? ", " : "") + run.unsavedPictures[i];
        text += "\n";
    }
    if (!run.journalEndFailure.empty())
        text += "The journal's end could not be written (" + run.journalEndFailure +
                "): every link was recorded, and the journal still undoes them.\n";
    if (!run.failedPictures.empty()) {
        text += "\nIn the pictures: ";
        for (std::size_t i = 0; i < run.failedPictures.size() && i < kPicturesShown; ++i)
            text += (i > 0 ? ", " : "") + run.failedPictures[i];
        if (run.failedPictures.size() > kPicturesShown)
            text += " and " + std::to_string(run.failedPictures.size() - kPicturesShown) + " more";
        text += "\n";
    }
    // At most kErrorsShown of the library's texts in all, so that the account
    // stays short enough to be read whole.
    std::size_t textsLeft = kErrorsShown;
    if (!run.unopenedPictures.empty()) {
        text += "\nCould not be opened:\n";
        // kErrorsShown - textsLeft is the index of the next picture. With five unopened pictures,
        // indexes 0 to 2 are shown, textsLeft ends at 0 and the next line says "and 2 more". With
        // one, textsLeft ends at 2, which leaves room for two of the other errors.
        for (; textsLeft > 0 && kErrorsShown - textsLeft < run.unopenedPictures.size(); --textsLeft) {
            const auto& [picture, error] = run.unopenedPictures[kErrorsShown - textsLeft];
            text.append(picture).append(": ").append(error).append("\n");
        }
        if (run.unopenedPictures.size() > kErrorsShown - textsLeft)
            text += "and " + std::to_string(run.unopenedPictures.size() - (kErrorsShown - textsLeft)) + " more\n";
    }
    if (!run.firstErrors.empty() && textsLeft > 0) {
        text += "\nThe engineering system said:\n";
        for (std::size_t i = 0; i < run.firstErrors.size() && i < textsLeft; ++i) text += run.firstErrors[i] + "\n";
    }
    // A journal failure alone does not bring this advice, because it is not a fault the
    // engineering system reported.
    if (run.linksFailed > 0 || run.otherFailures > 0 || !run.unopenedPictures.empty()) {
        if (done) text += "\nLinks that could not be read or written keep the cycle they had.";
        // With `done` set, the advice follows on the line of the sentence above; without it, it
        // starts a paragraph of its own.
        text += done ? " " : "\n";
        text += "Mend what the engineering system says, then run it again.";
    }
    if (!run.notRecorded.empty()) {
        text += run.HasFailures() ? "\n\n" : "\n";
        // Recording may have stopped midway. With 40 links recorded out of 100 changed, undo
        // reaches those 40 only, so the text names their journal and says that the rest stay
        // changed.
        if (run.linksRecorded > 0)
            text += "Only the first " + std::to_string(run.linksRecorded) +
                    " links were recorded for undo: " + run.notRecorded + ".\nretune-batch undo " + run.recordedIn +
                    " puts those back; the links changed after them cannot be put back that way.";
        else
            text += "The change was not recorded, so retune-batch undo cannot put it back: " + run.notRecorded;
        text += "\nKeep a copy of the project's GraCS folder before the next change.";
    }
    return text;
}

// The call is told even when the picture is known to be unopened; only the counting is skipped.
void ChangeAccount::LinkFailed(const char* call, const ApiErrorRecord& err, const std::string& picture)
{
    Told(call, err, picture);
    if (IsUnopened(picture)) return;
    ++linksFailed;
    RecordFailure(err, picture);
}

void ChangeAccount::StepFailed(const char* call, const ApiErrorRecord& err, const std::string& picture)
{
    Told(call, err, picture);
    if (IsUnopened(picture)) return;
    // The failed call's name decides the class, so a caller must pass the entry point's own name
    // for an open. It is filed here with its error text and stays out of otherFailures, as the
    // report gives unopened pictures their own line.
    if (std::string_view(call) == "PDLCSOpenEx") {
        unopenedPictures.emplace_back(picture, ErrorText(err));
        AddFailedPicture(failedPictures, picture);
        return;
    }
    ++otherFailures;
    RecordFailure(err, picture);
}

void ChangeAccount::PictureNotOpened(const std::string& picture, const std::string& why)
{
    if (IsUnopened(picture)) return;
    unopenedPictures.emplace_back(picture, why);
    AddFailedPicture(failedPictures, picture);
}

// A set callback replaces the standard diagnostic line rather than adding to it. Nothing is
// counted here.
void ChangeAccount::Told(const char* call, const ApiErrorRecord& err, const std::string& picture) const
{
    if (tellFailedCall)
        tellFailedCall(call, err, picture);
    else
        ComposeDiagnostic(call, err);
}

void ChangeAccount::RecordFailure(const ApiErrorRecord& err, const std::string& picture)
{
    AddFailedPicture(failedPictures, picture);
    // Later errors still count in the totals, but their texts are dropped.
    if (firstErrors.size() < kErrorsShown) firstErrors.push_back(ErrorText(err));
}

void ChangeAccount::JournalFailed(const std::string& why)
{
    // The first cause is kept, since later failures may merely follow from it.
    if (journalFailure.empty()) journalFailure = why;
}

void ChangeAccount::PictureNotSaved(const std::string& picture)
{
    unsavedPictures.push_back(picture);
    AddFailedPicture(failedPictures, picture);
}

bool ChangeAccount::IsUnopened(const std::string& picture) const
{
    return std::any_of(unopenedPictures.begin(), unopenedPictures.end(),
                       [&](const auto& unopened) { return unopened.first == picture; });
}
