// On Windows the layer is the system itself; only the library search order
// is set here, before main runs.
#include "win32/win32.h"

#include <string>

namespace {

// The program's own folder as the DLL directory takes the current directory
// out of the search, on Windows and under Wine alike (Wine keeps it for the
// empty directory ""), and leaves the system folders and PATH in it.
BOOL SearchProgramFolderNotCurrentDirectory()
{
    std::string path(32768, '\0');
    const DWORD size = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(size);
    const std::string::size_type slash = path.find_last_of("\\/");
    if (size == 0 || slash == std::string::npos) return SetDllDirectoryA("");
    return SetDllDirectoryA(path.substr(0, slash).c_str());
}

}  // namespace

// Kept in every program by the linker (see CMakeLists.txt), so that the
// search order is safe before any code of the program loads a library.
extern "C" const BOOL win32_dll_search_safe = SearchProgramFolderNotCurrentDirectory();
