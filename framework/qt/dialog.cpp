// Modal dialogs from templates held as data.
#include <QApplication>

#include "framework/afxres.h"
#include "framework/afxwin.h"
#include "framework/qt/window.h"

void CDialog::CreateWindowFromTemplate()
{
    const DialogTemplate* dialog = AfxFindDialog(m_templateId);
    ASSERT(dialog != nullptr);
    ASSERT(QApplication::instance() != nullptr);
    if (!dialog || !QApplication::instance()) return;
    m_dialogWindow = new afx::DialogWindow(*this, *dialog);
    m_window = m_dialogWindow;
}

BOOL CDialog::Create()
{
    ASSERT(m_dialogWindow == nullptr);
    DestroyDialogWindow();
    m_ended = FALSE;
    m_endCode = 0;
    CreateWindowFromTemplate();
    if (!m_dialogWindow) {
        EndDialog(-1);
        return FALSE;
    }
    afx::DialogWindow* dialog = static_cast<afx::DialogWindow*>(m_dialogWindow);
    const bool focusFirstControl = dialog->Send(WM_INITDIALOG) != 0;
    if (dialog->initFailed && !m_ended) EndDialog(-1);
    if (m_ended) {
        DestroyDialogWindow();
        return FALSE;
    }
    dialog->Show(focusFirstControl);
    return TRUE;
}
