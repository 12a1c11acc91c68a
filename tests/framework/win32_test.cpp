// The Windows-API layer: library loading and the debug assertion.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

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

bool IsLoaded(const std::string& path)
{
    void* probe = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe)
        dlclose(probe);
    return probe != nullptr;
}

// A folder holding a copy of the plug-in, a text file and a folder, each
// named like a library; the test runs with it as the working directory.
class LibraryLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        fs::copy_file(fs::path(ProgramFolder()) / kPlugin, Path("planted.dll"));
        std::ofstream(Path("text.dll")) << "not a library\n";
        fs::create_directory(Path("folder.dll"));
        previousDirectory = fs::current_path();
        fs::current_path(folder.path().toStdString());
    }

    void TearDown() override
    {
        fs::current_path(previousDirectory);
        SetDllDirectoryA(nullptr);
    }

    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }

    QTemporaryDir folder;
    fs::path previousDirectory;
};

}  // namespace

TEST_F(LibraryLoading, LooksOnlyInTheProgramsFolderOrTheChosenOne)
{
    enum Folder { Default, Chosen, Restored };
    struct Case {
        Folder folder;
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {Default, kPlugin, true},
        {Default, "planted.dll", false},  // in the working directory only
        {Default, "missing.dll", false},
        {Default, Path("planted.dll"), true},  // a path is used as given
        {Chosen, "planted.dll", true},
        {Chosen, kPlugin, false},
        {Chosen, "text.dll", false},
        {Chosen, "folder.dll", false},
        {Restored, "planted.dll", false},
        {Restored, kPlugin, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in folder " + std::to_string(c.folder));
        SetDllDirectoryA(c.folder == Chosen ? folder.path().toUtf8().constData() : c.folder == Restored ? "" : nullptr);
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

TEST_F(LibraryLoading, EachLoadNeedsItsOwnFree)
{
    const std::string path = Path("planted.dll");
    const HMODULE first = LoadLibraryA(path.c_str());
    const HMODULE second = LoadLibraryA(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(IsLoaded(path));
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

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
        {"", "onpath.dll", false},                         // not on the path
        {onPath + ":", "planted_only.dll", false},         // the empty entry means the working directory
        {".:" + onPath, "planted_only.dll", false},
        {"onpath", "onpath.dll", false},                   // a relative entry, found from the working directory
        {onPath + "::" + folder.path().toStdString(), "planted_only.dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LD_LIBRARY_PATH=" + c.libraryPath + " " + c.name);
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            if (std::string(*variable).rfind("LD_LIBRARY_PATH=", 0) != 0)
                environment.push_back(*variable);
        environment.push_back("LD_LIBRARY_PATH=" + c.libraryPath);
        environment.push_back(std::string("AFX_CHILD_LOAD=") + c.name);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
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
    if (!name)
        GTEST_SKIP() << "run by LibraryLoading";
    const HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "AfxTestPluginAnswer")(), 42);
    FreeLibrary(module);
}

TEST(Assertion, ReportsFileLineAndExpressionAndGoesOn)
{
    testing::internal::CaptureStderr();
    const int line = __LINE__ + 1;
    ASSERT(1 + 1 == 3);
#ifdef NDEBUG
    const std::string expected;  // nothing in a release build
    (void)line;
#else
    const std::string expected = std::string(__FILE__) + ":" + std::to_string(line) + ": assertion failed: 1 + 1 == 3\n";
#endif
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}
