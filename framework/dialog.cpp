// Modal dialogs: what every port does alike around its own dialog window.
#include <memory>
#include <vector>

#include "framework/afxres.h"
#include "framework/afxwin.h"
#include "framework/dlginit.h"
#include "framework/port.h"

namespace afx {

DialogWindowBase::~DialogWindowBase() = default;

Window* DialogWindowBase::FindControl(int id) const
{
    for (const std::unique_ptr<Window>& control : m_controls) {
        if (control->Id() == id) return control.get();
    }
    return nullptr;
}

LRESULT DialogWindowBase::Send(UINT message, UINT code, int id)
{
    LRESULT result = 0;
    m_owner.OnWndMsg(message, code, id, &result);
    return result;
}

void DialogWindowBase::AttachField(CWnd& field, Window& control)
{
    Window::Attach(field, &control);
    m_fields.push_back(&field);
}

void DialogWindowBase::ForgetField(CWnd& field)
{
    std::erase(m_fields, &field);
}

void DialogWindowBase::DetachFields()
{
    for (CWnd* field : m_fields) Window::Attach(*field, nullptr);
    m_fields.clear();
}

bool DialogWindowBase::LoadInitData(std::span<const BYTE> data)
{
    return ForEachInitRecord(data, [this](int id, const char* text) {
        Window* control = FindControl(id);
        if (!control || !control->Is(ControlKind::DropDownList)) return false;
        // As AddString adds it: in the framework's order, which later additions keep.
        return static_cast<ListWindow*>(control)->Add(text) >= 0;
    });
}

}  // namespace afx

namespace {

afx::DialogWindow* Realisation(afx::Window* window)
{
    return static_cast<afx::DialogWindow*>(window);
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd*) : m_nIDHelp(templateId), m_templateId(templateId) {}

CDialog::~CDialog()
{
    DestroyDialogWindow();
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

void CDialog::DestroyDialogWindow()
{
    delete m_dialogWindow;
    m_dialogWindow = nullptr;
    m_window = nullptr;
}

// The port makes the window from the template and initialises it (the base
// OnInitDialog may end the dialog there); it is shown only if it was not ended.
BOOL CDialog::Create()
{
    ASSERT(m_dialogWindow == nullptr);
    DestroyDialogWindow();
    m_ended = FALSE;
    m_endCode = 0;
    CreateWindowFromTemplate();
    if (!m_dialogWindow && !m_ended) EndDialog(-1);
    if (m_ended) {
        DestroyDialogWindow();
        return FALSE;
    }
    Realisation(m_dialogWindow)->Show();
    return TRUE;
}

int CDialog::DoModal()
{
    if (Create()) {
        if (!m_ended) Realisation(m_dialogWindow)->RunModalLoop();
        DestroyDialogWindow();
    }
    return m_endCode;
}

void CDialog::EndDialog(int result)
{
    m_ended = TRUE;
    m_endCode = result;
    if (m_dialogWindow) Realisation(m_dialogWindow)->End();
}

BOOL CDialog::OnInitDialog()
{
    afx::DialogWindow* dialog = Realisation(m_dialogWindow);
    if (!dialog) return TRUE;
    const auto initData = afx::DialogInitData(m_templateId);
    const bool listsFilled = initData.empty() || dialog->LoadInitData(initData);
    // Exchanged even after bad data: the fields are then attached for the
    // rest of the initialisation, which runs to its end.
    const bool exchanged = UpdateData(FALSE);
    if (!listsFilled || !exchanged) dialog->initFailed = true;
    return TRUE;
}
