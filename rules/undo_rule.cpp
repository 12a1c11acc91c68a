#include "rules/undo_rule.h"

UndoDecision DecideUndo(const LinkNow& now, const RecordedChange& recorded)
{
    if (now.linkType == 0 && now.cycle == 0 && now.tagName.empty()) return UndoDecision::kGone;
    if (now.linkType != recorded.linkType || now.tagName != recorded.tagName) return UndoDecision::kChangedSince;
    // A change from a cycle to itself is put back as done; nothing differs.
    if (now.cycle == recorded.newCycle) return UndoDecision::kPutBack;
    if (now.cycle == recorded.oldCycle) return UndoDecision::kAlreadyBack;
    return UndoDecision::kChangedSince;
}
