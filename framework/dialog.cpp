// Modal dialogs: what every port does alike around its own dialog window.
#include "framework/afxres.h"
#include "framework/afxwin.h"
#include "framework/port.h"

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
