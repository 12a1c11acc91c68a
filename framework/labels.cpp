#include "framework/labels.h"

#include <algorithm>

namespace afx {

namespace {

// How far, in dialog units, a label may stand from the control it names, and
// the height of a control's first line (a drop-down list's height includes
// its list).
constexpr int kLabelGap = 12;
constexpr int kFirstLine = 14;

}  // namespace

bool NeedsLabel(ControlKind kind)
{
    return kind == ControlKind::ListBox || kind == ControlKind::DropDownList || kind == ControlKind::EditField ||
           kind == ControlKind::ProgressBar;
}

const DialogItemTemplate* LabelOf(std::span<const DialogItemTemplate> items, const DialogItemTemplate& control)
{
    const DialogItemTemplate* left = nullptr;
    const DialogItemTemplate* above = nullptr;
    const int lineBottom = control.y + std::min<int>(control.cy, kFirstLine);
    for (const DialogItemTemplate& item : items) {
        if (item.kind != ControlKind::StaticText || item.id != -1 || !item.text || !*item.text) continue;
        const int right = item.x + item.cx;
        const int bottom = item.y + item.cy;
        const bool sameLine = item.y < lineBottom && bottom > control.y;
        if (sameLine && right <= control.x + 1 && control.x - right <= kLabelGap &&
            (!left || right > left->x + left->cx))
            left = &item;
        const bool overlapsAcross = item.x < control.x + control.cx && right > control.x;
        if (overlapsAcross && bottom <= control.y + 1 && control.y - bottom <= kLabelGap &&
            (!above || bottom > above->y + above->cy))
            above = &item;
    }
    return left ? left : above;
}

}  // namespace afx
