// The controls of a dialog: their texts, read and set with the system's own
// messages, and the drawing of paths that a static text shortens.
#include "framework/win/platform.h"
#include "framework/win/window.h"

#include <commctrl.h>  // after <windows.h>

namespace afx {

namespace {

// A path that a static text shortens on screen is shown whole in its tooltip.
void ShowWholeInToolTip(HWND control, const std::string& bytes)
{
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
    if ((style & SS_ELLIPSISMASK) != SS_PATHELLIPSIS) return;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(bytes.c_str());
    auto tip = static_cast<HWND>(GetPropA(control, afx::kToolTipProperty));
    if (!tip) {
        // The pointer reaches a static text only when it notifies.
        SetWindowLongPtrA(control, GWL_STYLE, static_cast<LONG_PTR>(style | SS_NOTIFY));
        tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                              tool.hwnd, nullptr, nullptr, nullptr);
        SetPropA(control, afx::kToolTipProperty, tip);
        SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 600);
        SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Measured with the control's font, as it draws.
class TextMeasure {
public:
    explicit TextMeasure(HWND control)
        : m_control(control), m_screen(GetDC(control)), m_dc(CreateCompatibleDC(m_screen)),
          m_oldFont(SelectObject(m_dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0))))
    {}
    ~TextMeasure()
    {
        SelectObject(m_dc, m_oldFont);
        DeleteDC(m_dc);
        ReleaseDC(m_control, m_screen);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    LONG Width(const std::wstring& text) const
    {
        SIZE extent{};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &extent);
        return extent.cx;
    }

private:
    HWND m_control;
    HDC m_screen;
    HDC m_dc;
    HGDIOBJ m_oldFont;
};

// The longest beginning of text that fits before end, found by halving.
std::wstring LongestFitting(const std::wstring& text, const std::wstring& end, LONG room, const TextMeasure& measure)
{
    std::size_t fits = 0;
    std::size_t tooLong = text.size() + 1;
    while (tooLong - fits > 1) {
        const std::size_t middle = (fits + tooLong) / 2;
        (measure.Width(text.substr(0, middle) + end) <= room ? fits : tooLong) = middle;
    }
    return text.substr(0, fits) + end;
}

void DrawPath(HWND control, HDC dc)
{
    RECT client{};
    GetClientRect(control, &client);
    // The colours the dialog gives its static texts.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    if (!IsWindowEnabled(control)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    UINT format = DT_SINGLELINE | DT_NOPREFIX | ((style & SS_CENTERIMAGE) ? DT_VCENTER : DT_TOP);
    if ((style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
    if ((style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
    std::wstring shown = ShownPath(control);
    DrawTextW(dc, shown.data(), static_cast<int>(shown.size()), &client, format);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK PathProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        DrawPath(hwnd, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: DrawPath(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SETFONT:
    case WM_SIZE: {
        // The system's static may draw at once in its own way: drawn again.
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_NCDESTROY: RemoveWindowSubclass(hwnd, &PathProcedure, 0); break;
    default: break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

std::wstring ShownPath(HWND control)
{
    std::wstring path(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    path.resize(static_cast<std::size_t>(GetWindowTextW(control, path.data(), static_cast<int>(path.size()))));
    RECT client{};
    GetClientRect(control, &client);
    const LONG room = client.right - client.left;
    const TextMeasure measure(control);
    if (measure.Width(path) <= room) return path;
    const std::wstring ellipsis = L"\u2026";
    // Both separators count, as the system takes both.
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return LongestFitting(path, ellipsis, room, measure);
    const std::wstring kept = ellipsis + path.substr(separator);  // the file name with its separator
    // Not even the file name fits: as much of it as fits.
    if (measure.Width(kept) > room) return LongestFitting(kept, ellipsis, room, measure);
    return LongestFitting(path.substr(0, separator), kept, room, measure);
}

void DrawPathShortened(HWND control)
{
    SetWindowSubclass(control, &PathProcedure, 0, 0);
}

void Window::SetText(const std::string& bytes)
{
    if (!m_hwnd || Text() == bytes) return;
    ++Dialog().quiet;
    SetWindowTextA(m_hwnd, bytes.c_str());
    ShowWholeInToolTip(m_hwnd, bytes);
    --Dialog().quiet;
}

std::string Window::Text() const
{
    if (!m_hwnd) return {};
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(m_hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(m_hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring Widen(const std::string& bytes)
{
    if (bytes.empty()) return {};
    // A name without a form in the code page is shown as the system spells it.
    const bool utf8 = AfxIsNameWithoutForm(bytes.c_str());
    const UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
    const char* start = bytes.data() + (utf8 ? 1 : 0);
    const int length = static_cast<int>(bytes.size()) - (utf8 ? 1 : 0);
    const int size = MultiByteToWideChar(codePage, 0, start, length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, start, length, text.data(), size);
    return text;
}

// ---------------------------------------------------------------------------
// Progress bar

namespace {

int AsInt(LRESULT value)
{
    return static_cast<int>(value);
}

}  // namespace

void ProgressWindow::SetRange(int lower, int upper)
{
    SendMessageA(m_hwnd, PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void ProgressWindow::GetRange(int& lower, int& upper) const
{
    PBRANGE range{};
    SendMessageA(m_hwnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

int ProgressWindow::SetStep(int step)
{
    return AsInt(SendMessageA(m_hwnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}

int ProgressWindow::SetPos(int pos)
{
    return AsInt(SendMessageA(m_hwnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0));
}

int ProgressWindow::GetPos() const
{
    return AsInt(SendMessageA(m_hwnd, PBM_GETPOS, 0, 0));
}

}  // namespace afx
