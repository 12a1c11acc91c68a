// Must not compile: the change rules and their walk lie below retune-batch
// and never reach up into it.
#include "rules/picture_walk.h"
#include "batch/session.h"
