// The application object, the program's entry point and the order of message
// boxes: the same on every port, which realises starting, the event loop and
// the boxes themselves.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/afxwin.h"
#include "framework/helpfile.h"
#include "framework/port.h"

namespace {

CWinApp* g_app = nullptr;

// Messages asked for before the main window was shown.
struct PendingMessage {
    std::string text;
    UINT type;
};
std::vector<PendingMessage> g_pendingMessages;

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

void AfxMessageBox(LPCSTR text, UINT type)
{
    const std::string message = text ? text : "";
    const CWnd* main = g_app ? g_app->m_pMainWnd : nullptr;
    // Without a main window a box has no owner; with one it waits until the
    // window is shown.
    if (!afx::PlatformRunning() || (main && !afx::IsShown(*main)))
        g_pendingMessages.push_back({message, type & MB_ICONMASK});
    else
        afx::OpenMessageBox(main, message, type & MB_ICONMASK);
}

int AfxWinMain(int argc, char** argv)
{
    const std::string program = argc > 0 && argv && argv[0] ? argv[0] : afx::ProgramPath();
    afx::Platform platform(program);
    if (!platform.Started()) return 1;
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: no application object\n", program.c_str());
        return 1;
    }
    int exitCode = 0;
    // A program whose InitInstance leaves windows open runs until none is
    // shown; Retune's returns FALSE once its dialog has ended.
    if (app->InitInstance()) exitCode = platform.RunWhileShown();
    afx::ClosePlatformWindows();
    return exitCode;
}

namespace afx {

void WindowShown(const CWnd& window)
{
    if (!g_app || g_app->m_pMainWnd != &window) return;
    for (const PendingMessage& message : std::exchange(g_pendingMessages, {}))
        OpenMessageBox(&window, message.text, message.type);
}

}  // namespace afx
