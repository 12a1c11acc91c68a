// The application: shows the one dialog and ends when it ends.
#pragma once

#include "framework/afxwin.h"

class CRetuneApp : public CWinApp {
public:
    CRetuneApp() = default;
    ~CRetuneApp() override = default;

    BOOL OnWndMsg(UINT message, UINT code, int id, LRESULT* result) override;
    BOOL InitInstance() override;
};

extern CRetuneApp theApp;
