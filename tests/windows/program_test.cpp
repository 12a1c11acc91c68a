// retune.exe itself on a demo project, driven by keyboard only as a person at
// the workstation would: the system's own input into the running program,
// and what the engineering system recorded of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engsim/tool/generate.h"
#include "engsim/tool/project_text.h"
#include "resources/resource.h"
#include "tests/environment.h"
#include "tests/process.h"

namespace fs = std::filesystem;

namespace {

// How long a step may take before the program counts as stuck. Under 32-bit
// Wine in emulation on a loaded machine, retune.exe took more than 30 s to
// show its window: this tells a hang, not a slow machine.
constexpr std::chrono::seconds kPatience(180);

// Checks the condition as the program works, until it holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds patience = kPatience)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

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
        m_program.reset();
        SetVariable("ENGSIM_PROJECTS", "");
        SetVariable("ENGSIM_TRACE", "");
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Starts retune.exe and waits for its window, titled "Retune".
    void Start()
    {
        m_program = std::make_unique<Process>("\"" + (ProgramFolder() / "retune.exe").string() + "\"");
        ASSERT_TRUE(m_program->Started()) << "retune.exe " << m_program->NotStartedText();
        const auto found = [&] {
            for (HWND window = FindWindowA(nullptr, "Retune"); window && !m_window;
                 window = FindWindowExA(nullptr, window, nullptr, "Retune")) {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == m_program->Id() && IsWindowVisible(window)) m_window = window;
            }
            return m_window != nullptr;
        };
        ASSERT_TRUE(WaitFor(found)) << "retune.exe showed no window titled \"Retune\"";
        SetForegroundWindow(m_window);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == m_window && Focused() != 0; }))
            << "the window did not become the active one with a focused control";
    }

    // The control of the program's window with the keyboard focus, 0 if none.
    int Focused() const
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(m_window, nullptr), &info) || !info.hwndFocus) return 0;
        HWND control = info.hwndFocus;
        while (control && GetParent(control) != m_window) control = GetParent(control);
        return control ? static_cast<int>(static_cast<short>(GetDlgCtrlID(control))) : 0;
    }

    void Press(WORD key, bool shift = false, bool alt = false)
    {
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
    }

    // Tab (Shift+Tab backwards) the given number of times, each once the
    // focus has moved on from the last; the focus is then on the control.
    void Tab(int times, int expected, bool backwards = false)
    {
        for (int i = 0; i < times; ++i) {
            const int before = Focused();
            Press(VK_TAB, backwards);
            ASSERT_TRUE(WaitFor([&] { return Focused() != before; })) << "Tab left the focus on " << before;
        }
        EXPECT_EQ(Focused(), expected);
    }

    // Down in the focused list: its choice moves to the next item.
    void Down(int id, UINT getCurrent)
    {
        const LRESULT before = Ask(id, getCurrent);
        Press(VK_DOWN);
        EXPECT_TRUE(WaitFor([&] { return Ask(id, getCurrent) != before; })) << "Down left the choice of " << id;
    }

    LRESULT Ask(int id, UINT message) { return SendMessageA(GetDlgItem(m_window, id), message, 0, 0); }

    bool Ends() { return m_program->Ends(static_cast<DWORD>(std::chrono::milliseconds(kPatience).count())); }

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
        Tab(2, IDC_PICTURE);  // from the object list past the disabled button to the picture list
        Down(IDC_PICTURE, CB_GETCURSEL);
        EXPECT_TRUE(WaitFor([&] { return Ask(IDC_OBJECTS, LB_GETCOUNT) > 0; }));
        Tab(2, IDC_OBJECTS, true);  // back to the object list
        Down(IDC_OBJECTS, LB_GETCURSEL);
        EXPECT_TRUE(WaitFor([&] { return Ask(IDC_PROPERTIES, LB_GETCOUNT) > 0; }));
        Tab(1, IDC_PROPERTIES);
        Down(IDC_PROPERTIES, LB_GETCURSEL);
    }

    fs::path m_folder;
    fs::path m_trace;
    std::unique_ptr<Process> m_program;
    HWND m_window = nullptr;
};

TEST_F(ProgramTest, AProjectWideChangeByKeyboardThenEscKeepsTheConnection)
{
    Start();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_window, IDC_CHANGE)));
    ChooseAProperty();
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(m_window, IDC_CHANGE)) != FALSE; }));

    Tab(4, IDC_SCOPE);  // Change, Picture, From, In
    Down(IDC_SCOPE, CB_GETCURSEL);
    Down(IDC_SCOPE, CB_GETCURSEL);
    EXPECT_EQ(Ask(IDC_SCOPE, CB_GETCURSEL), 2);  // "PROJECT"
    Tab(3, IDC_PROPERTY_FILTER);                 // To, Name, For
    Down(IDC_PROPERTY_FILTER, CB_GETCURSEL);
    EXPECT_EQ(Ask(IDC_PROPERTY_FILTER, CB_GETCURSEL), 1);  // "All Properties"
    Tab(3, IDC_CHANGE);                                    // Objects, Properties, Change
    Press(VK_RETURN);

    EXPECT_TRUE(WaitFor([&] { return static_cast<int>(Calls("PDLCSClose").size()) >= Pictures(); }));
    EXPECT_EQ(static_cast<int>(Calls("PDLCSSave").size()), Pictures());
    EXPECT_EQ(static_cast<int>(Calls("PDLCSClose").size()), Pictures());
    const std::vector<std::string> written = Calls("PDLCSSetLink");
    EXPECT_FALSE(written.empty());
    for (const std::string& call : written) EXPECT_NE(call.find("UpdateCycle=4"), std::string::npos) << call;  // "2 s"

    Press(VK_ESCAPE);
    EXPECT_TRUE(Ends());
    EXPECT_TRUE(Calls("DMDisConnectA").empty());

    // The changed demo, for the comparison with the other Windows build (same_change).
    std::string error;
    const std::string dump = engsim::DumpProject((m_folder / "demo" / "Demo.mcp").string(), "", &error);
    EXPECT_TRUE(error.empty()) << error;
    std::ofstream(ProgramFolder().parent_path() / "project-change.txt", std::ios::binary) << dump;
}

TEST_F(ProgramTest, TheCloseCommandGivesTheConnectionBack)
{
    Start();
    Press(VK_F4, false, true);  // Alt+F4: the close box's command
    EXPECT_TRUE(Ends());
    EXPECT_EQ(Calls("DMDisConnectA").size(), 1u);
}

// Alt+F4 is the close command whichever control has the focus. Under Wine a
// drop-down list with the focus keeps it to itself, past the dialog's own key
// handling (Windows' own list passes it on): the dialog takes it first.
TEST_F(ProgramTest, AltF4ClosesFromADropDownList)
{
    Start();
    Tab(2, IDC_PICTURE);  // from the object list past the disabled button to the picture list
    ASSERT_EQ(Focused(), IDC_PICTURE);
    Press(VK_F4, false, true);
    EXPECT_TRUE(Ends());
    EXPECT_EQ(Calls("DMDisConnectA").size(), 1u);
}

}  // namespace
