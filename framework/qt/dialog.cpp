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
    auto* window = new afx::DialogWindow(*this, *dialog);
    // Both pointers are set before Initialise sends WM_INITDIALOG, so the owner already holds its
    // window while handling it. Without a template or application neither changes.
    m_dialogWindow = window;
    m_window = window;
    window->Initialise();
}
