// The application object: the same on every port.
#include <string>

#include "framework/afxwin.h"
#include "framework/helpfile.h"
#include "framework/port.h"

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp(LPCSTR appName)
{
    ASSERT(g_app == nullptr);
    g_app = this;
    const std::string program = afx::ProgramPath();
    const std::size_t separator = program.find_last_of("\\/");
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    std::size_t dot = program.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) dot = program.size();
    m_appName = appName ? appName : program.substr(nameStart, dot - nameStart);
    m_helpFilePath = program.substr(0, dot) + ".HLP";
}

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

HICON CWinApp::LoadIcon(UINT resourceId) const
{
    return afx::FindIcon(resourceId);
}

void CWinApp::WinHelp(DWORD data, UINT command)
{
    if (command == HELP_CONTEXT) afx::ShowHelp(m_helpFilePath, data);
}

CWinApp* AfxGetApp()
{
    return g_app;
}
