// Windows: what every port does alike over its own windows.
#include <memory>
#include <vector>

#include "framework/afxwin.h"
#include "framework/port.h"

namespace afx {

WindowBase::~WindowBase()
{
    if (m_wrapper) Attach(*m_wrapper, nullptr);
}

CWnd* WindowBase::Wrapper()
{
    // Made at the first request and kept: later calls return the same pointer, which this window
    // owns.
    if (!m_wrapper) {
        m_wrapper = std::make_unique<CWnd>();
        Attach(*m_wrapper, static_cast<Window*>(this));
    }
    return m_wrapper.get();
}

}  // namespace afx

CWnd::~CWnd()
{
    if (m_window) m_window->Dialog().ForgetField(*this);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    afx::DialogWindow* dialog = m_window ? &m_window->Dialog() : nullptr;
    CDataExchange exchange(this, saveAndValidate);
    // A count, not a flag: a control's SetText raises and lowers it too, so a text set during the
    // exchange takes it from 1 to 2 and back, and notifications stay dropped.
    if (dialog) ++dialog->quiet;
    DoDataExchange(&exchange);
    if (dialog) --dialog->quiet;
    return !exchange.m_bFailed;
}

void CWnd::UpdateWindow()
{
    if (m_window) m_window->Dialog().UpdateNow();
}

void CWnd::SetWindowText(LPCSTR text)
{
    ASSERT(m_window != nullptr);
    if (m_window) m_window->SetText(text ? text : "");
}

CWnd* CWnd::GetDlgItem(int id) const
{
    const afx::DialogWindow* dialog = afx::DialogOf(*this);
    afx::Window* control = dialog ? dialog->FindControl(id) : nullptr;
    return control ? control->Wrapper() : nullptr;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    const LRESULT previous = SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's result carries the handle
    return reinterpret_cast<HICON>(previous);
}
