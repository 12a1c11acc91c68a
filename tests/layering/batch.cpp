// Must not compile: retune-batch sees the session and the framework's part
// without a GUI, never its windows.
#include "batch/session.h"
#include "engsys/connection.h"
#include "framework/afx.h"
#include "framework/afxwin.h"
