// The application object, the program's entry point and message boxes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include "framework/afxwin.h"
#include "framework/helpfile.h"
#include "framework/qt/platform.h"
#include "framework/qt/text.h"
#include "framework/qt/window.h"

namespace {

// Messages asked for before the main window was shown.
std::vector<std::string> g_pendingMessages;
QPointer<QMessageBox> g_newestMessageBox;
std::vector<QPointer<QMessageBox>> g_unownedMessageBoxes;

void OpenMessageBox(QWidget* owner, const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), afx::DecodeBytes(text),
                                QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box keeps to half the screen's width and grows downwards: a text
    // too long for the screen's height that way is given more width.
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"); label && box->screen()) {
        const QRect screen = box->screen()->availableGeometry();
        label->setWordWrap(true);
        int width = std::min(screen.width() / 2, 500);
        while (width < screen.width() * 9 / 10 && label->heightForWidth(width) > screen.height() * 7 / 10) width += 40;
        label->setMinimumWidth(width);
    }
    box->open();
    g_newestMessageBox = box;
    if (!owner) g_unownedMessageBoxes.emplace_back(box);
}

// The main window's widget once it is shown; nullptr and TRUE when the
// program has no main window at all.
bool MainWindowReady(QWidget** owner)
{
    *owner = nullptr;
    if (!QCoreApplication::instance()) return false;
    const CWinApp* app = AfxGetApp();
    if (!app || !app->m_pMainWnd) return true;
    const afx::Window* window = app->m_pMainWnd->GetSafeWindow();
    if (!window || !window->Widget()->isVisible()) return false;
    *owner = window->Widget();
    return true;
}

bool HasValue(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

std::string g_programForMessages;

void ReportNoDisplay(const std::string& reason)
{
    std::fprintf(stderr, "%s: no display available (%s); to run it without one, use: xvfb-run -a %s\n",
                 AfxGetApp() ? AfxGetApp()->m_appName.c_str() : "program", reason.c_str(),
                 g_programForMessages.c_str());
    std::fflush(stderr);
}

// While Qt starts, its messages are held back: should it find no usable
// display it ends with a fatal message and an abort, which becomes the one
// line above and exit code 1 instead.
std::vector<QString> g_startupMessages;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        ReportNoDisplay(std::string("cannot connect to the display") +
                        (display && *display ? std::string(" ") + display : std::string()));
        std::_Exit(1);
    }
    g_startupMessages.push_back(qFormatLogMessage(type, context, message));
}

bool AnyWindowVisible()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); });
}

}  // namespace

// ---------------------------------------------------------------------------

void AfxMessageBox(LPCSTR text)
{
    QWidget* owner = nullptr;
    if (MainWindowReady(&owner))
        OpenMessageBox(owner, text ? text : "");
    else
        g_pendingMessages.emplace_back(text ? text : "");
}

int AfxWinMain(int argc, char** argv)
{
    g_programForMessages = argc > 0 && argv && argv[0] ? argv[0] : afx::ProgramPath();
    if (!HasValue("QT_QPA_PLATFORM") && !HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY")) {
        ReportNoDisplay("DISPLAY is not set");
        return 1;
    }

    // The program takes no command line: Qt gets the program's name alone, so
    // that options of its own (-reverse, -qwindowtitle, -style ...) change nothing.
    static char* programOnly[] = {g_programForMessages.data(), nullptr};
    static int programOnlyCount = 1;
    const QtMessageHandler previousHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication application(programOnlyCount, programOnly);
    qInstallMessageHandler(previousHandler);
    for (const QString& message : std::exchange(g_startupMessages, {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    afx::PlatformStarted();

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: no application object\n", g_programForMessages.c_str());
        return 1;
    }
    int exitCode = 0;
    // A program whose InitInstance leaves windows open runs until the last
    // one closes; Retune's returns FALSE once its dialog has ended.
    if (app->InitInstance() && AnyWindowVisible()) {
        application.setQuitOnLastWindowClosed(true);
        exitCode = application.exec();
    }
    afx::ClosePlatformWindows();
    return exitCode;
}

namespace afx {

std::string ProgramPath()
{
    char path[4096];
    return GetModuleFileNameA(nullptr, path, sizeof path) ? std::string(path) : std::string();
}

void PlatformStarted()
{
    // Windows come and go with the program's own dialogs, not with Qt's
    // notion of the last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ApplyVersion();
}

void ClosePlatformWindows()
{
    CloseHelp();
    for (const QPointer<QMessageBox>& box : std::exchange(g_unownedMessageBoxes, {})) delete box.data();
}

void WindowShown(const CWnd& window)
{
    const CWinApp* app = AfxGetApp();
    if (!app || app->m_pMainWnd != &window) return;
    for (const std::string& text : std::exchange(g_pendingMessages, {}))
        OpenMessageBox(window.GetSafeWindow()->Widget(), text);
}

QWidget* NewestMessageBox()
{
    return g_newestMessageBox.data();
}

}  // namespace afx
