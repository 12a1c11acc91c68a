// The application object, the program's entry point and message boxes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/helpfile.h"
#include "framework/win/platform.h"
#include "framework/win/window.h"

#include <commctrl.h>  // after <windows.h>

namespace {

// Messages asked for before the main window was shown, and the boxes shown.
std::vector<std::string> g_pendingMessages;
std::vector<HWND> g_messageBoxes;

INT_PTR CALLBACK MessageBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(hwnd);
        return TRUE;
    case WM_DESTROY: std::erase(g_messageBoxes, hwnd); return FALSE;
    default: return FALSE;
    }
}

// A box of its own rather than the system's MessageBox, which would hold
// the caller until it is closed.
void OpenMessageBox(HWND owner, const std::string& text)
{
    const int lines =
        1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')) + static_cast<int>(text.size() / 48);
    const auto height = static_cast<short>(std::min(lines, 20) * 9);
    const DialogItemTemplate items[] = {
        {ControlKind::StaticText, afx::kMessageTextId, text.c_str(), 10, 10, 200, height, SS_LEFT | SS_NOPREFIX},
        {ControlKind::PushButton, IDOK, "OK", 85, static_cast<short>(height + 18), 50, 14,
         WS_TABSTOP | BS_DEFPUSHBUTTON},
    };
    const std::string caption = afx::ApplicationName();
    const DialogTemplate box = {
        caption.c_str(),
        0,
        0,
        220,
        static_cast<short>(height + 40),
        "MS Shell Dlg",
        8,
        0,
        FALSE,
        0,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
        0,
        items,
    };
    const std::vector<BYTE> bytes = afx::BuildDialogTemplate(box);
    HWND hwnd = CreateDialogIndirectParamA(afx::ProgramInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                           owner, &MessageBoxProcedure, 0);
    if (hwnd) g_messageBoxes.push_back(hwnd);
}

// The main window once it is shown; nullptr and true when the program has
// no main window at all.
bool MainWindowReady(HWND* owner)
{
    *owner = nullptr;
    const CWinApp* app = AfxGetApp();
    if (!app || !app->m_pMainWnd) return true;
    const afx::Window* window = app->m_pMainWnd->GetSafeWindow();
    if (!window || !window->Handle() || !IsWindowVisible(window->Handle())) return false;
    *owner = window->Handle();
    return true;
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

// ---------------------------------------------------------------------------

void AfxMessageBox(LPCSTR text)
{
    HWND owner = nullptr;
    if (MainWindowReady(&owner))
        OpenMessageBox(owner, text ? text : "");
    else
        g_pendingMessages.emplace_back(text ? text : "");
}

int AfxWinMain(int argc, char** argv)
{
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: no application object\n", argc > 0 && argv && argv[0] ? argv[0] : "program");
        return 1;
    }
    int exitCode = 0;
    // A program whose InitInstance leaves windows open runs until none is
    // shown; Retune's returns FALSE once its dialog has ended.
    if (app->InitInstance()) {
        MSG msg;
        while (AnyWindowVisible()) {
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got <= 0) {
                exitCode = got == 0 ? static_cast<int>(msg.wParam) : 1;
                break;
            }
            afx::DispatchOne(msg);
        }
    }
    afx::ClosePlatformWindows();
    return exitCode;
}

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

void WindowShown(const CWnd& window)
{
    const CWinApp* app = AfxGetApp();
    if (!app || app->m_pMainWnd != &window) return;
    for (const std::string& text : std::exchange(g_pendingMessages, {}))
        OpenMessageBox(window.GetSafeWindow()->Handle(), text);
}

void ClosePlatformWindows()
{
    if (HWND viewer = HelpViewer()) DestroyWindow(viewer);
    for (HWND box : std::vector<HWND>(g_messageBoxes)) DestroyWindow(box);
}

HWND NewestMessageBox()
{
    return g_messageBoxes.empty() ? nullptr : g_messageBoxes.back();
}

std::vector<HWND> MessageBoxes()
{
    return g_messageBoxes;
}

}  // namespace afx
