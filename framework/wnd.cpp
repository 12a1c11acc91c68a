// Windows: what every port does alike over its own windows.
#include "framework/afxwin.h"
#include "framework/port.h"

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
    return reinterpret_cast<HICON>(previous);
}
