// Data exchange: the same on every port, over its windows.
#include "framework/afxwin.h"

#include "framework/port.h"

namespace {

// Yields nullptr both without a dialog and without such a control; the two exchange functions turn
// either into a failed exchange.
afx::Window* FindControl(const CDataExchange* pDX, int id)
{
    const afx::DialogWindow* dialog = pDX->m_pDlgWnd ? afx::DialogOf(*pDX->m_pDlgWnd) : nullptr;
    return dialog ? dialog->FindControl(id) : nullptr;
}

// A field of a control class only takes a control of its kind.
bool FieldFits(const CWnd& field, const afx::Window& control)
{
    // The list and progress bar classes cast their window to its kind unchecked and rely on this
    // test. A field of some other class takes whatever control has the id.
    if (dynamic_cast<const CListBox*>(&field)) return control.Is(ControlKind::ListBox);
    if (dynamic_cast<const CComboBox*>(&field)) return control.Is(ControlKind::DropDownList);
    if (dynamic_cast<const CProgressCtrl*>(&field)) return control.Is(ControlKind::ProgressBar);
    if (dynamic_cast<const CButton*>(&field)) return control.Is(ControlKind::PushButton);
    return true;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (control.m_window) return;
    afx::Window* window = FindControl(pDX, id);
    if (!window || !FieldFits(control, *window)) {
        pDX->Fail();
        return;
    }
    // The dialog also records the field, so that DetachFields can later clear its window pointer.
    window->Dialog().AttachField(control, *window);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    afx::Window* window = FindControl(pDX, id);
    if (!window) {
        pDX->Fail();
        return;
    }
    if (pDX->m_bSaveAndValidate)
        value = CString(window->Text());
    else
        window->SetText(value.str());
}
