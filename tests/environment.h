// The environment of a test program, as the engineering system reads it: the
// C runtime's copy, which on Windows only _putenv_s keeps up to date.
#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
inline constexpr char kListSeparator = ';';  // ENGSIM_PROJECTS, as in PATH
#else
inline constexpr char kListSeparator = ':';
#endif

inline void SetVariable(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

inline void ClearVariable(const char* name)
{
#ifdef _WIN32
    _putenv_s(name, "");  // removes the variable
#else
    unsetenv(name);
#endif
}
