// List boxes and drop-down lists: the system's own controls, told by their
// messages. Items are added in the framework's sorted order, not the
// system's, and a list being filled holds its redrawing.
#include <algorithm>
#include <string>

#include "framework/itemlist.h"
#include "framework/win/window.h"

namespace afx {

// The messages of each kind of list, and the style that makes it sort.
struct ListMessages {
    UINT add, insert, remove, count, textLength, text, getCurrent, setCurrent, reset;
    DWORD sortStyle;
};

namespace {

constexpr ListMessages kListBox = {LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_GETCOUNT,     LB_GETTEXTLEN,
                                   LB_GETTEXT,   LB_GETCURSEL,    LB_SETCURSEL,    LB_RESETCONTENT, LBS_SORT};
constexpr ListMessages kComboBox = {CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_GETCOUNT,     CB_GETLBTEXTLEN,
                                    CB_GETLBTEXT, CB_GETCURSEL,    CB_SETCURSEL,    CB_RESETCONTENT, CBS_SORT};

int AsInt(LRESULT value)
{
    return static_cast<int>(value);
}

// The system's error codes (LB_ERR, LB_ERRSPACE) as the framework's one.
int PositionOrError(LRESULT value)
{
    return value < 0 ? -1 : AsInt(value);
}

}  // namespace

ListWindow::ListWindow(DialogWindow& dialog, HWND hwnd, int id, ControlKind kind)
    : Window(dialog, hwnd, id, kind), m_messages(kind == ControlKind::DropDownList ? kComboBox : kListBox)
{}

LRESULT ListWindow::Tell(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageA(m_hwnd, message, wParam, lParam);
}

int ListWindow::Add(const std::string& item)
{
    // The system sorts in the user's language and puts equal items in no
    // fixed order: a sorted list takes each item at the framework's place.
    if (!(static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE)) & m_messages.sortStyle))
        return PositionOrError(Tell(m_messages.add, 0, reinterpret_cast<LPARAM>(item.c_str())));
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (ItemList::SortsBefore(item, Item(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return PositionOrError(Tell(m_messages.insert, static_cast<WPARAM>(low), reinterpret_cast<LPARAM>(item.c_str())));
}

int ListWindow::Insert(int index, const std::string& item)
{
    if (index < -1 || index > Count()) return -1;
    return PositionOrError(Tell(m_messages.insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.c_str())));
}

int ListWindow::Delete(int index)
{
    if (index < 0 || index >= Count()) return -1;
    return PositionOrError(Tell(m_messages.remove, static_cast<WPARAM>(index)));
}

void ListWindow::Clear()
{
    Tell(m_messages.reset);
}

int ListWindow::Count() const
{
    return PositionOrError(Tell(m_messages.count));
}

std::string ListWindow::Item(int index) const
{
    const LRESULT length = Tell(m_messages.textLength, static_cast<WPARAM>(index));
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = Tell(m_messages.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

int ListWindow::Current() const
{
    return PositionOrError(Tell(m_messages.getCurrent));
}

int ListWindow::SetCurrent(int index)
{
    if (index < -1 || index >= Count()) return -1;
    return PositionOrError(Tell(m_messages.setCurrent, static_cast<WPARAM>(index)));
}

void ListWindow::HoldRedraw(bool scrolls)
{
    Dialog().HoldRedraw(*this, scrolls);
}

}  // namespace afx
