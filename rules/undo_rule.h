// The undo rule: what undo does with one link of a journal, from the link as
// it is now and as the journal recorded it.
#pragma once

#include <string_view>

#include "rules/vocabulary.h"

// A link as the journal recorded its change.
struct RecordedChange {
    LinkType linkType;
    std::string_view tagName;
    UpdateCycle oldCycle;
    UpdateCycle newCycle;
};

// A link as it reads now.
struct LinkNow {
    LinkType linkType;
    std::string_view tagName;
    UpdateCycle cycle;
};

enum class UndoDecision {
    kPutBack,       // as the change left it: its old cycle is written back
    kAlreadyBack,   // at its old cycle: the run ended between the record and the change
    kChangedSince,  // another link, or another cycle, since: left as it is
    kGone,          // the property has no link any more: left as it is
};

UndoDecision DecideUndo(const LinkNow& now, const RecordedChange& recorded);
