// retune.exe itself on a demo project, driven by keyboard only as a person at
// the workstation would: the system's own input into the running program,
// and what the engineering system recorded of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engsim/tool/generate.h"
#include "tests/environment.h"

namespace fs = std::filesystem;

namespace {

constexpr int IDC_OBJECTS = 1001;
constexpr int IDC_PROPERTIES = 1002;
constexpr int IDC_CHANGE = 1003;
constexpr int IDC_PICTURE = 1010;
constexpr int IDC_SCOPE = 1016;
constexpr int IDC_PROPERTY_FILTER = 1017;

fs::path ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return fs::path(std::string(path, length)).parent_path();
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("retune-exe-" + std::to_string(random()));
        fs::create_directories(m_folder);
        std::string error;
        ASSERT_TRUE(engsim::WriteDemoProject((m_folder / "demo").string(), &error)) << error;
        m_trace = m_folder / "trace.log";
        SetVariable("ENGSIM_PROJECTS", (m_folder / "demo" / "Demo.mcp").string());
        SetVariable("ENGSIM_TRACE", m_trace.string());
    }

    void TearDown() override
    {
        if (m_process.hProcess) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_process.hProcess, 1);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
        SetVariable("ENGSIM_PROJECTS", "");
        SetVariable("ENGSIM_TRACE", "");
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Starts retune.exe and waits for its window, titled "Retune".
    void Start()
    {
        std::string command = "\"";
        command += (ProgramFolder() / "retune.exe").string();
        command += '"';
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_process));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_window && std::chrono::steady_clock::now() < giveUp) {
            for (HWND found = FindWindowA(nullptr, "Retune"); found && !m_window;
                 found = FindWindowExA(nullptr, found, nullptr, "Retune")) {
                DWORD process = 0;
                GetWindowThreadProcessId(found, &process);
                if (process == m_process.dwProcessId && IsWindowVisible(found)) m_window = found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_NE(m_window, nullptr) << "retune.exe showed no window titled \"Retune\"";
        SetForegroundWindow(m_window);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    void Press(WORD key, int times = 1, bool shift = false, bool alt = false)
    {
        for (int i = 0; i < times; ++i) {
            std::vector<INPUT> inputs;
            const auto add = [&](WORD vk, bool up) {
                INPUT input{};
                input.type = INPUT_KEYBOARD;
                input.ki.wVk = vk;
                input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
                input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
                inputs.push_back(input);
            };
            if (shift) add(VK_SHIFT, false);
            if (alt) add(VK_MENU, false);
            add(key, false);
            add(key, true);
            if (alt) add(VK_MENU, true);
            if (shift) add(VK_SHIFT, true);
            SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }

    LRESULT Ask(int id, UINT message) { return SendMessageA(GetDlgItem(m_window, id), message, 0, 0); }

    bool Ends() { return WaitForSingleObject(m_process.hProcess, 20000) == WAIT_OBJECT_0; }

    std::vector<std::string> Calls(const std::string& name) const
    {
        std::vector<std::string> calls;
        std::ifstream trace(m_trace);
        for (std::string line; std::getline(trace, line);) {
            if (line.rfind(name + "(", 0) == 0) calls.push_back(line);
        }
        return calls;
    }

    int Pictures() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(m_folder / "demo" / "GraCS"))
            count += entry.is_regular_file() && entry.path().extension() == ".PDL";
        return count;
    }

    // Picture, object, property: the first of each, by keyboard.
    void ChooseAProperty()
    {
        Press(VK_TAB, 2);  // from the object list past the disabled button to the picture list
        Press(VK_DOWN);
        EXPECT_GT(Ask(IDC_OBJECTS, LB_GETCOUNT), 0);
        Press(VK_TAB, 2, true);  // back to the object list
        Press(VK_DOWN);
        EXPECT_GT(Ask(IDC_PROPERTIES, LB_GETCOUNT), 0);
        Press(VK_TAB);
        Press(VK_DOWN);
    }

    fs::path m_folder;
    fs::path m_trace;
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

TEST_F(ProgramTest, AProjectWideChangeByKeyboardThenEscKeepsTheConnection)
{
    Start();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_window, IDC_CHANGE)));
    ChooseAProperty();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_window, IDC_CHANGE)));

    Press(VK_TAB, 4);  // Change, Picture, From, In
    Press(VK_DOWN, 2);
    EXPECT_EQ(Ask(IDC_SCOPE, CB_GETCURSEL), 2);  // "PROJECT"
    Press(VK_TAB, 3);                            // To, Name, For
    Press(VK_DOWN);
    EXPECT_EQ(Ask(IDC_PROPERTY_FILTER, CB_GETCURSEL), 1);  // "All Properties"
    Press(VK_TAB, 3);                                      // Objects, Properties, Change
    Press(VK_RETURN);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<int>(Calls("PDLCSClose").size()) < Pictures() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(static_cast<int>(Calls("PDLCSSave").size()), Pictures());
    EXPECT_EQ(static_cast<int>(Calls("PDLCSClose").size()), Pictures());
    const std::vector<std::string> written = Calls("PDLCSSetLink");
    EXPECT_FALSE(written.empty());
    for (const std::string& call : written) EXPECT_NE(call.find("UpdateCycle=4"), std::string::npos) << call;  // "2 s"

    Press(VK_ESCAPE);
    EXPECT_TRUE(Ends());
    EXPECT_TRUE(Calls("DMDisConnectA").empty());
}

TEST_F(ProgramTest, TheCloseCommandGivesTheConnectionBack)
{
    Start();
    Press(VK_F4, 1, false, true);  // Alt+F4: the close box's command
    EXPECT_TRUE(Ends());
    EXPECT_EQ(Calls("DMDisConnectA").size(), 1u);
}

// Alt+F4 is the close command whichever control has the focus. Under Wine a
// drop-down list with the focus keeps it to itself, past the dialog's own key
// handling (Windows' own list passes it on): the dialog takes it first.
TEST_F(ProgramTest, AltF4ClosesFromADropDownList)
{
    Start();
    Press(VK_TAB, 2);  // from the object list past the disabled button to the picture list
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(m_window, nullptr), &info));
    ASSERT_EQ(GetDlgCtrlID(info.hwndFocus), IDC_PICTURE);
    Press(VK_F4, 1, false, true);
    EXPECT_TRUE(Ends());
    EXPECT_EQ(Calls("DMDisConnectA").size(), 1u);
}

}  // namespace
