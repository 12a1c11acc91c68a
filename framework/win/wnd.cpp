// Windows in general and painting, over the system's own.
#include <map>

#include "framework/win/platform.h"
#include "framework/win/window.h"

namespace {

HWND HandleOf(const CWnd& wnd)
{
    const afx::Window* window = wnd.GetSafeWindow();
    return window ? window->Handle() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CWnd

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
