// The change rules, written once for the dialog's "Change" and for
// retune-batch: which links change, the step that reads, decides and writes
// one link, saving and closing a picture, and the order of names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engsim/include/engsim_abi.h"
#include "rules/account.h"
#include "rules/vocabulary.h"

// The rule: a change from `fromCycle` rewrites a tag link at that cycle, and
// nothing else.
bool IsLinkToChange(LinkType type, UpdateCycle cycle, UpdateCycle fromCycle);

// Where one link is: the names that every link call takes.
struct LinkPlace {
    const char* project;
    const char* picture;
    const char* object;
    const char* property;
};

// Reads the link at `place` into *link. A failed read is counted, and what it
// left in the record is nothing to go by.
bool ReadLink(const LinkPlace& place, LinkRecord* link, ChangeAccount& account);

// Writes the link back as it stands; a failed write is counted.
bool WriteLink(const LinkPlace& place, LinkRecord& link, ChangeAccount& account);

enum class LinkStep {
    kNotRead,     // the read failed
    kLeft,        // not a link the change rewrites
    kHeld,        // one it rewrites, held back before writing
    kChanged,     // written at the new cycle
    kNotWritten,  // the write failed
};

// One link step: reads the link, and if the rule takes it writes it back at
// `toCycle` with everything else as read, counting what is changed and what
// fails. `beforeWrite(const LinkRecord& asRead)` runs before the write;
// FALSE holds the write back (a preview, or a journal that could not record
// it). `link` ends as read, its cycle `toCycle` once written.
template <class BeforeWrite>
LinkStep RunLinkStep(const LinkPlace& place, UpdateCycle fromCycle, UpdateCycle toCycle, ChangeAccount& account,
                     LinkRecord& link, BeforeWrite&& beforeWrite)
{
    if (!ReadLink(place, &link, account)) return LinkStep::kNotRead;
    if (!IsLinkToChange(link.LinkType, link.UpdateCycle, fromCycle)) return LinkStep::kLeft;
    if (!beforeWrite(static_cast<const LinkRecord&>(link))) return LinkStep::kHeld;
    link.UpdateCycle = toCycle;
    return WriteLink(place, link, account) ? LinkStep::kChanged : LinkStep::kNotWritten;
}

template <class BeforeWrite>
LinkStep RunLinkStep(const LinkPlace& place, UpdateCycle fromCycle, UpdateCycle toCycle, ChangeAccount& account,
                     BeforeWrite&& beforeWrite)
{
    LinkRecord link;
    return RunLinkStep(place, fromCycle, toCycle, account, link, std::forward<BeforeWrite>(beforeWrite));
}

inline LinkStep RunLinkStep(const LinkPlace& place, UpdateCycle fromCycle, UpdateCycle toCycle, ChangeAccount& account)
{
    return RunLinkStep(place, fromCycle, toCycle, account, [](const LinkRecord&) { return true; });
}

// Closes a picture the run has walked, saving it first when `save` is set,
// and counts what fails: a failed save too where this run changed no link,
// since what an earlier run left unsaved in the open picture is lost with it.
void SaveAndClosePicture(const char* project, const char* picture, bool save, ChangeAccount& account);

// A property without a link reads type 0, cycle 0 and no tag name.
bool IsNoLink(const LinkRecord& link);

// The tag name of a link record, up to its NUL and never past its field.
std::string TagName(const LinkRecord& link);

// Names in the order of the dialog's sorted lists: letter case ignored, equal
// names in the order given.
void SortAsTheLists(std::vector<std::string>* names);
