// The test module on Win32: message boxes, the help viewer, and the windows
// left open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <thread>
#include <utility>

#include "framework/win/afxtest_parts.h"
#include "framework/win/platform.h"

#include <commctrl.h>  // after <windows.h>
#include <oleacc.h>

namespace afxtest {

namespace {

// Returning TRUE goes on to the next child, and FALSE stops at the first match. Without a match
// the caller's handle stays null.
BOOL CALLBACK FindBoxText(HWND child, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    // The type is a number within the style, not a set of flags, so it is masked and compared
    // whole.
    if (lstrcmpiA(name, "Static") != 0 || (style & SS_TYPEMASK) == SS_ICON) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The static text of a system message box: its only one that is no icon.
HWND BoxTextControl(HWND box)
{
    HWND found = nullptr;
    // Without a parent, EnumChildWindows would go through the top-level windows, so a null box
    // must not reach it.
    if (box) EnumChildWindows(box, &FindBoxText, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The newest box, or null if it is still hidden; an older visible box is not looked for.
HWND ShownBox()
{
    HWND box = afx::NewestMessageBox();
    return box && IsWindowVisible(box) ? box : nullptr;
}

}  // namespace

// Empty both when no box is shown and when the box has no text; MessageBoxes tells the two apart.
std::string MessageBoxText()
{
    Settle();
    HWND text = BoxTextControl(ShownBox());
    return text ? TextOf(text) : std::string();
}

namespace {

BOOL CALLBACK FindBoxIcon(HWND child, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    // The reverse of the test in FindBoxText, and the icon must be visible too.
    if (lstrcmpiA(name, "Static") != 0 || (style & SS_TYPEMASK) != SS_ICON || !IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

}  // namespace

// The system's box shows the system's own icon of its kind.
UINT MessageBoxIcon()
{
    Settle();
    HWND box = ShownBox();
    HWND icon = nullptr;
    if (box) EnumChildWindows(box, &FindBoxIcon, reinterpret_cast<LPARAM>(&icon));
    const auto shown = icon ? reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)) : nullptr;
    if (!shown) return 0;
    const struct {
        LPCSTR icon;
        UINT kind;
    } kinds[] = {{IDI_ERROR, MB_ICONERROR}, {IDI_WARNING, MB_ICONWARNING}, {IDI_INFORMATION, MB_ICONINFORMATION}};
    // The system's icons are shared, so loading one again gives the same handle, and comparing
    // handles tells the kind. They must not be destroyed.
    for (const auto& kind : kinds)
        if (LoadIconA(nullptr, kind.icon) == shown) return kind.kind;
    // Any other icon gives 0, the same as no icon.
    return 0;
}

std::vector<std::string> MessageBoxes()
{
    Settle();
    std::vector<std::string> texts;
    for (HWND box : afx::MessageBoxes()) {
        if (!IsWindowVisible(box)) continue;
        HWND text = BoxTextControl(box);
        // A visible box without a text still adds an empty string, so the size of the result is
        // the number of visible boxes.
        texts.push_back(text ? TextOf(text) : std::string());
    }
    return texts;
}

// The whole text, wrapped as the box wraps it, within its text control,
// and the box within the screen.
bool MessageBoxShownWhole()
{
    Settle();
    HWND box = ShownBox();
    HWND text = BoxTextControl(box);
    if (!text) return false;
    RECT client{};
    GetClientRect(text, &client);
    const std::wstring wide = afx::Widen(TextOf(text));
    HDC dc = GetDC(text);
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(text, WM_GETFONT, 0, 0)));
    // DT_CALCRECT keeps this width for wrapping and extends the bottom; a single word that is too
    // wide extends the right side, so both are checked. Three lines of 16 pixels need 48 and do
    // not fit a control 32 high.
    RECT needed = {0, 0, client.right, 0};
    // Without DT_NOPREFIX an ampersand would be taken as a mnemonic mark and not measured.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(text, dc);
    RECT frame{};
    GetWindowRect(box, &frame);
    // Measured against the primary screen, whose top left corner is (0, 0).
    const bool onScreen = frame.left >= 0 && frame.top >= 0 && frame.right <= GetSystemMetrics(SM_CXSCREEN) &&
                          frame.bottom <= GetSystemMetrics(SM_CYSCREEN);
    return needed.bottom <= client.bottom && needed.right <= client.right && onScreen;
}

void CloseMessageBoxes()
{
    afx::CloseMessageBoxes();
    Settle();
}

bool HelpViewerShown()
{
    HWND viewer = afx::HelpViewer();
    return viewer && IsWindowVisible(viewer);
}

// The topic is read from the viewer's window title, and is empty while the viewer is hidden.
std::string HelpViewerTopic()
{
    HWND viewer = afx::HelpViewer();
    if (!viewer || !IsWindowVisible(viewer)) return {};
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(viewer)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(viewer, title.data(), static_cast<int>(title.size()))));
    return Utf8(title);
}

// The viewer shows the topic as plain text: its title, an empty line, and
// the paragraphs, each ended by an empty line.
std::vector<std::string> HelpViewerParagraphs()
{
    std::vector<std::string> paragraphs;
    HWND viewer = afx::HelpViewer();
    // GW_CHILD gives the first child window, from which the text is read.
    HWND text = viewer && IsWindowVisible(viewer) ? GetWindow(viewer, GW_CHILD) : nullptr;
    if (!text) return paragraphs;
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(text, wide.data(), static_cast<int>(wide.size()))));
    std::string all;
    for (const char c : Utf8(wide)) {
        // Without the carriage returns an empty line is always "\n\n", which the search below
        // relies on.
        if (c != '\r') all += c;
    }
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find("\n\n", start);
        // A last paragraph without an empty line after it runs to the end; start then passes the
        // size and the loop stops.
        if (end == std::string::npos) end = all.size();
        std::string paragraph = all.substr(start, end - start);
        while (!paragraph.empty() && paragraph.back() == '\n') paragraph.pop_back();
        while (!paragraph.empty() && paragraph.front() == '\n') paragraph.erase(0, 1);
        if (!paragraph.empty()) paragraphs.push_back(paragraph);
        // Skips the two line feeds. In "Title\n\nOne\n\n", start goes from 0 to 7 and then to 12,
        // the size, giving "Title" and "One". Further line feeds are stripped from the next
        // paragraph.
        start = end + 2;
    }
    return paragraphs;
}

namespace {

BOOL CALLBACK CountOpen(HWND hwnd, LPARAM count)
{
    // The help viewer counts even while hidden, other windows only when visible.
    if (IsWindowVisible(hwnd) || hwnd == afx::HelpViewer()) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

}  // namespace

int OpenTopLevelWindows()
{
    Settle();
    int open = 0;
    // Covers only this thread's windows, so the message boxes are added separately, hidden ones
    // included, without being counted twice.
    EnumThreadWindows(GetCurrentThreadId(), &CountOpen, reinterpret_cast<LPARAM>(&open));
    return open + static_cast<int>(afx::MessageBoxes().size());  // each on a thread of its own
}

}  // namespace afxtest
