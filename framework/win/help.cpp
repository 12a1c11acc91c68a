// The help viewer: a window of the program's own that shows one topic of
// the help file as text (the old help engine is not on current systems).
#include <string>

#include "framework/helpfile.h"
#include "framework/win/platform.h"
#include "framework/win/window.h"

namespace {

constexpr int kTopicTextId = 100;
// Null while no viewer is open. ShowHelpTopic sets it and WM_DESTROY clears it, so one window
// serves topic after topic.
HWND g_viewer = nullptr;

INT_PTR CALLBACK ViewerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        // The viewer is modeless, so it is ended with DestroyWindow; EndDialog is for modal
        // dialogs. The title bar's close button arrives here too, as IDCANCEL.
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) DestroyWindow(hwnd);
        return TRUE;
    case WM_DESTROY:
        if (g_viewer == hwnd) g_viewer = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

// The length is passed, so no terminator is converted or counted. Empty text returns early because
// MultiByteToWideChar treats a length of zero as an error.
std::wstring FromUtf8(const std::string& text)
{
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// An edit control breaks lines at "\r\n" only.
std::string WithReturns(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // "a\nb" becomes "a\r\nb". The text is expected to hold bare "\n": a "\r" already there is
        // kept and gets a second one beside it.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

HWND MakeViewer()
{
    constexpr DialogItemTemplate kItems[] = {
        {ControlKind::EditField, kTopicTextId, nullptr, 0, 0, 300, 240,
         WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL},
    };
    // The style leaves out WS_VISIBLE, so the window stays hidden until ShowHelpTopic has filled
    // it.
    const DialogTemplate viewer = {
        "",
        0,
        0,
        300,
        240,
        "MS Shell Dlg",
        8,
        0,
        FALSE,
        0,
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_SETFONT,
        WS_EX_APPWINDOW,
        kItems,
    };
    // The template is read during the create call, so the bytes need to live only until it
    // returns.
    const std::vector<BYTE> bytes = afx::BuildDialogTemplate(viewer);
    return CreateDialogIndirectParamA(afx::ProgramInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                      &ViewerProcedure, 0);
}

}  // namespace

namespace afx {

void ShowHelpTopic(const HelpTopic& topic)
{
    if (!g_viewer) g_viewer = MakeViewer();
    if (!g_viewer) return;
    // The program's name goes through Widen and the topic's title through FromUtf8, as the two are
    // in different encodings.
    const std::wstring title = Widen(ApplicationName()) + L" Help - " + FromUtf8(topic.title);
    SetWindowTextW(g_viewer, title.c_str());
    const std::wstring text = FromUtf8(WithReturns(topic.title + "\n\n" + topic.text));
    SetDlgItemTextW(g_viewer, kTopicTextId, text.c_str());
    ShowWindow(g_viewer, SW_SHOW);
    SetForegroundWindow(g_viewer);
}

HWND HelpViewer()
{
    return g_viewer;
}

void CloseHelp()
{
    // DestroyWindow sends WM_DESTROY before it returns, and that clears g_viewer.
    if (g_viewer) DestroyWindow(g_viewer);
}

}  // namespace afx
