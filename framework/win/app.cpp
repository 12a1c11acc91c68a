// The system for the program's run (afx::Platform), and message boxes.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/helpfile.h"
#include "framework/win/platform.h"
#include "framework/win/window.h"

#include <commctrl.h>  // after <windows.h>

namespace {

// Each box shown: the system's own message box, which sizes itself to its
// text. It holds its caller until it is closed, so each runs on a thread of
// its own, owned by the main window as any message box is.
struct ShownBox {
    HWND hwnd;
    HANDLE thread;
    HWND owner;
};
std::vector<ShownBox> g_messageBoxes;

struct BoxStart {
    HWND owner;
    std::string text;
    std::string caption;
    UINT kind;     // MB_ICONERROR, MB_ICONWARNING, MB_ICONINFORMATION or 0
    HANDLE shown;  // set once the box is up, or has ended
    HWND box = nullptr;
};

thread_local BoxStart* t_boxStart = nullptr;
thread_local HHOOK t_boxHook = nullptr;

LRESULT CALLBACK NoteBoxShown(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && t_boxStart && !t_boxStart->box) {
        t_boxStart->box = reinterpret_cast<HWND>(wParam);
        SetEvent(t_boxStart->shown);
    }
    return CallNextHookEx(t_boxHook, code, wParam, lParam);
}

DWORD WINAPI ShowBox(LPVOID parameter)
{
    const std::unique_ptr<std::shared_ptr<BoxStart>> owned(static_cast<std::shared_ptr<BoxStart>*>(parameter));
    BoxStart& start = **owned;
    t_boxStart = &start;
    t_boxHook = SetWindowsHookExA(WH_CBT, &NoteBoxShown, nullptr, GetCurrentThreadId());
    MessageBoxA(start.owner, start.text.c_str(), start.caption.c_str(), MB_OK | start.kind);
    if (t_boxHook) UnhookWindowsHookEx(t_boxHook);
    t_boxStart = nullptr;
    SetEvent(start.shown);
    return 0;
}

// Waits for the event while handling what other threads send this one: a
// box's thread asks the owner to be disabled and enabled again.
void WaitHandlingSent(HANDLE event, DWORD milliseconds)
{
    const ULONGLONG giveUp = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < giveUp; now = GetTickCount64()) {
        const DWORD waited =
            MsgWaitForMultipleObjects(1, &event, FALSE, static_cast<DWORD>(giveUp - now), QS_SENDMESSAGE);
        if (waited != WAIT_OBJECT_0 + 1) return;
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void ShowMessageBox(HWND owner, const std::string& text, UINT kind)
{
    auto start = std::make_shared<BoxStart>(
        BoxStart{owner, text, afx::ApplicationName(), kind, CreateEventA(nullptr, TRUE, FALSE, nullptr)});
    if (!start->shown) return;
    auto* parameter = new std::shared_ptr<BoxStart>(start);
    HANDLE thread = CreateThread(nullptr, 0, &ShowBox, parameter, 0, nullptr);
    if (!thread) {
        delete parameter;
    } else {
        WaitHandlingSent(start->shown, 10000);
        // Its thread goes on activating it after the hook has told of it.
        for (int wait = 0; wait < 100 && start->box && GetForegroundWindow() != start->box; ++wait)
            WaitHandlingSent(thread, 10);
        // The box tells without holding the owner, as it always has here:
        // the owner's window stays usable while the box is shown.
        if (owner && start->box) EnableWindow(owner, TRUE);
        g_messageBoxes.push_back({start->box, thread, owner});
    }
    CloseHandle(start->shown);
}

BOOL CALLBACK NoteVisible(HWND hwnd, LPARAM found)
{
    if (IsWindowVisible(hwnd)) *reinterpret_cast<bool*>(found) = true;
    return TRUE;
}

bool AnyWindowVisible()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), &NoteVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

namespace afx {

std::string ProgramPath()
{
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

HINSTANCE ProgramInstance()
{
    return GetModuleHandleA(nullptr);
}

std::string ApplicationName()
{
    const VersionInfo* version = AfxFindVersion();
    if (version && version->productName && *version->productName) return version->productName;
    return AfxGetApp() ? AfxGetApp()->m_appName : std::string();
}

Platform::Platform(const std::string&)
{
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

int Platform::RunWhileShown()
{
    MSG msg;
    while (AnyWindowVisible()) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) return got == 0 ? static_cast<int>(msg.wParam) : 1;
        DispatchOne(msg);
    }
    return 0;
}

bool PlatformRunning()
{
    return true;
}

bool IsShown(const CWnd& window)
{
    const Window* shown = window.GetSafeWindow();
    return shown && shown->Handle() && IsWindowVisible(shown->Handle());
}

void OpenMessageBox(const CWnd* owner, const std::string& text, UINT kind)
{
    ShowMessageBox(owner ? owner->GetSafeWindow()->Handle() : nullptr, text, kind);
}

void ClosePlatformWindows()
{
    if (HWND viewer = HelpViewer()) DestroyWindow(viewer);
    CloseMessageBoxes();
}

// The boxes still shown, oldest first; those closed are forgotten.
std::vector<HWND> MessageBoxes()
{
    std::erase_if(g_messageBoxes, [](const ShownBox& box) {
        if (WaitForSingleObject(box.thread, 0) == WAIT_TIMEOUT) return false;
        CloseHandle(box.thread);
        return true;
    });
    std::vector<HWND> boxes;
    for (const ShownBox& box : g_messageBoxes) {
        if (box.hwnd && IsWindow(box.hwnd)) boxes.push_back(box.hwnd);
    }
    return boxes;
}

HWND NewestMessageBox()
{
    const std::vector<HWND> boxes = MessageBoxes();
    return boxes.empty() ? nullptr : boxes.back();
}

// As OK would: each box's thread ends.
void CloseMessageBoxes(HWND owner)
{
    std::vector<ShownBox> closing;
    std::erase_if(g_messageBoxes, [&](const ShownBox& box) {
        if (owner && box.owner != owner) return false;
        closing.push_back(box);
        return true;
    });
    for (const ShownBox& box : closing) {
        if (box.hwnd && IsWindow(box.hwnd)) PostMessageA(box.hwnd, WM_COMMAND, IDOK, 0);
        WaitHandlingSent(box.thread, 10000);
        CloseHandle(box.thread);
    }
}

}  // namespace afx
