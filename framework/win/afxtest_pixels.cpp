// The test module on Win32: what is shown, read as pixels: the dialog's, a
// list's, a progress bar's.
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

// How far a progress bar shows itself filled, counted from its lower bound.
int ShownPosition(HWND bar)
{
    PBRANGE range{};
    SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    // For a range of 10 to 110 and a position of 35 this gives 25.
    return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) - range.iLow;
}

// Each position a watched progress bar is set to that it shows as a change.
LRESULT CALLBACK WatchProgress(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // The subclass owns this heap-held share of the list, so the list stays alive as long as the
    // bar may still append to it.
    auto* positions = reinterpret_cast<std::shared_ptr<std::vector<int>>*>(data);
    const bool moves = message == PBM_SETPOS || message == PBM_STEPIT || message == PBM_DELTAPOS;
    // ShownPosition sends its own messages through this procedure again; they are not among the
    // three above, so the nesting ends there. Comparing before with after leaves out a set that
    // changes nothing: setting 40 twice records 40 once.
    const int before = moves ? ShownPosition(hwnd) : 0;
    const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
    if (const int after = moves ? ShownPosition(hwnd) : before; after != before) (*positions)->push_back(after);
    // The last message a window gets, so the share is freed here, after the default handling and
    // once nothing can call back with it.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, &WatchProgress, 0);
        delete positions;
    }
    return result;
}

// Copies a rectangle of the source into a flat array, row by row from the top: pixel (x, y) is at
// y * size.cx + x. The array is empty when the bitmap can't be made.
Pixels ReadPixels(HDC source, POINT at, SIZE size)
{
    BITMAPINFO info{};
    // The negative height puts the top row first. At 32 bits a pixel, rows need no padding, so the
    // whole picture is one run of cx * cy values.
    info.bmiHeader = {sizeof info.bmiHeader, size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Pixels pixels;
    if (bitmap) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, size.cx, size.cy, source, at.x, at.y, SRCCOPY);
        // GDI may batch its drawing; the copy must be finished before the bits are read directly.
        GdiFlush();
        const auto* first = static_cast<const std::uint32_t*>(bits);
        // The bits belong to the bitmap, so they are copied out before it is deleted.
        pixels.assign(first, first + static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return pixels;
}

}  // namespace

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
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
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
    // Made to match the window's context, not the memory one, which starts out with a monochrome
    // bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    // This bitmap gives no pointer to its bits, so they are read through a second copy.
    Pixels pixels = ReadPixels(memory, {0, 0}, {client.right, client.bottom});
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(list, screen);
    return pixels;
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
    // Stays true when no bitmap can be made: the window then counts as drawing itself.
    bool drew = true;
    if (bitmap && bits) {
        const HGDIOBJ old = SelectObject(dc, bitmap);
        constexpr std::uint32_t kUntouched = 0x00123456;
        auto* pixels = static_cast<std::uint32_t*>(bits);
        const auto count = static_cast<std::size_t>(client.right) * static_cast<std::size_t>(client.bottom);
        std::fill(pixels, pixels + count, kUntouched);
        SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
        GdiFlush();
        // One changed pixel is enough, and an erased background counts too.
        drew = std::any_of(pixels, pixels + count, [](std::uint32_t pixel) { return pixel != kUntouched; });
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(hwnd, screen);
    return drew;
}

std::uint32_t Driver::PixelColor(int x, int y) const
{
    HWND hwnd = DialogHandle(m_dialog);
    // 0 is also black, so a caller can't tell a missing dialog by the result.
    if (!hwnd) return 0;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Settle();
    HDC dc = GetDC(hwnd);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    // A COLORREF keeps red in its lowest byte; the result is 0xRRGGBB, so RGB(255, 128, 0) gives
    // 0xFF8000.
    return (std::uint32_t{GetRValue(color)} << 16) | (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

double Driver::ProgressShown(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::ProgressBar)) return 0;
    PBRANGE range{};
    SendMessageA(control->Handle(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    const auto pos = static_cast<int>(SendMessageA(control->Handle(), PBM_GETPOS, 0, 0));
    // An empty range would divide by zero below.
    if (range.iHigh <= range.iLow) return 0;
    // For a range of 50 to 250, position 100 gives 50 / 200 = 0.25; clamping keeps the result
    // between 0 and 1.
    return double(std::clamp(pos, range.iLow, range.iHigh) - range.iLow) / double(range.iHigh - range.iLow);
}

void Driver::RecordProgress(int id)
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::ProgressBar)) {
        ADD_FAILURE() << "control " << id << " is not a progress bar";
        return;
    }
    // The callback's data is a single word, so it carries a pointer to a new share of the same
    // list that RecordedProgress reads.
    auto* positions = new std::shared_ptr<std::vector<int>>(m_progress);
    // Without the subclass no WM_NCDESTROY would reach WatchProgress to free the share.
    if (!SetWindowSubclass(control->Handle(), &WatchProgress, 0, reinterpret_cast<DWORD_PTR>(positions)))
        delete positions;
}

std::vector<int> Driver::RecordedProgress() const
{
    // A copy: positions recorded later don't appear in it.
    return *m_progress;
}

std::optional<Driver::ListPictures> Driver::PicturesOf(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!IsKind(control, ControlKind::ListBox)) {
        // Control already reports a missing control, so only a wrong kind is reported here.
        if (control) ADD_FAILURE() << "control " << id << " is not a list box";
        return std::nullopt;
    }
    const HWND list = control->Handle();
    // Nothing is read yet: each picture is taken when its function is called. They hold only the
    // window handle, and give no pixels once the list is gone.
    return ListPictures{[list] { return IsWindow(list) ? ShownPixels(list) : Pixels(); },
                        [list] { return IsWindow(list) ? DrawnAfresh(list) : Pixels(); }};
}

bool Driver::SaveImage(const std::string&) const
{
    return false;  // images are taken of the whole virtual screen on Windows
}

}  // namespace afxtest
