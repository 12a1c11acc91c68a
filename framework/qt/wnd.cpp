// Windows in general and painting.
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "framework/afxwin.h"
#include "framework/qt/platform.h"
#include "framework/qt/window.h"

// ---------------------------------------------------------------------------
// CWnd

BOOL CWnd::EnableWindow(BOOL enable)
{
    ASSERT(m_window != nullptr);
    if (!m_window) return FALSE;
    QWidget* widget = m_window->Widget();
    const bool wasEnabled = widget->isEnabled();
    if (wasEnabled != bool(enable)) widget->setEnabled(enable);
    // As in Win32, the result tells the earlier state, not success: enabling a disabled window
    // gives TRUE, enabling it again FALSE.
    return !wasEnabled;
}

BOOL CWnd::IsIconic() const
{
    return m_window && m_window->Widget()->isMinimized();
}

void CWnd::GetClientRect(CRect* rect) const
{
    if (!rect) return;
    *rect = {};
    if (m_window) {
        rect->right = m_window->Widget()->width();
        rect->bottom = m_window->Widget()->height();
    }
}

// Runs the event table; what it leaves alone gets the default handling.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    UINT code = 0;
    int id = 0;
    if (message == WM_COMMAND) {
        // A command packs the notification code above the id: 0x00010002 gives code 1 and id 2. A
        // bare id, as OnClose sends, gives code 0, which is BN_CLICKED.
        code = static_cast<UINT>((wParam >> 16) & 0xFFFF);
        id = static_cast<int>(wParam & 0xFFFF);
    }
    LRESULT result = 0;
    if (OnWndMsg(message, code, id, &result)) return result;
    if (message == WM_SETICON && m_window)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's parameter carries the handle
        return reinterpret_cast<LRESULT>(m_window->SetIcon(reinterpret_cast<HICON>(lParam), wParam == ICON_BIG));
    return 0;
}

void CWnd::OnPaint()
{
    // Qt has painted the background and the controls paint themselves.
}

// ---------------------------------------------------------------------------
// Painting

namespace afx {

// A device context: the window itself while its paint event runs, else an
// image nobody sees.
struct DeviceContext {
    // Declared before the painter, so destroyed after it: a QPainter must not outlive the image it
    // paints on.
    QImage scratch;
    QPainter painter;
};

}  // namespace afx

namespace {

afx::DeviceContext* ContextOf(HDC hdc)
{
    // An HDC here is a DeviceContext pointer made by CPaintDC, not a handle the platform's own
    // drawing calls would know.
    return reinterpret_cast<afx::DeviceContext*>(hdc);
}

}  // namespace

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    afx::DeviceContext* dc = ContextOf(m_hdc);
    const QPixmap* pixmap = afx::IconPixmap(icon);
    if (!dc || !pixmap || !dc->painter.isActive()) return FALSE;
    dc->painter.drawPixmap(x, y, *pixmap);
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window)
{
    auto* dc = new afx::DeviceContext;
    afx::DialogWindow* dialog = window ? afx::DialogOf(*window) : nullptr;
    if (dialog && dialog->IsPainting()) {
        // Qt lets a painter work on a widget only during that widget's paint event, hence the
        // IsPainting test.
        dc->painter.begin(dialog->Widget());
    } else {
        CRect client;
        if (window) window->GetClientRect(&client);
        // A QImage without width or height is null and cannot be painted on, so a missing window
        // or an empty client area still gets one pixel each way.
        dc->scratch =
            QImage(std::max(1, client.Width()), std::max(1, client.Height()), QImage::Format_ARGB32_Premultiplied);
        dc->painter.begin(&dc->scratch);
    }
    m_hdc = reinterpret_cast<HDC>(dc);
}

CPaintDC::~CPaintDC()
{
    afx::DeviceContext* dc = ContextOf(m_hdc);
    dc->painter.end();
    delete dc;
}
