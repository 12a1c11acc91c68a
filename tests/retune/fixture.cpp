/*
 * Gives each test its own folder, trace file and environment, and steers the engineering system
 * through the ENGSIM variables. A test calls MakeProject, then FailCalls if it wants faults, then
 * Start, which connects a fresh dialog to a driver; Calls and Dump read back what happened. SetUp
 * and TearDown reset the variables, the library folder and the global project path, which would
 * otherwise leak from one test into the next.
 */
#include "tests/retune/fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include <sqlite3.h>

#include "app/RetuneApp.h"
#include "engsim/tool/project_text.h"

namespace fs = std::filesystem;

std::string Q(const std::string& text)
{
    return engsim::Quoted(text);
}

std::vector<std::string> Diagnostics(const std::string& caught)
{
    std::vector<std::string> lines;
    std::istringstream in(caught);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Error in ", 0) == 0) lines.push_back(line);
    // Lines that merely contain "Error in " further on are left out, as the search is held to
    // position 0.
    return lines;
}

namespace {

// A new folder of the test's own under the temporary folder.
std::string MakeTempFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = fs::temp_directory_path() / ("retune-test-" + std::to_string(random()));
        std::error_code error;
        // An existing folder makes create_directory return false, so a number already taken leads
        // to another draw; after 100 failures the empty result stops SetUp.
        if (fs::create_directory(folder, error)) return folder.string();
    }
    return {};
}

}  // namespace

fs::path ProgramPath()
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return fs::path(std::string(path, length));
}

fs::path LibraryFolder()
{
    // Two steps up from the program: build/tests/program gives build.
    return ProgramPath().parent_path().parent_path();
}

void RetuneTest::SetUp()
{
    m_folder = MakeTempFolder();
    ASSERT_FALSE(m_folder.empty());
    m_traceFile = m_folder + "/trace.log";
    SetVariable("ENGSIM_TRACE", m_traceFile);
    SetVariable("ENGSIM_PROJECTS", kNoProjects);
    ClearVariable("ENGSIM_FAIL");
    // Journals are kept in the test's own folder, whichever system names it.
    m_stateFolder = m_folder + "/state";
    SetVariable("XDG_STATE_HOME", m_stateFolder);
    SetVariable("LOCALAPPDATA", m_stateFolder);
    SetDllDirectoryA(LibraryFolder().string().c_str());
    g_szProjectFile = "";
}

void RetuneTest::TearDown()
{
    if (m_dialog) {
        // Give the connection back so that the next test starts afresh, also
        // after Esc or Enter, which end the dialog without doing so: a library
        // left loaded would be found again by name.
        m_dialog->DisconnectProject();
        // The program's pointer is cleared and the driver destroyed before the dialog, because
        // both refer to it.
        theApp.m_pMainWnd = nullptr;
        m_ui.reset();
        m_dialog.reset();
    }
    // What the test opened went with the dialog or was closed by the test.
    EXPECT_EQ(afxtest::OpenTopLevelWindows(), 0);
    ClearVariable("ENGSIM_TRACE");
    ClearVariable("ENGSIM_FAIL");
    ClearVariable("ENGSIM_PROJECTS");
    SetDllDirectoryA(LibraryFolder().string().c_str());
    std::error_code ignored;
    // Taking an error code keeps a file that cannot be removed from throwing out of the teardown.
    fs::remove_all(m_folder, ignored);
}

std::string RetuneTest::MakeProject(const std::string& text, const std::string& name)
{
    const std::string folder = m_folder + "/" + name;
    std::string error;
    if (!engsim::LoadProjectText(text, folder, &error)) ADD_FAILURE() << "bad fixture: " << error;
    std::smatch match;
    // The first project line gives the file name: project "Plant.mcp" in folder Plant yields
    // Plant/Plant.mcp below the test's folder.
    const bool named = std::regex_search(text, match, std::regex("project \"([^\"]+)\""));
    EXPECT_TRUE(named) << "the fixture names no project file";
    m_projectFile = folder + "/" + (named ? match[1].str() : "");
    // Each call replaces the list of open projects, so a test that wants several sets the variable
    // itself afterwards.
    SetVariable("ENGSIM_PROJECTS", m_projectFile);
    return m_projectFile;
}

void RetuneTest::FailCalls(const std::string& rules)
{
    SetVariable("ENGSIM_FAIL", rules);
}

void RetuneTest::Start()
{
    if (m_dialog) m_dialog->DisconnectProject();  // what the last dialog of the test held
    m_ui.reset();
    m_dialog = std::make_unique<CRetuneDlg>();
    theApp.m_pMainWnd = m_dialog.get();
    ASSERT_TRUE(m_dialog->Create());
    m_ui = std::make_unique<afxtest::Driver>(*m_dialog);
}

std::vector<std::string> RetuneTest::Calls(const std::string& name) const
{
    std::ifstream trace(m_traceFile);
    const std::string project = Q(m_projectFile);
    std::vector<std::string> calls;
    for (std::string line; std::getline(trace, line);) {
        if (!name.empty() && line.rfind(name + "(", 0) != 0) continue;
        // The result is cut off behind the closing bracket: "DMDisConnectA(err) = 1" becomes
        // "DMDisConnectA(err)".
        line = line.substr(0, line.find(") = ") + 1);
        for (std::size_t at; !m_projectFile.empty() && (at = line.find(project)) != std::string::npos;)
            line.replace(at, project.size(), "P");
        calls.push_back(line);
    }
    return calls;
}

void RetuneTest::ClearTrace()
{
    std::ofstream(m_traceFile, std::ios::trunc);
}

HeldPicture::HeldPicture(const std::string& file)
{
    EXPECT_EQ(sqlite3_open(file.c_str(), &m_holder), SQLITE_OK) << file;
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so
    // another connection cannot start writing.
    EXPECT_EQ(sqlite3_exec(m_holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << file;
}

HeldPicture::~HeldPicture()
{
    sqlite3_exec(m_holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_holder);
}

std::string RetuneTest::Dump(const std::string& picture) const
{
    std::string error;
    const std::string text = engsim::DumpProject(m_projectFile, picture, &error);
    EXPECT_TRUE(error.empty()) << error;
    return text;
}
