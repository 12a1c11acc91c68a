// What the Win32 realisation's parts share behind the public headers.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/afxres.h"
#include "framework/afxwin.h"

namespace afx {

std::string ProgramPath();
HINSTANCE ProgramInstance();
std::string ApplicationName();  // the version record's product name, else the program's name

// The dialog template as the system reads it (DLGTEMPLATEEX), from the
// program's resources or, failing that, built from the registered one;
// initially hidden. Empty when there is neither.
std::vector<BYTE> DialogTemplateBytes(UINT id);
std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& dialog);
// The initialisation data: the program's resource of type 240, else the
// registered data; empty when there is none.
std::vector<BYTE> DialogInitData(UINT id);
// Icon id at the system's large-icon size; shared, never released.
HICON FindIcon(UINT id);

// Windows the framework opens itself: message boxes and the help viewer.
// The system for the program's run: the common controls, then the message
// loop while a window is shown.
class Platform {
public:
    explicit Platform(const std::string& program);
    bool Started() const { return true; }
    int RunWhileShown();
};

bool PlatformRunning();  // always: the system needs no starting
bool IsShown(const CWnd& window);
void OpenMessageBox(const CWnd* owner, const std::string& text, UINT kind);
void ClosePlatformWindows();
// The system's message boxes still shown, oldest first; each runs on a
// thread of its own. Closing them, all or those of one owner, is pressing
// OK in each: a box goes with its owner's window, as an owned window does.
HWND NewestMessageBox();
std::vector<HWND> MessageBoxes();
void CloseMessageBoxes(HWND owner = nullptr);
// A static text with SS_PATHELLIPSIS draws a path wider than itself
// shortened in the middle: its beginning, "\u2026" and the file name. The text
// it draws, and the drawing made its own once the control exists.
std::wstring ShownPath(HWND control);
void DrawPathShortened(HWND control);
// Controls that show no name of their own are announced by their labels;
// controls in template order.
void NameByLabels(const DialogTemplate& dialog, std::span<const HWND> controls);
// The window property that holds a control's tooltip.
inline constexpr const char* kToolTipProperty = "afxToolTip";
HWND HelpViewer();
void CloseHelp();  // help on a dialog goes with it

}  // namespace afx
