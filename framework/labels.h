// Which static text names a control for assistive technology, read from the
// dialog template's layout: both realisations announce a control by it.
#pragma once

#include <span>

#include "framework/afxres.h"

namespace afx {

// Lists, drop-down lists, edit fields and progress bars show no name of their
// own: they are named by their label, or else by their template text.
bool NeedsLabel(ControlKind kind);

// The label nearest to the left of the control's first line, else the
// heading nearest above it. Only texts the program never addresses are
// labels; the others show values. nullptr when none is near.
const DialogItemTemplate* LabelOf(std::span<const DialogItemTemplate> items, const DialogItemTemplate& control);

}  // namespace afx
