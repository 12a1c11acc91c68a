// The control classes: thin forwarders to the system's list box, combo box
// and progress bar that a field is attached to. On a field attached to
// nothing they assert and do nothing. Selections made here raise no
// notification: the system sends none for them.
#include <algorithm>
#include <string>

#include "framework/itemlist.h"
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
    if (length < 0) return CString();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = Send(field, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
    return CString(std::move(text));
}

struct ListMessages {
    UINT add, insert, count, textLength, text, getCurrent, setCurrent, reset;
    DWORD sortStyle;
};
constexpr ListMessages kListBox = {LB_ADDSTRING, LB_INSERTSTRING, LB_GETCOUNT,     LB_GETTEXTLEN, LB_GETTEXT,
                                   LB_GETCURSEL, LB_SETCURSEL,    LB_RESETCONTENT, LBS_SORT};
constexpr ListMessages kComboBox = {CB_ADDSTRING, CB_INSERTSTRING, CB_GETCOUNT,     CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                    CB_GETCURSEL, CB_SETCURSEL,    CB_RESETCONTENT, CBS_SORT};

// DDX_Control attaches a list field to a list box or a combo box; the
// system's class name tells which messages it takes.
const ListMessages& MessagesOf(const CWnd& field)
{
    char name[16] = {};
    HWND hwnd = ControlOf(field);
    if (hwnd) GetClassNameA(hwnd, name, sizeof name);
    return lstrcmpiA(name, "ComboBox") == 0 ? kComboBox : kListBox;
}

// A list being filled or emptied is drawn once it is done.
void HoldRedraw(const CWnd& field, bool scrolls = false)
{
    if (afx::Window* window = field.GetSafeWindow()) window->Dialog().HoldRedraw(*window, scrolls);
}

}  // namespace

namespace afx {

int AddItem(const Window& list, const std::string& text)
{
    HWND hwnd = list.Handle();
    const ListMessages& messages = list.Is(ControlKind::DropDownList) ? kComboBox : kListBox;
    if (!(static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)) & messages.sortStyle))
        return AsInt(::SendMessageA(hwnd, messages.add, 0, reinterpret_cast<LPARAM>(text.c_str())));
    const auto itemAt = [&](int index) {
        const LRESULT length = ::SendMessageA(hwnd, messages.textLength, static_cast<WPARAM>(index), 0);
        std::string item(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        const LRESULT copied =
            ::SendMessageA(hwnd, messages.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
        return item;
    };
    int low = 0;
    int high = AsInt(::SendMessageA(hwnd, messages.count, 0, 0));
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (afx::ItemList::SortsBefore(text, itemAt(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return AsInt(
        ::SendMessageA(hwnd, messages.insert, static_cast<WPARAM>(low), reinterpret_cast<LPARAM>(text.c_str())));
}

}  // namespace afx

int CItemContainer::AddString(LPCSTR item)
{
    const afx::Window* window = GetSafeWindow();
    ASSERT(window != nullptr);
    if (!window) return -1;
    HoldRedraw(*this);
    return afx::AddItem(*window, item ? item : "");
}

int CItemContainer::GetCurSel() const
{
    return AsInt(Send(*this, MessagesOf(*this).getCurrent));
}

int CItemContainer::SetCurSel(int index)
{
    const ListMessages& list = MessagesOf(*this);
    // A combo box clears its selection for a position outside the list, as
    // Windows documents; Wine keeps it.
    if (&list == &kComboBox && (index < 0 || index >= GetCount())) index = -1;
    HoldRedraw(*this, true);
    return AsInt(Send(*this, list.setCurrent, static_cast<WPARAM>(index)));
}

int CItemContainer::GetCount() const
{
    return AsInt(Send(*this, MessagesOf(*this).count));
}

void CItemContainer::ResetContent()
{
    HoldRedraw(*this);
    Send(*this, MessagesOf(*this).reset);
}

void CItemContainer::GetItemText(int index, CString& text) const
{
    const ListMessages& list = MessagesOf(*this);
    text = ItemText(*this, list.textLength, list.text, index);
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
