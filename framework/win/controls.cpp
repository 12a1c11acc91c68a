// The control classes: thin forwarders to the system's list box, combo box
// and progress bar that a field is attached to. On a field attached to
// nothing they assert and do nothing. Selections made here raise no
// notification: the system sends none for them.
#include <string>

#include "framework/win/window.h"

#include <commctrl.h>  // after <windows.h>

namespace {

HWND ControlOf(const CWnd& field)
{
    const afx::Window* window = field.GetSafeWindow();
    ASSERT(window != nullptr);
    return window ? window->Handle() : nullptr;
}

LRESULT Send(const CWnd& field, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, LRESULT otherwise = -1)
{
    HWND hwnd = ControlOf(field);
    return hwnd ? SendMessageA(hwnd, message, wParam, lParam) : otherwise;
}

int AsInt(LRESULT value)
{
    return static_cast<int>(value);
}

// An item's text, or "" for a position outside the list.
CString ItemText(const CWnd& field, UINT lengthMessage, UINT textMessage, int index)
{
    const LRESULT length = Send(field, lengthMessage, static_cast<WPARAM>(index));
    if (length < 0)
        return CString();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = Send(field, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
    return CString(std::move(text));
}

}  // namespace

int CListBox::AddString(LPCSTR item)
{
    return AsInt(Send(*this, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item ? item : "")));
}

int CListBox::GetCurSel() const
{
    return AsInt(Send(*this, LB_GETCURSEL));
}

int CListBox::SetCurSel(int index)
{
    return AsInt(Send(*this, LB_SETCURSEL, static_cast<WPARAM>(index)));
}

void CListBox::GetText(int index, CString& text) const
{
    text = ItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, index);
}

int CListBox::GetCount() const
{
    return AsInt(Send(*this, LB_GETCOUNT));
}

void CListBox::ResetContent()
{
    Send(*this, LB_RESETCONTENT);
}

int CComboBox::AddString(LPCSTR item)
{
    return AsInt(Send(*this, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item ? item : "")));
}

int CComboBox::GetCurSel() const
{
    return AsInt(Send(*this, CB_GETCURSEL));
}

int CComboBox::SetCurSel(int index)
{
    return AsInt(Send(*this, CB_SETCURSEL, static_cast<WPARAM>(index)));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    text = ItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

int CComboBox::GetCount() const
{
    return AsInt(Send(*this, CB_GETCOUNT));
}

void CComboBox::ResetContent()
{
    Send(*this, CB_RESETCONTENT);
}

void CProgressCtrl::SetRange(short lower, short upper)
{
    Send(*this, PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    PBRANGE range{};
    Send(*this, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range), 0);
    lower = range.iLow;
    upper = range.iHigh;
}

int CProgressCtrl::SetStep(int step)
{
    return AsInt(Send(*this, PBM_SETSTEP, static_cast<WPARAM>(step), 0, 0));
}

int CProgressCtrl::SetPos(int pos)
{
    return AsInt(Send(*this, PBM_SETPOS, static_cast<WPARAM>(pos), 0, 0));
}

int CProgressCtrl::GetPos() const
{
    return AsInt(Send(*this, PBM_GETPOS, 0, 0, 0));
}
