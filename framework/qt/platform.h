// What the framework's parts share behind the public headers: resources as
// Qt objects, the windows the framework itself owns, and the start of Qt.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "framework/afxres.h"
#include "framework/afxwin.h"

class QApplication;
class QPixmap;
class QWidget;

namespace afx {

// Qt for the program's run: its application object, made once a display is
// found; without one it says so in one line and is not started.
class Platform {
public:
    explicit Platform(const std::string& program);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    bool Started() const { return m_application != nullptr; }
    int RunWhileShown();  // Qt's event loop while a window is shown

private:
    std::unique_ptr<QApplication> m_application;
};

bool PlatformRunning();  // Qt's application object exists
bool IsShown(const CWnd& window);
void OpenMessageBox(const CWnd* owner, const std::string& text, UINT kind);

std::string ProgramPath();

// The initialisation data registered for a dialog template; empty when there is none.
inline std::span<const BYTE> DialogInitData(UINT id)
{
    return AfxFindDialogInit(id);
}

// Icons registered by number; a handle is valid for the whole run.
HICON FindIcon(UINT id);
const QPixmap* IconPixmap(HICON icon);  // nullptr for no icon, or before Qt runs

// Qt has started: give it the application's name and version.
void PlatformStarted();
void ApplyVersion();  // the registered version record, once Qt runs
// Closes the windows the framework opened on its own (help, messages).
void ClosePlatformWindows();

// A dialog window has been shown: message boxes waiting for the main window
// appear now.
QWidget* NewestMessageBox();

// The help viewer (help.cpp; the help file itself is read by framework/helpfile.h).
QWidget* HelpViewer();
void CloseHelp();

}  // namespace afx
