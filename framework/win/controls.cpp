// The control classes: thin forwarders to the system's list box, combo box
// and progress bar that a field is attached to. On a field attached to
// nothing they assert and do nothing. Selections made here raise no
// notification: the system sends none for them.
#include <algorithm>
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

// Sorted lists order their items byte by byte with ASCII letter case
// ignored, a new item after those equal to it: as on every platform, so that
// a list shows the same order everywhere (the system's own comparison follows
// the user's language and puts equal items in no fixed order).
bool SortsBefore(const std::string& a, const std::string& b)
{
    const auto fold = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

struct ListMessages {
    UINT add, insert, count, textLength, text;
    DWORD sortStyle;
};
constexpr ListMessages kListBox = {LB_ADDSTRING, LB_INSERTSTRING, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LBS_SORT};
constexpr ListMessages kComboBox = {CB_ADDSTRING, CB_INSERTSTRING, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                    CBS_SORT};

int AddItem(const CWnd& field, const ListMessages& list, LPCSTR item)
{
    const std::string text = item ? item : "";
    HWND hwnd = ControlOf(field);
    if (!hwnd)
        return -1;
    if (!(static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)) & list.sortStyle))
        return AsInt(SendMessageA(hwnd, list.add, 0, reinterpret_cast<LPARAM>(text.c_str())));
    int low = 0;
    int high = AsInt(SendMessageA(hwnd, list.count, 0, 0));
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (SortsBefore(text, ItemText(field, list.textLength, list.text, middle).str()))
            high = middle;
        else
            low = middle + 1;
    }
    return AsInt(SendMessageA(hwnd, list.insert, static_cast<WPARAM>(low), reinterpret_cast<LPARAM>(text.c_str())));
}

}  // namespace

int CListBox::AddString(LPCSTR item)
{
    return AddItem(*this, kListBox, item);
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
    return AddItem(*this, kComboBox, item);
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
