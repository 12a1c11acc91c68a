#include "app/RetuneApp.h"

#include "dialog/RetuneDlg.h"

namespace {

constexpr MessageMapEntry<CRetuneApp> kMessageMap[] = {
    {WM_COMMAND, 0, ID_HELP, &CWinApp::OnHelp},
};

}  // namespace

CRetuneApp theApp;

BOOL CRetuneApp::OnWndMsg(UINT message, UINT code, int id, LRESULT* result)
{
    return DispatchMessageMap<CRetuneApp>(this, kMessageMap, message, code, id, result) ||
           CWinApp::OnWndMsg(message, code, id, result);
}

BOOL CRetuneApp::InitInstance()
{
    Enable3dControlsStatic();

    CRetuneDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;  // the dialog is gone with this scope

    // The program ends here instead of running a message loop of its own.
    return FALSE;
}
