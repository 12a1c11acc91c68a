// The test module on Win32: the driver, which reads back texts, lists and
// windows as 8-bit bytes with the system's own messages. Input, pixels, and
// message boxes and help are in afxtest_input.cpp, afxtest_pixels.cpp and
// afxtest_boxes.cpp.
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

// Registers the common control classes for the tests, and reads a dialog's state back from its
// live windows. The Driver's getters look the window or control up anew on each call, through
// DialogOf, DialogHandle or Control, and give an empty, zero or false answer when there is none.
// Texts come back as the bytes of the system's 8-bit calls, or as UTF-8 where the wide form is
// read. A getter sees the windows as they are at that moment; those that depend on messages still
// waiting, such as ShownItems, call Settle first.
void AfxInitForTests(int&, char**)
{
    // The progress bar is not one of the standard classes, so it needs its own flag.
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}
namespace afxtest {

// A missing control fails the test but does not end it, as ADD_FAILURE is not fatal. The caller
// goes on with null and has to check for it.
const afx::Window* Control(const CDialog& dialog, int id)
{
    const afx::DialogWindow* window = afx::DialogOf(dialog);
    const afx::Window* control = window ? window->FindControl(id) : nullptr;
    if (!control) ADD_FAILURE() << "the dialog has no control " << id;
    return control;
}

// Unlike Control, this records no failure, so it can serve to ask whether the dialog has a window
// at all.
HWND DialogHandle(const CDialog& dialog)
{
    const afx::DialogWindow* window = afx::DialogOf(dialog);
    return window ? window->Handle() : nullptr;
}

// Null is of no kind, so the result of Control can be passed straight in, and a true answer also
// means that the pointer may be used.
bool IsKind(const afx::Window* control, ControlKind kind)
{
    return control && control->Is(kind);
}

std::string TextOf(HWND hwnd)
{
    // The length leaves out the closing null that GetWindowTextA writes, hence one byte more. For
    // "OK" the buffer holds 3 bytes, 2 are copied, and the second resize cuts the text to 2. The
    // length may also be an overestimate, which the same resize corrects.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string Utf8(const std::wstring& text)
{
    // The conversion treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call has no buffer and only gives the number of bytes needed. The length is passed
    // explicitly, so no closing null is counted: a lone U+00E9 gives 2.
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
    // The ellipsis styles are values of one field, not separate flags: SS_WORDELLIPSIS contains
    // the bit of SS_PATHELLIPSIS, so the masked field is compared whole.
    if ((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) {
        text = afx::ShownPath(hwnd);
    } else {
        text.resize(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1);
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    }
    // Measured off screen, with the control's font.
    HDC screen = GetDC(hwnd);
    HDC dc = CreateCompatibleDC(screen);
    // A control drawn in the system font answers null. Selecting null changes nothing, and a new
    // memory DC already starts with the system font.
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), extent);
    // The font belongs to the control and must not stay selected in a DC that is deleted.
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
    // The call fails for a window that is no combo box, so a list box falls through and is its own
    // list part.
    if (GetComboBoxInfo(control, &info) && info.hwndList) return info.hwndList;
    return control;
}

Driver::Driver(const CDialog& dialog) : m_dialog(dialog)
{
    HWND hwnd = DialogHandle(dialog);
    if (!hwnd) {
        ADD_FAILURE() << "the dialog has no window";
        return;
    }
    // Input sent with SendInput goes to the active window, so the dialog has to be in front before
    // any key is pressed. Settle handles the activation messages before the check.
    SetForegroundWindow(hwnd);
    Settle();
    if (GetForegroundWindow() != hwnd) ADD_FAILURE() << "the dialog did not become the active window";
}

bool Driver::IsOpen() const
{
    HWND hwnd = DialogHandle(m_dialog);
    return hwnd && IsWindowVisible(hwnd);
}

// Differs from Text in giving a shortened path as shortened, and in UTF-8.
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
    // Only the extent is wanted here. For a path with an ellipsis it is that of the shortened
    // text.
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
    // A tooltip finds a tool by its window and id together, here the parent and the control's own
    // handle. If no tool matches, the buffer stays all zeros and the answer is empty.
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
    // Without a window the name stays empty and the answer is false. A longer class name is cut to
    // 15 characters, which still cannot match.
    return std::strcmp(name, "#32770") == 0;
}

// In screen coordinates, title bar and borders included; Bounds gives a control's place within the
// dialog's client area instead.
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
    // This style wins over an owner, so it is tested first.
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
    // A negative height is the character height without internal leading. With -12 at 96 pixels
    // per inch, 12 * 72 / 96 gives 9 points.
    const int height = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight;
    // The average width of the 52 letters, with 26 added to round to the nearest: an extent of 340
    // gives 366 / 52 = 7.
    return {Utf8(logFont.lfFaceName), MulDiv(height, 72, pixelsPerInch), (extent.cx + 26) / 52,
            static_cast<int>(metrics.tmHeight)};
}

// Only the newest box is looked at: an older one owned by this dialog does not count while another
// is on top of the list.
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
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a window with a plain border returns a
    // part of it. Compare against the whole value.
    return style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME);
}

// Asks the window directly and not through Control, because here a missing id is an answer and not
// a failure.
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
    // The two points are the corners of the rectangle. With the dialog's client area at (100, 80)
    // on the screen, a control at (110, 100) comes out at (10, 20).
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
    // The call can succeed with S_FALSE and no name, so only S_OK counts. The string is the
    // caller's to free, and SysFreeString accepts null.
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
    // IsWindowVisible looks at the parents too, so a control in a hidden dialog is not visible.
    return control && IsWindowVisible(control->Handle());
}

std::vector<std::string> Driver::Items(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    const bool combo = IsKind(control, ControlKind::DropDownList);
    if (!combo && !IsKind(control, ControlKind::ListBox)) {
        // Control has already reported a missing id, so only a control of the wrong kind is
        // reported here.
        if (control) ADD_FAILURE() << "control " << id << " is not a list";
        return {};
    }
    HWND hwnd = control->Handle();
    const auto count = static_cast<int>(SendMessageA(hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessageA(hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // An error comes back as -1 and is taken as 0, which keeps the sizes valid; such an item
        // is listed as an empty string.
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
    // A missing control or one that is no list passes this check, so that Items reports it.
    if (control && (IsKind(control, ControlKind::ListBox) || IsKind(control, ControlKind::DropDownList)) &&
        !DrawsItself(ListPart(control->Handle()))) {
        ADD_FAILURE() << "control " << id << " draws nothing: its redrawing is held";
        return {};
    }
    std::vector<std::string> shown;
    for (const std::string& item : Items(id)) {
        // A byte never gives more than one wide character, so the item's size is room enough.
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
    // Read through the pointers because the return value has only 16 bits for each position. With
    // characters 2 to 5 selected the answer is 5.
    SendMessageA(control->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end);
}

// Gives -1 both when no row is selected, as CB_ERR and LB_ERR are -1, and when the control is no
// list.
int Driver::CurrentRow(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (IsKind(control, ControlKind::DropDownList))
        return static_cast<int>(SendMessageA(control->Handle(), CB_GETCURSEL, 0, 0));
    if (IsKind(control, ControlKind::ListBox))
        return static_cast<int>(SendMessageA(control->Handle(), LB_GETCURSEL, 0, 0));
    return -1;
}

int Driver::FocusedId() const
{
    HWND dialog = DialogHandle(m_dialog);
    // Focus may be in a window inside a control, such as a combo box's edit field, so the loop
    // climbs to the dialog's direct child. From the dialog itself or from outside it the climb
    // ends at null, and the answer is 0.
    HWND focused = GetFocus();
    while (focused && GetParent(focused) != dialog) focused = GetParent(focused);
    // Through short, an id stored as 65535 comes back as -1, the usual id of static texts.
    return focused ? static_cast<int>(static_cast<short>(GetDlgCtrlID(focused))) : 0;
}

// The primary monitor without its task bar, in screen coordinates like FrameBounds, so the two can
// be compared.
CRect WorkArea()
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return {area.left, area.top, area.right, area.bottom};
}

}  // namespace afxtest
