// The test module on Win32: the system's own input (SendInput, and posted
// mouse messages where the system routes by focus rather than position),
// texts read back as 8-bit bytes with the system's own messages.
#include "framework/afxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <thread>
#include <utility>

#include "framework/win/platform.h"
#include "framework/win/window.h"

#include <commctrl.h>  // after <windows.h>
#include <oleacc.h>

namespace {

const afx::Window* Control(const CDialog& dialog, int id)
{
    const afx::DialogWindow* window = afx::DialogOf(dialog);
    const afx::Window* control = window ? window->FindControl(id) : nullptr;
    if (!control) ADD_FAILURE() << "the dialog has no control " << id;
    return control;
}

HWND DialogHandle(const CDialog& dialog)
{
    const afx::DialogWindow* window = afx::DialogOf(dialog);
    return window ? window->Handle() : nullptr;
}

bool IsKind(const afx::Window* control, ControlKind kind)
{
    return control && control->Is(kind);
}

std::string TextOf(HWND hwnd)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// A control's text as it is drawn in the control's client area: a static
// text with a path ellipsis is shortened in the middle.
std::wstring DrawnText(HWND hwnd, SIZE* extent)
{
    std::wstring text;
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    if ((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) {
        text = afx::ShownPath(hwnd);
    } else {
        text.resize(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    }
    // Measured off screen, with the control's font.
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), extent);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    return text;
}

// The part of a list control that draws its items: a list box itself, or a
// drop-down list's list.
HWND ListPart(HWND control)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(control, &info) && info.hwndList) return info.hwndList;
    return control;
}

// Whether the window paints its client area when asked to: onto a bitmap of
// a colour no control uses, which stays untouched when it paints nothing.
bool DrawsItself(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return true;  // nothing to see either way
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool drew = true;
    if (bitmap && bits) {
        const HGDIOBJ old = SelectObject(dc, bitmap);
        constexpr std::uint32_t kUntouched = 0x00123456;
        auto* pixels = static_cast<std::uint32_t*>(bits);
        const auto count = static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom);
        std::fill(pixels, pixels + count, kUntouched);
        SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        GdiFlush();
        drew = std::any_of(pixels, pixels + count, [](std::uint32_t pixel) { return pixel != kUntouched; });
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    return drew;
}

// Handles what is waiting until nothing more comes for a little while: the
// system's input reaches the queue on its own time.
void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(40))
{
    auto lastMessage = std::chrono::steady_clock::now();
    const auto giveUp = lastMessage + std::chrono::seconds(5);
    MSG msg;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            afx::DispatchOne(msg);
            lastMessage = now;
            if (now < giveUp) continue;
        }
        if (now - lastMessage >= quiet || now >= giveUp) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SendInputs(std::vector<INPUT> inputs)
{
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size())
        ADD_FAILURE() << "the system took " << sent << " of " << inputs.size() << " input events";
}

INPUT Key(UINT virtualKey, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Enter on the numeric keypad is Enter as an extended key.
INPUT KeypadKey(UINT virtualKey, bool up)
{
    INPUT input = Key(virtualKey, up);
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

std::vector<INPUT> KeyPress(UINT virtualKey, unsigned modifiers)
{
    const std::pair<unsigned, UINT> held[] = {
        {afxtest::kShift, VK_SHIFT}, {afxtest::kControl, VK_CONTROL}, {afxtest::kAlt, VK_MENU}};
    std::vector<INPUT> inputs;
    for (const auto& [flag, key] : held) {
        if (modifiers & flag) inputs.push_back(Key(key, false));
    }
    const auto press = modifiers & afxtest::kKeypad ? &KeypadKey : &Key;
    inputs.push_back(press(virtualKey, false));
    inputs.push_back(press(virtualKey, true));
    for (const auto& [flag, key] : held) {
        if (modifiers & flag) inputs.push_back(Key(key, true));
    }
    return inputs;
}

INPUT Mouse(DWORD flags, POINT at = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        const int width = std::max(1, GetSystemMetrics(SM_CXSCREEN) - 1);
        const int height = std::max(1, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dx = MulDiv(at.x, 65535, width);
        input.mi.dy = MulDiv(at.y, 65535, height);
    }
    return input;
}

// Keys pressed while the program is busy: they reach the queue behind the
// next click, and wait there until the program is ready for them.
std::vector<INPUT> g_queuedKeys;

// Pumps until the button's release has been handled, leaving what follows.
void SettleUntilReleased()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    MSG msg;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        afx::DispatchOne(msg);
        if (msg.message == WM_LBUTTONUP) return;
    }
}

// A left click at a point of the screen, the pointer moved there first. A
// second click on the same spot comes after the double-click time, as a
// person's would.
void ClickAt(POINT at)
{
    static POINT lastAt{-1, -1};
    static auto lastTime = std::chrono::steady_clock::time_point();
    const auto doubleClick = std::chrono::milliseconds(GetDoubleClickTime() + 20);
    const auto since = std::chrono::steady_clock::now() - lastTime;
    if (std::abs(at.x - lastAt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
        std::abs(at.y - lastAt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) && since < doubleClick)
        std::this_thread::sleep_for(doubleClick - since);
    SendInputs({Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at)});
    Settle(std::chrono::milliseconds(10));
    std::vector<INPUT> inputs = {Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)};
    const bool keysWaiting = !g_queuedKeys.empty();
    inputs.insert(inputs.end(), g_queuedKeys.begin(), g_queuedKeys.end());
    g_queuedKeys.clear();
    SendInputs(inputs);
    lastAt = at;
    lastTime = std::chrono::steady_clock::now();
    if (keysWaiting)
        SettleUntilReleased();
    else
        Settle();
}

POINT Centre(HWND hwnd)
{
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Brings row into view in a list box and gives its centre on the screen.
POINT RowCentre(HWND list, int row)
{
    RECT client{};
    GetClientRect(list, &client);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (item.top < client.top || item.bottom > client.bottom) {
        SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &centre);
    return centre;
}

// How far a progress bar shows itself filled, counted from its lower bound.
int ShownPosition(HWND bar)
{
    PBRANGE range{};
    SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) - range.iLow;
}

// Each position a watched progress bar is set to that it shows as a change.
LRESULT CALLBACK WatchProgress(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* positions = reinterpret_cast<std::shared_ptr<std::vector<int>>*>(data);
    const bool moves = message == PBM_SETPOS || message == PBM_STEPIT || message == PBM_DELTAPOS;
    const int before = moves ? ShownPosition(hwnd) : 0;
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (const int after = moves ? ShownPosition(hwnd) : before; after != before) (*positions)->push_back(after);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, &WatchProgress, 0);
        delete positions;
    }
    return result;
}

// The pixels of a part of a window's client area, read through the window's
// own device context or drawn by a message into one of memory.
using Pixels = std::vector<std::uint32_t>;  // as the driver's

Pixels ReadPixels(HDC source, POINT at, SIZE size)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Pixels pixels;
    if (bitmap) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.cx, size.cy, source, at.x, at.y, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const std::uint32_t*>(bits);
        pixels.assign(first, first + static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return pixels;
}

// What the list shows on screen: read from its dialog's surface, which also
// holds it while the list itself draws nothing.
Pixels ShownPixels(HWND list)
{
    RECT client{};
    GetClientRect(list, &client);
    POINT at{0, 0};
    HWND dialog = GetParent(list);
    MapWindowPoints(list, dialog, &at, 1);
    HDC dc = GetDC(dialog);
    Pixels pixels = ReadPixels(dc, at, {client.right, client.bottom});
    ReleaseDC(dialog, dc);
    return pixels;
}

// What the list draws of what it holds now.
Pixels DrawnAfresh(HWND list)
{
    RECT client{};
    GetClientRect(list, &client);
    HDC screen = GetDC(list);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    Pixels pixels = ReadPixels(memory, {0, 0}, {client.right, client.bottom});
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(list, screen);
    return pixels;
}

}  // namespace

void AfxInitForTests(int&, char**)
{
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

namespace afxtest {

Driver::Driver(const CDialog& dialog) : m_dialog(dialog)
{
    HWND hwnd = DialogHandle(dialog);
    if (!hwnd) {
        ADD_FAILURE() << "the dialog has no window";
        return;
    }
    SetForegroundWindow(hwnd);
    Settle();
    if (GetForegroundWindow() != hwnd) ADD_FAILURE() << "the dialog did not become the active window";
}

bool Driver::IsOpen() const
{
    HWND hwnd = DialogHandle(m_dialog);
    return hwnd && IsWindowVisible(hwnd);
}

std::string Driver::ShownText(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    SIZE extent{};
    return control ? Utf8(DrawnText(control->Handle(), &extent)) : std::string();
}

bool Driver::ShownTextFits(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return false;
    SIZE extent{};
    DrawnText(control->Handle(), &extent);
    RECT client{};
    GetClientRect(control->Handle(), &client);
    return extent.cx <= client.right - client.left;
}

std::string Driver::ToolTip(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    const auto tip = control ? static_cast<HWND>(GetPropA(control->Handle(), afx::kToolTipProperty)) : nullptr;
    if (!tip) return {};
    // Wide: the 8-bit message gives no more than 80 bytes.
    std::wstring text(32768, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetParent(control->Handle());
    tool.uId = reinterpret_cast<UINT_PTR>(control->Handle());
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    text.resize(std::wcslen(text.c_str()));
    return Utf8(text);
}

// The system's dialog class is what screen readers announce as a dialog.
bool Driver::IsAnnouncedAsDialog() const
{
    HWND hwnd = DialogHandle(m_dialog);
    char name[16] = {};
    if (hwnd) GetClassNameA(hwnd, name, sizeof name);
    return std::strcmp(name, "#32770") == 0;
}

CRect Driver::FrameBounds() const
{
    RECT rect{};
    if (HWND hwnd = DialogHandle(m_dialog)) GetWindowRect(hwnd, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// As the task bar decides: a window of its own, or one that asks for an entry.
bool Driver::HasTaskbarEntry() const
{
    HWND hwnd = DialogHandle(m_dialog);
    if (!hwnd) return false;
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
    if (exStyle & WS_EX_APPWINDOW) return true;
    return !GetWindow(hwnd, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW);
}

bool Driver::HasIcon() const
{
    HWND hwnd = DialogHandle(m_dialog);
    return hwnd && (SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0) || SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0));
}

// Measured as the system measures dialog units.
ShownFont Driver::Font() const
{
    HWND hwnd = DialogHandle(m_dialog);
    if (!hwnd) return {};
    const auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    if (!font || !GetObjectW(font, sizeof logFont, &logFont)) return {};
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32A(dc, letters, 52, &extent);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    const int height = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight;
    return {Utf8(logFont.lfFaceName), MulDiv(height, 72, pixelsPerInch), (extent.cx + 26) / 52,
            static_cast<int>(metrics.tmHeight)};
}

std::uint32_t Driver::PixelColor(int x, int y) const
{
    HWND hwnd = DialogHandle(m_dialog);
    if (!hwnd) return 0;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Settle();
    HDC dc = GetDC(hwnd);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return (std::uint32_t{GetRValue(color)} << 16) | (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

bool Driver::OwnsMessageBox() const
{
    Settle();
    HWND box = afx::NewestMessageBox();
    return box && IsWindowVisible(box) && GetWindow(box, GW_OWNER) == DialogHandle(m_dialog);
}

std::string Driver::Caption() const
{
    HWND hwnd = DialogHandle(m_dialog);
    return hwnd ? TextOf(hwnd) : std::string();
}

DWORD Driver::WindowStyle() const
{
    HWND hwnd = DialogHandle(m_dialog);
    if (!hwnd) return 0;
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    return style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME);
}

bool Driver::Has(int id) const
{
    const afx::DialogWindow* window = afx::DialogOf(m_dialog);
    return window && window->FindControl(id);
}

CRect Driver::Bounds(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return {};
    RECT rect{};
    GetWindowRect(control->Handle(), &rect);
    MapWindowPoints(nullptr, DialogHandle(m_dialog), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

std::string Driver::Text(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control ? TextOf(control->Handle()) : std::string();
}

// Asked of the system's accessibility layer, as a screen reader asks it.
std::string Driver::AccessibleName(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    IAccessible* accessible = nullptr;
    if (!control || FAILED(AccessibleObjectFromWindow(control->Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                                      __uuidof(IAccessible), reinterpret_cast<void**>(&accessible))))
        return {};
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string text;
    if (accessible->get_accName(self, &name) == S_OK && name) text = Utf8(std::wstring(name, SysStringLen(name)));
    SysFreeString(name);
    accessible->Release();
    return text;
}

bool Driver::IsEnabled(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control && IsWindowEnabled(control->Handle());
}

bool Driver::IsVisible(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control && IsWindowVisible(control->Handle());
}

std::vector<std::string> Driver::Items(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    const bool combo = IsKind(control, ControlKind::DropDownList);
    if (!combo && !IsKind(control, ControlKind::ListBox)) {
        if (control) ADD_FAILURE() << "control " << id << " is not a list";
        return {};
    }
    HWND hwnd = control->Handle();
    const auto count = static_cast<int>(SendMessageA(hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessageA(hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string item(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        const auto copied = SendMessageA(hwnd, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                                         reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
        items.push_back(std::move(item));
    }
    return items;
}

// The system draws an item's bytes in its code page. A list draws only while
// its redrawing is not held: one that stays held once the program waits for
// input shows the user nothing of what it holds (or what it held before).
std::vector<std::string> Driver::ShownItems(int id) const
{
    Settle();
    const afx::Window* control = Control(m_dialog, id);
    if (control && (IsKind(control, ControlKind::ListBox) || IsKind(control, ControlKind::DropDownList)) &&
        !DrawsItself(ListPart(control->Handle()))) {
        ADD_FAILURE() << "control " << id << " draws nothing: its redrawing is held";
        return {};
    }
    std::vector<std::string> shown;
    for (const std::string& item : Items(id)) {
        std::wstring wide(item.size(), L'\0');
        wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, item.data(), static_cast<int>(item.size()),
                                                                 wide.data(), static_cast<int>(wide.size()))));
        shown.push_back(Utf8(wide));
    }
    return shown;
}

bool Driver::IsListOpen(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return IsKind(control, ControlKind::DropDownList) && SendMessageA(control->Handle(), CB_GETDROPPEDSTATE, 0, 0);
}

int Driver::CaretPosition(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::EditField)) return -1;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(control->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

int Driver::CurrentRow(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (IsKind(control, ControlKind::DropDownList))
        return static_cast<int>(SendMessageA(control->Handle(), CB_GETCURSEL, 0, 0));
    if (IsKind(control, ControlKind::ListBox))
        return static_cast<int>(SendMessageA(control->Handle(), LB_GETCURSEL, 0, 0));
    return -1;
}

double Driver::ProgressShown(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::ProgressBar)) return 0;
    PBRANGE range{};
    SendMessageA(control->Handle(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    const auto pos = static_cast<int>(SendMessageA(control->Handle(), PBM_GETPOS, 0, 0));
    if (range.iHigh <= range.iLow) return 0;
    return double(std::clamp(pos, range.iLow, range.iHigh) - range.iLow) / double(range.iHigh - range.iLow);
}

void Driver::RecordProgress(int id)
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::ProgressBar)) {
        ADD_FAILURE() << "control " << id << " is not a progress bar";
        return;
    }
    auto* positions = new std::shared_ptr<std::vector<int>>(m_progress);
    if (!SetWindowSubclass(control->Handle(), &WatchProgress, 0, reinterpret_cast<DWORD_PTR>(positions)))
        delete positions;
}

std::vector<int> Driver::RecordedProgress() const
{
    return *m_progress;
}

std::optional<Driver::ListPictures> Driver::PicturesOf(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::ListBox)) {
        if (control) ADD_FAILURE() << "control " << id << " is not a list box";
        return std::nullopt;
    }
    const HWND list = control->Handle();
    return ListPictures{[list] { return IsWindow(list) ? ShownPixels(list) : Pixels(); },
                        [list] { return IsWindow(list) ? DrawnAfresh(list) : Pixels(); }};
}

int Driver::FocusedId() const
{
    HWND dialog = DialogHandle(m_dialog);
    HWND focused = GetFocus();
    while (focused && GetParent(focused) != dialog) focused = GetParent(focused);
    return focused ? static_cast<int>(static_cast<short>(GetDlgCtrlID(focused))) : 0;
}

void Driver::Choose(int id, const std::string& item)
{
    const std::vector<std::string> items = Items(id);
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) {
        ADD_FAILURE() << "control " << id << " has no item \"" << item << '"';
        return;
    }
    const int row = static_cast<int>(found - items.begin());
    const afx::Window* control = Control(m_dialog, id);
    if (control->Is(ControlKind::ListBox)) {
        ClickAt(RowCentre(control->Handle(), row));
        return;
    }
    // A click opens the drop-down list; a click on the item chooses it.
    ClickAt(Centre(control->Handle()));
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(control->Handle(), &info) || !info.hwndList || !IsWindowVisible(info.hwndList)) {
        ADD_FAILURE() << "the list of control " << id << " did not open";
        return;
    }
    ClickAt(RowCentre(info.hwndList, row));
}

void Driver::Click(int id)
{
    if (const afx::Window* control = Control(m_dialog, id)) ClickAt(Centre(control->Handle()));
}

// Posted to the control under the pointer, as Windows 10 and later deliver
// it ("scroll inactive windows"); Wine would send it to the focus instead.
void Driver::Wheel(int id, int notches)
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return;
    const POINT at = Centre(control->Handle());
    SendInputs({Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at)});
    Settle(std::chrono::milliseconds(10));
    PostMessageA(control->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * notches), MAKELPARAM(at.x, at.y));
    Settle();
}

void Driver::Press(UINT virtualKey, unsigned modifiers)
{
    SendInputs(KeyPress(virtualKey, modifiers));
    Settle();
}

void Driver::QueueKey(UINT virtualKey)
{
    const std::vector<INPUT> press = KeyPress(virtualKey, kNoModifier);
    g_queuedKeys.insert(g_queuedKeys.end(), press.begin(), press.end());
}

void Driver::CloseWindow()
{
    // What the close box in the title bar sends.
    if (HWND hwnd = DialogHandle(m_dialog)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    Settle();
}

bool Driver::SaveImage(const std::string&) const
{
    return false;  // images are taken of the whole virtual screen on Windows
}

void ProcessEvents()
{
    if (!g_queuedKeys.empty()) {
        SendInputs(std::exchange(g_queuedKeys, {}));
    }
    Settle();
}

CRect WorkArea()
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return {area.left, area.top, area.right, area.bottom};
}

namespace {

struct PendingPress {
    CDialog* dialog = nullptr;
    UINT virtualKey = 0;
    std::chrono::steady_clock::time_point giveUp;
};
PendingPress g_pendingPress;

// Runs in the modal loop until the dialog is shown and active.
void CALLBACK PressWhenActive(HWND, UINT, UINT_PTR timer, DWORD)
{
    CDialog* dialog = g_pendingPress.dialog;
    HWND hwnd = dialog ? DialogHandle(*dialog) : nullptr;
    if (hwnd && IsWindowVisible(hwnd) && GetForegroundWindow() == hwnd) {
        KillTimer(nullptr, timer);
        g_pendingPress.dialog = nullptr;
        SendInputs(KeyPress(g_pendingPress.virtualKey, kNoModifier));
    } else if (!dialog || std::chrono::steady_clock::now() >= g_pendingPress.giveUp) {
        KillTimer(nullptr, timer);
        g_pendingPress.dialog = nullptr;
        if (dialog) dialog->EndDialog(-2);
    } else if (hwnd && IsWindowVisible(hwnd)) {
        SetForegroundWindow(hwnd);
    }
}

}  // namespace

void PressOnceShown(CDialog& dialog, UINT virtualKey)
{
    g_pendingPress = {&dialog, virtualKey, std::chrono::steady_clock::now() + std::chrono::seconds(5)};
    if (!SetTimer(nullptr, 0, 20, &PressWhenActive)) {
        ADD_FAILURE() << "no timer for the key press";
        g_pendingPress.dialog = nullptr;
    }
}

namespace {

BOOL CALLBACK FindBoxText(HWND child, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
    if (lstrcmpiA(name, "Static") != 0 || (style & SS_TYPEMASK) == SS_ICON) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// The static text of a system message box: its only one that is no icon.
HWND BoxTextControl(HWND box)
{
    HWND found = nullptr;
    if (box) EnumChildWindows(box, &FindBoxText, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND ShownBox()
{
    HWND box = afx::NewestMessageBox();
    return box && IsWindowVisible(box) ? box : nullptr;
}

}  // namespace

std::string MessageBoxText()
{
    Settle();
    HWND text = BoxTextControl(ShownBox());
    return text ? TextOf(text) : std::string();
}

std::vector<std::string> MessageBoxes()
{
    Settle();
    std::vector<std::string> texts;
    for (HWND box : afx::MessageBoxes()) {
        if (!IsWindowVisible(box)) continue;
        HWND text = BoxTextControl(box);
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
    RECT needed = {0, 0, client.right, 0};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(text, dc);
    RECT frame{};
    GetWindowRect(box, &frame);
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
    HWND text = viewer && IsWindowVisible(viewer) ? GetWindow(viewer, GW_CHILD) : nullptr;
    if (!text) return paragraphs;
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(text, wide.data(), static_cast<int>(wide.size()))));
    std::string all;
    for (const char c : Utf8(wide)) {
        if (c != '\r') all += c;
    }
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find("\n\n", start);
        if (end == std::string::npos) end = all.size();
        std::string paragraph = all.substr(start, end - start);
        while (!paragraph.empty() && paragraph.back() == '\n') paragraph.pop_back();
        while (!paragraph.empty() && paragraph.front() == '\n') paragraph.erase(0, 1);
        if (!paragraph.empty()) paragraphs.push_back(paragraph);
        start = end + 2;
    }
    return paragraphs;
}

namespace {

BOOL CALLBACK CountOpen(HWND hwnd, LPARAM count)
{
    if (IsWindowVisible(hwnd) || hwnd == afx::HelpViewer()) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

}  // namespace

int OpenTopLevelWindows()
{
    Settle();
    int open = 0;
    EnumThreadWindows(GetCurrentThreadId(), &CountOpen, reinterpret_cast<LPARAM>(&open));
    return open + static_cast<int>(afx::MessageBoxes().size());  // each on a thread of its own
}

}  // namespace afxtest
