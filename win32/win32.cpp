#include "win32/win32.h"

#include <algorithm>

void AfxAssertFailed(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
}

std::size_t AppendFile::NextCapacity(std::size_t capacity, std::size_t length, std::size_t more)
{
    constexpr std::size_t kFirst = std::size_t{64} * 1024;
    constexpr std::size_t kLargestStep = std::size_t{64} * 1024 * 1024;
    const std::size_t grown = capacity + std::clamp(capacity, kFirst, kLargestStep);
    // Whole steps of kFirst, which is a whole number of pages everywhere.
    return std::max(grown, (length + more + kFirst - 1) / kFirst * kFirst);
}
