// On Windows the layer is the system itself; only the library search order
// is set here, before main runs.
#include "win32/win32.h"

// Kept in every program by the linker (see CMakeLists.txt), so that the
// search order is safe before any code of the program loads a library.
extern "C" const BOOL win32_dll_search_safe = SetDllDirectoryA("");
