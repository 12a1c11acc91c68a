// Must not compile: the change rules lie below the dialog and never reach up.
#include "rules/link_step.h"
#include "dialog/RetuneDlg.h"
