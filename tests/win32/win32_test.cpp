// The Windows-API layer: library loading, what a library says of itself, code
// pages, the debug assertion and the edges of a console program (new files,
// file identity, locks, console text).
#ifndef _WIN32
#include <dlfcn.h>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/win32.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr const char* kPlugin = "afxtest_plugin.dll";

std::string ProgramFolder()
{
    char path[4096];
    EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
    return fs::path(path).parent_path().string();
}

// Back to the search order the program starts with.
void RestoreSearch()
{
#ifdef _WIN32
    SetDllDirectoryA(ProgramFolder().c_str());
#else
    SetDllDirectoryA("");
#endif
}

bool IsLoaded(const std::string& path)
{
#ifdef _WIN32
    return GetModuleHandleA(path.c_str()) != nullptr;
#else
    void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (probe) dlclose(probe);
    return probe != nullptr;
#endif
}

// A folder holding a copy of the plug-in, a text file and a folder, each
// named like a library; the test runs with it as the working directory.
class LibraryLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("win32_test_" + std::to_string(std::random_device()()));
        fs::create_directory(folder);
        fs::copy_file(fs::path(ProgramFolder()) / kPlugin, folder / "planted.dll");
        std::ofstream(folder / "text.dll") << "not a library\n";
        fs::create_directory(folder / "folder.dll");
        previousDirectory = fs::current_path();
        fs::current_path(folder);
    }

    void TearDown() override
    {
        fs::current_path(previousDirectory);
        RestoreSearch();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string Path(const char* name) const { return (folder / name).string(); }

    fs::path folder;
    fs::path previousDirectory;
};

}  // namespace

TEST_F(LibraryLoading, LooksInTheProgramsFolderThenTheChosenOne)
{
    enum Folder { Default, Chosen, Restored };
    struct Case {
        Folder folder;
        std::string name;
        bool loads;
    };
    std::vector<Case> cases = {
        {Default, kPlugin, true},        {Default, "planted.dll", false},       // in the working directory only
        {Default, "missing.dll", false}, {Default, Path("planted.dll"), true},  // a path is used as given
        {Chosen, "planted.dll", true},   {Chosen, "text.dll", false},
        {Chosen, "folder.dll", false},   {Restored, "planted.dll", false},
        {Restored, kPlugin, true},       {Chosen, kPlugin, true},  // the program's folder comes before the chosen one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in folder " + std::to_string(c.folder));
        if (c.folder == Chosen)
            SetDllDirectoryA(folder.string().c_str());
        else if (c.folder == Restored)
            RestoreSearch();
        const HMODULE module = LoadLibraryA(c.name.c_str());
        EXPECT_EQ(module != nullptr, c.loads);
        if (module) {
            const FARPROC answer = GetProcAddress(module, "AfxTestPluginAnswer");
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer(), 42);
            EXPECT_EQ(GetProcAddress(module, "NoSuchEntryPoint"), nullptr);
            EXPECT_TRUE(FreeLibrary(module));
        }
    }
}

#ifdef _WIN32
// The system's search goes on after the program's folder: the folders of
// PATH, where an engineering workstation keeps its libraries.
TEST_F(LibraryLoading, FindsLibrariesOnThePath)
{
    const fs::path onPath = folder / "onpath";
    fs::create_directory(onPath);
    fs::copy_file(folder / "planted.dll", onPath / "pathplugin.dll");
    char previous[32768];
    const DWORD size = GetEnvironmentVariableA("PATH", previous, sizeof previous);
    ASSERT_GT(size, 0u);
    ASSERT_LT(size, sizeof previous);
    SetEnvironmentVariableA("PATH", (onPath.string() + ";" + previous).c_str());
    const HMODULE module = LoadLibraryA("pathplugin.dll");
    SetEnvironmentVariableA("PATH", previous);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}
#endif

// A library of the other word size and a file that is no library fail alike,
// as a bad image; only the file's header tells the first apart. A folder is
// denied, a missing name not found.
TEST_F(LibraryLoading, TellsWhyALibraryCannotBeLoaded)
{
    SetDllDirectoryA(folder.string().c_str());
    struct Case {
        const char* name;
        DWORD error;
        BOOL otherWordSize;
    };
    const Case cases[] = {
        {"afxtest_plugin_other.dll", ERROR_BAD_EXE_FORMAT, TRUE},
        {"text.dll", ERROR_BAD_EXE_FORMAT, FALSE},
        {"folder.dll", ERROR_ACCESS_DENIED, FALSE},
        {"missing.dll", ERROR_MOD_NOT_FOUND, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(IsLibraryOfOtherWordSize(c.name), c.otherWordSize);
    }
    EXPECT_FALSE(IsLibraryOfOtherWordSize(kPlugin));
}

TEST_F(LibraryLoading, EachLoadNeedsItsOwnFree)
{
    const std::string path = Path("planted.dll");
    const HMODULE first = LoadLibraryA(path.c_str());
    const HMODULE second = LoadLibraryA(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(IsLoaded(path));
    // Asking does not load and counts no load, by path or by file name.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), first);
    EXPECT_EQ(GetModuleHandleA("planted.dll"), first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleA("planted.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("missing.dll"), nullptr);
#ifndef _WIN32
    EXPECT_FALSE(FreeLibrary(nullptr));  // Windows' own FreeLibrary does not promise this
#endif
}

// What a report of the libraries reads: where a loaded library came from, the
// search order, a file's word size and a module's version record.
TEST_F(LibraryLoading, TellsWhatALibrarySaysOfItself)
{
    const HMODULE module = LoadLibraryA(kPlugin);
    ASSERT_NE(module, nullptr);
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    EXPECT_EQ(fs::path(std::string(path, length)), fs::path(ProgramFolder()) / kPlugin);
    EXPECT_EQ(LibraryVersion(module), "");  // the plug-in carries no version record
    EXPECT_TRUE(FreeLibrary(module));
#ifdef _WIN32
    EXPECT_EQ(LibraryVersion(GetModuleHandleA("kernel32.dll")).rfind("file version ", 0), 0u);
#endif

    SetDllDirectoryA(folder.string().c_str());
    const std::vector<std::string> searched = LibrarySearchFolders();
    ASSERT_GE(searched.size(), 2u);
    EXPECT_EQ(fs::path(searched[0]), fs::path(ProgramFolder()));
    EXPECT_EQ(fs::path(searched[1]), folder);

    const int own = 8 * static_cast<int>(sizeof(void*));
    EXPECT_EQ(LibraryWordSize((fs::path(ProgramFolder()) / kPlugin).string().c_str()), own);
    EXPECT_EQ(LibraryWordSize((fs::path(ProgramFolder()) / "afxtest_plugin_other.dll").string().c_str()),
              own == 64 ? 32 : 64);
    EXPECT_EQ(LibraryWordSize(Path("text.dll").c_str()), 0);
    EXPECT_EQ(LibraryWordSize(Path("missing.dll").c_str()), 0);
}

// Whether a name has a form in a code page: where texts have code pages, each
// character must be kept; elsewhere names are bytes and always have one.
TEST(CodePages, ATextHasAFormWhereEachCharacterIsKept)
{
    struct Case {
        const char* text;
        UINT from;
        UINT to;
        BOOL kept;  // where texts have code pages
    };
    const Case cases[] = {
        {"Pump1", 1252, 437, TRUE},
        {"Ventil_\xE4", 1252, 437, TRUE},       // a-umlaut is in both
        {"Pumpe_\xC3\x9C", 1252, 437, FALSE},   // A-tilde is not in 437
        {"Pumpe_\xC3\x9C", 65001, 1252, TRUE},  // U-umlaut written in UTF-8
        {"Ventil_\xE4", 65001, 65001, FALSE},   // no UTF-8 at all
        {"\xE2\x82\xAC 5", 65001, 1252, TRUE},  // the euro sign
        {"\xE2\x82\xAC 5", 65001, 437, FALSE},
        {"Ventil_\xE4", 0, 437, TRUE},  // bytes without a code page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_EQ(HasFormInCodePage(c.text, c.from, c.to), TextCodePage() ? c.kept : TRUE);
    }
}

// Where the calling conventions differ, a call tells whether the function
// removed its own arguments (__stdcall) or left them (__cdecl); the caller's
// stack survives both, call after call, and the arguments arrive in order.
TEST(CallingConvention, ACheckedCallTellsWhetherTheFunctionKeptIt)
{
    if constexpr (!kAfxConventionsDiffer) {
        GTEST_SKIP() << "one calling convention on this machine";
    } else {
        const HMODULE module = LoadLibraryA(kPlugin);
        ASSERT_NE(module, nullptr);
        const struct {
            const char* name;
            BOOL kept;
        } cases[] = {{"AfxTestPluginSubtractStdcall", TRUE}, {"AfxTestPluginSubtractCdecl", FALSE}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const FARPROC function = GetProcAddress(module, c.name);
            ASSERT_NE(function, nullptr);
            volatile int guard = 0x5EA1ED;
            for (std::uint32_t i = 0; i < 1000; ++i) {
                const std::uint32_t arguments[] = {1000 + i, i};
                BOOL kept = !c.kept;
                ASSERT_EQ(AfxCallStdcallChecked(function, arguments, 2, &kept), 1000);
                ASSERT_EQ(kept, c.kept);
            }
            EXPECT_EQ(guard, 0x5EA1ED);
        }
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(SystemMetrics, IconsAreThirtyTwoPixels)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

#ifndef _WIN32
// The system reads LD_LIBRARY_PATH when a program starts: each case runs
// this test program again in a child with the variable set, and the child's
// part (below) reports whether the library loaded.
TEST_F(LibraryLoading, TakesLibrariesFromTheLibraryPathButNeverTheWorkingDirectory)
{
    const std::string onPath = Path("onpath");
    fs::create_directory(onPath);
    fs::copy_file(fs::path(ProgramFolder()) / kPlugin, fs::path(onPath) / "onpath.dll");
    fs::copy_file(fs::path(ProgramFolder()) / kPlugin, Path("planted_only.dll"));
    fs::create_directory(Path("empty"));
    struct Case {
        std::string libraryPath;
        const char* name;
        bool loads;
    };
    const Case cases[] = {
        {onPath, "onpath.dll", true},
        {Path("empty") + ":" + onPath, "onpath.dll", true},
        {"", "onpath.dll", false},                  // not on the path
        {onPath + ":", "planted_only.dll", false},  // the empty entry means the working directory
        {".:" + onPath, "planted_only.dll", false},
        {"onpath", "onpath.dll", false},  // a relative entry, found from the working directory
        {onPath + "::" + folder.string(), "planted_only.dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LD_LIBRARY_PATH=" + c.libraryPath + " " + c.name);
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            if (std::string(*variable).rfind("LD_LIBRARY_PATH=", 0) != 0) environment.push_back(*variable);
        environment.push_back("LD_LIBRARY_PATH=" + c.libraryPath);
        environment.push_back(std::string("AFX_CHILD_LOAD=") + c.name);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=LibraryPathChild.*";
        char* argv[] = {program.data(), filter.data(), nullptr};
        pid_t pid = 0;
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        ASSERT_EQ(spawned, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // The child's test passes when the library loaded.
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.loads);
    }
}

// The child's part: runs only when started by the test above, in its working directory.
TEST(LibraryPathChild, Loads)
{
    const char* name = std::getenv("AFX_CHILD_LOAD");
    if (!name) GTEST_SKIP() << "run by LibraryLoading";
    const HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "AfxTestPluginAnswer")(), 42);
    FreeLibrary(module);
}
#endif

TEST(Assertion, ReportsFileLineAndExpressionAndGoesOn)
{
    testing::internal::CaptureStderr();
    const int line = __LINE__ + 1;
    ASSERT(1 + 1 == 3);
#ifdef NDEBUG
    const std::string expected;  // nothing in a release build
    (void)line;
#else
    const std::string expected =
        std::string(__FILE__) + ":" + std::to_string(line) + ": assertion failed: 1 + 1 == 3\n";
#endif
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

// A file of the test's own in the temporary folder, removed at the end.
class TemporaryName {
public:
    explicit TemporaryName(const char* name)
        : m_path(fs::temp_directory_path() / (std::to_string(std::random_device{}()) + name))
    {}
    ~TemporaryName()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    std::string Name() const { return m_path.string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

TEST(ProcessEdges, AnAppendFileIsNewAndHoldsEveryByteAtOnce)
{
    const TemporaryName file("new.csv");
    const auto read = [&] {
        std::ifstream in(file.Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string why;
    std::string written;
    {
        AppendFile appended;
        ASSERT_TRUE(appended.Create(file.Name().c_str(), &why)) << why;
        // Lines that take the file past its first steps, each there for a
        // reader as soon as it is appended, with zeros after it.
        for (std::size_t line = 0; line < 3000; ++line) {
            const std::string text = "line " + std::to_string(line) + std::string(line % 97, 'x') + "\r\n";
            ASSERT_TRUE(appended.Append(text));
            written += text;
            if (line % 1000 == 999) {
                const std::string seen = read();
                EXPECT_EQ(seen.substr(0, written.size()), written);
                EXPECT_EQ(seen.find_first_not_of('\0', written.size()), std::string::npos);
            }
        }
        AppendFile again;
        EXPECT_FALSE(again.Create(file.Name().c_str(), &why));
        EXPECT_FALSE(why.empty());  // the system's text
        EXPECT_TRUE(appended.Sync());
        EXPECT_TRUE(appended.Close());
    }
    EXPECT_EQ(read(), written);  // cut to its length
}

#ifndef _WIN32
// A full disk, which a limit on the size of the process's files stands for,
// fails the append that would need more room, and the process goes on; the
// file keeps every byte appended before it.
TEST(ProcessEdges, AnAppendFileThatCannotGrowRefusesTheBytes)
{
    const TemporaryName file("full.csv");
    const std::string chunk(1000, 'x');
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{100 * 1024, 100 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);  // as a full disk: the call fails, nothing ends the process
        AppendFile appended;
        std::string why;
        if (!appended.Create(file.Name().c_str(), &why)) _exit(255);
        int chunks = 0;
        while (chunks < 200 && appended.Append(chunk)) ++chunks;
        _exit(appended.Close() ? chunks : 254);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // The first step of 64 KiB takes 65 chunks; the next, 128 KiB, is past the limit.
    EXPECT_EQ(WEXITSTATUS(status), 65);
    std::ifstream in(file.Path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(65 * chunk.size(), 'x'));
}
#endif

TEST(ProcessEdges, AFileIsKnownHoweverItsPathIsWritten)
{
    const TemporaryName file("same.mcp");
    const TemporaryName other("other.mcp");
    std::ofstream(file.Path()) << "a";
    std::ofstream(other.Path()) << "a";
    const std::string dotted = (file.Path().parent_path() / "." / file.Path().filename()).string();
    EXPECT_TRUE(IsSameFile(file.Name().c_str(), dotted.c_str()));
    EXPECT_FALSE(IsSameFile(file.Name().c_str(), other.Name().c_str()));
    // Unreachable names are compared as names.
    EXPECT_TRUE(IsSameFile("no/such/file.mcp", "no/such/file.mcp"));
    EXPECT_FALSE(IsSameFile("no/such/file.mcp", "no/such/other.mcp"));
}

TEST(ProcessEdges, ALockIsSharedByReadersAndKeptByAWriter)
{
    const TemporaryName file("locked.mcp");
    std::ofstream(file.Path()) << "a";
    BOOL taken = FALSE;
    void* writer = LockRunFile(file.Name().c_str(), TRUE, &taken);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(LockRunFile(file.Name().c_str(), FALSE, &taken), nullptr);
    EXPECT_TRUE(taken);
    UnlockRunFile(writer);
    void* reader = LockRunFile(file.Name().c_str(), FALSE, &taken);
    void* another = LockRunFile(file.Name().c_str(), FALSE, &taken);
    EXPECT_NE(reader, nullptr);
    EXPECT_NE(another, nullptr);
    EXPECT_EQ(LockRunFile(file.Name().c_str(), TRUE, &taken), nullptr);
    EXPECT_TRUE(taken);
    UnlockRunFile(reader);
    UnlockRunFile(another);
    // A file that is not there is no lock held by another.
    EXPECT_EQ(LockRunFile("no/such/file.mcp", TRUE, &taken), nullptr);
    EXPECT_FALSE(taken);
}

TEST(ProcessEdges, AFileGetsTheBytesAsTheyAre)
{
    const TemporaryName file("bytes.txt");
    FILE* out = std::fopen(file.Name().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(TextForStream(out, "K\xFChler.PDL"), "K\xFChler.PDL");
    std::fclose(out);
}

#ifdef _WIN32
// On a console, the names of the system's ANSI code page are shown in the
// console's own: "ü" of code page 1252 is byte 0x81 in code page 850.
TEST(ProcessEdges, AConsoleGetsTextInItsOwnCodePage)
{
    if (GetACP() != 1252) GTEST_SKIP() << "the system's code page is " << GetACP();
    const bool own = AllocConsole();
    const UINT was = GetConsoleOutputCP();
    if (!SetConsoleOutputCP(850)) {
        if (own) FreeConsole();
        GTEST_SKIP() << "this console takes no other code page (Wine without a console window)";
    }
    FILE* console = std::fopen("CONOUT$", "wb");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(TextForStream(console, "K\xFChler.PDL"), "K\x81hler.PDL");
    std::fclose(console);
    SetConsoleOutputCP(was);
    if (own) FreeConsole();
}
#endif
