// Windows in general, data exchange and painting, over the system's own.
#include <map>

#include "framework/win/platform.h"
#include "framework/win/window.h"

#include <commctrl.h>  // after <windows.h>

namespace afx {

Window::Window(DialogWindow& dialog, HWND hwnd, int id, std::optional<ControlKind> kind)
    : m_hwnd(hwnd), m_dialog(dialog), m_id(id), m_kind(kind)
{}

Window::~Window()
{
    if (m_wrapper) Attach(*m_wrapper, nullptr);
}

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
    ++m_dialog.quiet;
    SetWindowTextA(m_hwnd, bytes.c_str());
    ShowWholeInToolTip(m_hwnd, bytes);
    --m_dialog.quiet;
}

std::string Window::Text() const
{
    if (!m_hwnd) return {};
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(m_hwnd)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(m_hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

CWnd* Window::Wrapper()
{
    if (!m_wrapper) {
        m_wrapper = std::make_unique<CWnd>();
        Attach(*m_wrapper, this);
    }
    return m_wrapper.get();
}

std::wstring Widen(const std::string& bytes)
{
    if (bytes.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

}  // namespace afx

namespace {

HWND HandleOf(const CWnd& wnd)
{
    const afx::Window* window = wnd.GetSafeWindow();
    return window ? window->Handle() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CWnd

CWnd::~CWnd()
{
    if (m_window) m_window->Dialog().ForgetField(*this);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    afx::DialogWindow* dialog = m_window ? &m_window->Dialog() : nullptr;
    CDataExchange exchange(this, saveAndValidate);
    if (dialog) ++dialog->quiet;
    DoDataExchange(&exchange);
    if (dialog) --dialog->quiet;
    return !exchange.m_bFailed;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    ASSERT(m_window != nullptr);
    HWND hwnd = HandleOf(*this);
    if (!hwnd) return FALSE;
    // Already so: the system would still go through its whole routine,
    // which is slow under Wine.
    if (!IsWindowEnabled(hwnd) == !enable) return enable ? FALSE : TRUE;
    // A control that is disabled while it has the focus hands it on to the
    // next one, as a person would move on: the system would leave the dialog
    // with no focus, deaf to Esc and Enter.
    HWND dialog = m_window->Dialog().Handle();
    if (!enable && dialog && dialog != hwnd && (GetFocus() == hwnd || IsChild(hwnd, GetFocus())))
        ::SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
    return ::EnableWindow(hwnd, enable);
}

BOOL CWnd::IsIconic() const
{
    HWND hwnd = HandleOf(*this);
    return hwnd && ::IsIconic(hwnd);
}

void CWnd::GetClientRect(CRect* rect) const
{
    if (!rect) return;
    *rect = {};
    RECT client{};
    if (HWND hwnd = HandleOf(*this); hwnd && ::GetClientRect(hwnd, &client))
        *rect = {client.left, client.top, client.right, client.bottom};
}

// Through the window procedure: the event table, then the system's handling.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND hwnd = HandleOf(*this)) return ::SendMessageA(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    const UINT code = message == WM_COMMAND ? HIWORD(wParam) : 0;
    const int id = message == WM_COMMAND ? LOWORD(wParam) : 0;
    OnWndMsg(message, code, id, &result);
    return result;
}

void CWnd::UpdateWindow()
{
    if (!m_window) return;
    if (HWND hwnd = HandleOf(*this)) m_window->Dialog().UpdateNow(hwnd);
}

void CWnd::OnPaint()
{
    // The system's own painting: the background, the controls paint themselves.
    if (HWND hwnd = HandleOf(*this)) {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
    }
}

// ---------------------------------------------------------------------------
// Painting

namespace {

// The painting begun by each live CPaintDC.
std::map<const CPaintDC*, PAINTSTRUCT>& Paintings()
{
    static auto* const paintings = new std::map<const CPaintDC*, PAINTSTRUCT>;
    return *paintings;
}

}  // namespace

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    return m_hdc && icon && ::DrawIcon(m_hdc, x, y, icon);
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window)
{
    HWND hwnd = window ? HandleOf(*window) : nullptr;
    if (!hwnd) return;
    PAINTSTRUCT& paint = Paintings()[this];
    m_hdc = BeginPaint(hwnd, &paint);
}

CPaintDC::~CPaintDC()
{
    const auto found = Paintings().find(this);
    if (found == Paintings().end()) return;
    if (HWND hwnd = m_window ? HandleOf(*m_window) : nullptr) EndPaint(hwnd, &found->second);
    Paintings().erase(found);
}
