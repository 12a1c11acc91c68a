// The Windows-API layer: library loading and the debug assertion.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "win32/win32.h"

namespace fs = std::filesystem;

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
