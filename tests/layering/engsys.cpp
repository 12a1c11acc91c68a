// Must not compile: the session lies below the dialog and never reaches up.
#include "engsys/catalogue.h"
#include "dialog/RetuneDlg.h"
