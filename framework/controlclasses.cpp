// The control classes, written once against the list and progress bar
// operations of the port contract (windowbase.h). On a field attached to
// nothing they assert and do nothing.
#include <string_view>

#include "framework/fold.h"
#include "framework/port.h"

namespace afx {

int ListWindowBase::Find(int after, const std::string& prefix) const
{
    const int count = Count();
    if (after < -1 || after >= count) after = -1;
    const auto begins = [&](std::string_view item) {
        if (item.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (FoldCase(item[i]) != FoldCase(prefix[i])) return false;
        return true;
    };
    for (int step = 1; step <= count; ++step) {
        const int index = (after + step) % count;
        if (begins(Item(index))) return index;
    }
    return -1;
}

}  // namespace afx

namespace {

// LB_ERR and CB_ERR
constexpr int kError = -1;

// DDX_Control attaches a list field only to a list of its kind.
afx::ListWindow* ListOf(const CWnd& field)
{
    afx::Window* window = field.GetSafeWindow();
    ASSERT(window != nullptr);
    return static_cast<afx::ListWindow*>(window);
}

afx::ProgressWindow* ProgressOf(const CWnd& field)
{
    afx::Window* window = field.GetSafeWindow();
    ASSERT(window != nullptr);
    return static_cast<afx::ProgressWindow*>(window);
}

}  // namespace

int CItemContainer::AddString(LPCSTR item)
{
    afx::ListWindow* list = ListOf(*this);
    if (!list || !item) return kError;
    list->HoldRedraw(false);
    return list->Add(item);
}

int CItemContainer::InsertString(int index, LPCSTR item)
{
    afx::ListWindow* list = ListOf(*this);
    if (!list || !item) return kError;
    list->HoldRedraw(false);
    return list->Insert(index, item);
}

int CItemContainer::DeleteString(UINT index)
{
    afx::ListWindow* list = ListOf(*this);
    if (!list || index >= static_cast<UINT>(list->Count())) return kError;
    list->HoldRedraw(false);
    return list->Delete(static_cast<int>(index));
}

int CItemContainer::FindString(int startAfter, LPCSTR prefix) const
{
    const afx::ListWindow* list = ListOf(*this);
    return list ? list->Find(startAfter, prefix ? prefix : "") : kError;
}

int CItemContainer::GetCurSel() const
{
    const afx::ListWindow* list = ListOf(*this);
    return list ? list->Current() : kError;
}

int CItemContainer::SetCurSel(int index)
{
    afx::ListWindow* list = ListOf(*this);
    if (!list) return kError;
    // A drop-down list given a position outside it has no current item, as
    // Windows documents (Wine's keeps the one it had); a list box keeps its.
    if (list->Is(ControlKind::DropDownList) && (index < 0 || index >= list->Count())) index = -1;
    list->HoldRedraw(true);
    return list->SetCurrent(index);
}

int CItemContainer::GetCount() const
{
    const afx::ListWindow* list = ListOf(*this);
    return list ? list->Count() : kError;
}

void CItemContainer::ResetContent()
{
    afx::ListWindow* list = ListOf(*this);
    if (!list) return;
    list->HoldRedraw(false);
    list->Clear();
}

void CItemContainer::GetItemText(int index, CString& text) const
{
    const afx::ListWindow* list = ListOf(*this);
    text = list ? CString(list->Item(index)) : CString();
}

void CProgressCtrl::SetRange(short lower, short upper)
{
    if (afx::ProgressWindow* bar = ProgressOf(*this)) bar->SetRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    lower = upper = 0;
    if (const afx::ProgressWindow* bar = ProgressOf(*this)) bar->GetRange(lower, upper);
}

int CProgressCtrl::SetStep(int step)
{
    afx::ProgressWindow* bar = ProgressOf(*this);
    return bar ? bar->SetStep(step) : 0;
}

int CProgressCtrl::SetPos(int pos)
{
    afx::ProgressWindow* bar = ProgressOf(*this);
    return bar ? bar->SetPos(pos) : 0;
}

int CProgressCtrl::GetPos() const
{
    const afx::ProgressWindow* bar = ProgressOf(*this);
    return bar ? bar->GetPos() : 0;
}
