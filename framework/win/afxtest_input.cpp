// The test module on Win32: the system's own input (SendInput, and posted
// mouse messages where the system routes by focus rather than position).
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

// Handles what is waiting until nothing more comes for a little while: the
// system's input reaches the queue on its own time.
void Settle(std::chrono::milliseconds quiet)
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

INPUT Mouse(DWORD flags, POINT at)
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

void Driver::Choose(int id, const std::string& item)
{
    const int row = RowOf(id, item);
    if (row < 0) return;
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

void ProcessEvents()
{
    if (!g_queuedKeys.empty()) {
        SendInputs(std::exchange(g_queuedKeys, {}));
    }
    Settle();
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

}  // namespace afxtest
