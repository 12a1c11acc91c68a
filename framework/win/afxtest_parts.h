// What the parts of the test module on Win32 share: finding the controls,
// reading texts, settling and sending input, and reading pixels.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/afxtest.h"
#include "framework/win/window.h"

namespace afxtest {

// The driver (afxtest.cpp).
const afx::Window* Control(const CDialog& dialog, int id);  // a failure when there is none
HWND DialogHandle(const CDialog& dialog);
bool IsKind(const afx::Window* control, ControlKind kind);
std::string TextOf(HWND hwnd);
std::string Utf8(const std::wstring& text);
// The part of a list control that draws its items: a list box itself, or a
// drop-down list's list.
HWND ListPart(HWND control);

// Input (afxtest_input.cpp).
// Handles what is waiting until nothing more comes for a little while: the
// system's input reaches the queue on its own time.
void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(40));
void SendInputs(std::vector<INPUT> inputs);
std::vector<INPUT> KeyPress(UINT virtualKey, unsigned modifiers);
INPUT Mouse(DWORD flags, POINT at = {});
// Keys pressed while the program is busy: they reach the queue behind the
// next click, and wait there until the program is ready for them.
extern std::vector<INPUT> g_queuedKeys;

// Pixels (afxtest_pixels.cpp): a window's, read through its own device
// context or drawn by a message into one of memory.
using Pixels = std::vector<std::uint32_t>;
// Whether the window paints its client area when asked to.
bool DrawsItself(HWND hwnd);
Pixels ShownPixels(HWND list);  // what the list shows on screen
Pixels DrawnAfresh(HWND list);  // what it draws of what it holds now

}  // namespace afxtest
