// The control classes: thin forwarders to the control a field is attached to.
// On a field that is attached to nothing they assert and do nothing.
#include "framework/afxwin.h"
#include "framework/qt/window.h"

namespace {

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

// LB_ERR and CB_ERR
constexpr int kError = -1;

}  // namespace

int CItemContainer::AddString(LPCSTR item)
{
    afx::ListWindow* list = ListOf(*this);
    return list ? list->Add(item) : kError;
}

int CItemContainer::GetCurSel() const
{
    const afx::ListWindow* list = ListOf(*this);
    return list ? list->Current() : kError;
}

int CItemContainer::SetCurSel(int index)
{
    afx::ListWindow* list = ListOf(*this);
    return list ? list->SetCurrent(index) : kError;
}

int CItemContainer::GetCount() const
{
    const afx::ListWindow* list = ListOf(*this);
    return list ? list->Count() : kError;
}

void CItemContainer::ResetContent()
{
    if (afx::ListWindow* list = ListOf(*this)) list->Clear();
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
