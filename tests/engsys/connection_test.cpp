// The session with the engineering system holds its two libraries only while
// it is connected: however connecting fails, and when it is disconnected or
// ends, neither library stays loaded.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engsys/connection.h"
#include "tests/environment.h"
#include "win32/win32.h"

namespace fs = std::filesystem;

namespace {

// What the folder the libraries are loaded from holds under each name.
enum class File { kLibrary, kMissing, kNotALibrary };

struct Case {
    const char* name;
    File dmClient;
    File pdlcsApi;
    const char* failRules;  // ENGSIM_FAIL
    ConnectStatus status;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const Case kCases[] = {
    {"connected", File::kLibrary, File::kLibrary, "", CONNECT_OK},
    {"dmclient_missing", File::kMissing, File::kLibrary, "", CONNECT_LOAD_DMCLIENT_FAILED},
    {"pdlcsapi_missing", File::kLibrary, File::kMissing, "", CONNECT_LOAD_PDLCSAPI_FAILED},
    {"pdlcsapi_not_a_library", File::kLibrary, File::kNotALibrary, "", CONNECT_LOAD_PDLCSAPI_FAILED},
    {"DMConnectA_fails", File::kLibrary, File::kLibrary, "DMConnectA", CONNECT_DMCONNECT_FAILED},
    {"enumeration_fails", File::kLibrary, File::kLibrary, "DMEnumOpenedProjectsA", CONNECT_ENUM_PROJECTS_FAILED},
    {"PDLCSGetOleAppPtr_fails", File::kLibrary, File::kLibrary, "PDLCSGetOleAppPtr", CONNECT_GET_OLE_APP_PTR_FAILED},
};

fs::path ProgramFolder()
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return fs::path(std::string(path, length)).parent_path();
}

// Whether the process holds a library of this file name, from any folder.
bool IsLoaded(const char* library)
{
    return GetModuleHandleA(library) != nullptr;
}

// A folder of its own per test, laid with the libraries its case names and
// chosen as the folder they are loaded from; the stand-in's trace in it.
class ConnectionTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("retune-engsys-test-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(m_folder));
        m_trace = m_folder / "trace.log";
        const Case& c = GetParam();
        const fs::path built = ProgramFolder().parent_path();
        Lay(built, kDmClientLibrary, c.dmClient);
        Lay(built, kPdlcsApiLibrary, c.pdlcsApi);
        SetDllDirectoryA(m_folder.string().c_str());
        SetVariable("ENGSIM_PROJECTS", (m_folder / "Plant.mcp").string());
        SetVariable("ENGSIM_TRACE", m_trace.string());
        if (*c.failRules)
            SetVariable("ENGSIM_FAIL", c.failRules);
        else
            ClearVariable("ENGSIM_FAIL");
    }

    void TearDown() override
    {
        ClearVariable("ENGSIM_FAIL");
        ClearVariable("ENGSIM_TRACE");
        ClearVariable("ENGSIM_PROJECTS");
        SetDllDirectoryA(ProgramFolder().string().c_str());
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    void Lay(const fs::path& built, const char* library, File file) const
    {
        if (file == File::kLibrary) fs::copy_file(built / library, m_folder / library);
        if (file == File::kNotALibrary) std::ofstream(m_folder / library) << "not a library\n";
    }

    // The entry points called since the trace was last cleared.
    std::vector<std::string> TakeCalls() const
    {
        std::vector<std::string> calls;
        std::ifstream trace(m_trace);
        for (std::string line; std::getline(trace, line);) calls.push_back(line.substr(0, line.find(" = ")));
        trace.close();
        std::error_code ignored;
        fs::remove(m_trace, ignored);
        return calls;
    }

    fs::path m_folder;
    fs::path m_trace;
};

TEST_P(ConnectionTest, HoldsTheLibrariesOnlyWhileConnected)
{
    const Case& c = GetParam();
    const bool connected = c.status == CONNECT_OK;
    // Only a connected session has anything to give back when it ends.
    const std::vector<std::string> givenBack =
        connected ? std::vector<std::string>{"PDLCSDelOleAppPtr(0)", "DMDisConnectA(err)"} : std::vector<std::string>{};
    {
        Connection connection;
        EXPECT_EQ(connection.Connect(), c.status);
        EXPECT_EQ(IsLoaded(kDmClientLibrary), connected);
        EXPECT_EQ(IsLoaded(kPdlcsApiLibrary), connected);

        TakeCalls();
        connection.Disconnect();
        EXPECT_EQ(TakeCalls(), givenBack);
        EXPECT_FALSE(IsLoaded(kDmClientLibrary));
        EXPECT_FALSE(IsLoaded(kPdlcsApiLibrary));

        // Disconnected, it connects again as it did the first time.
        EXPECT_EQ(connection.Connect(), c.status);
        EXPECT_EQ(IsLoaded(kDmClientLibrary), connected);
        TakeCalls();
    }
    EXPECT_EQ(TakeCalls(), givenBack);
    EXPECT_FALSE(IsLoaded(kDmClientLibrary));
    EXPECT_FALSE(IsLoaded(kPdlcsApiLibrary));
}

std::string CaseName(const testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Statuses, ConnectionTest, testing::ValuesIn(kCases), CaseName);

}  // namespace
