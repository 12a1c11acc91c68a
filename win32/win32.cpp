#include "win32/win32.h"

void AfxAssertFailed(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
}
