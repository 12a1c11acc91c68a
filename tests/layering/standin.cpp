// Must not compile: the stand-in's internals are its own.
#include "dialog/RetuneDlg.h"
#include "engsim/src/store.h"
