// What Retune's code may see: its own folders, the framework, the
// Windows-API layer and the stand-in's ABI header.
#include "rules/vocabulary.h"
#include "dialog/RetuneDlg.h"
#include "engsim/include/engsim_abi.h"
#include "framework/afxwin.h"
#include "win32/win32.h"
