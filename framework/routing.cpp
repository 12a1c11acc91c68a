// What every realisation shares: the default routing of messages through the
// event tables, and the default handlers of dialogs and the application.
#include "framework/afxwin.h"

// The end of the chain: FALSE tells CWnd::SendMessage that nobody took the message, and it applies
// its own default.
BOOL CCmdTarget::OnWndMsg(UINT, UINT, int, LRESULT*)
{
    return FALSE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::OnClose()
{
    SendMessage(WM_COMMAND, IDCANCEL);
}

void CDialog::OnOK()
{
    // A failed data exchange leaves the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnWndMsg(UINT message, UINT code, int id, LRESULT* result)
{
    switch (message) {
    case WM_INITDIALOG: *result = OnInitDialog(); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_QUERYDRAGICON: *result = 0; return TRUE;
    case WM_COMMAND:
        // Other notifications from a control numbered IDOK or IDCANCEL must not close the dialog.
        if (code != BN_CLICKED) break;
        if (id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        if (id == ID_HELP) {
            CWinApp* app = AfxGetApp();
            // FALSE from the application, or no application, ends the routing here without trying
            // CWnd.
            return app && app->OnWndMsg(message, code, id, result);
        }
        break;
    default: break;
    }
    return CWnd::OnWndMsg(message, code, id, result);
}

void CWinApp::OnHelp()
{
    // The cast yields null when there is no main window or it is no dialog, and then nothing
    // happens.
    if (const auto* dialog = dynamic_cast<const CDialog*>(m_pMainWnd))
        WinHelp(0x20000 + dialog->m_nIDHelp, HELP_CONTEXT);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}
