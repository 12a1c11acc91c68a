// Qt for the program's run (afx::Platform), and message boxes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

QPointer<QMessageBox> g_newestMessageBox;
std::vector<QPointer<QMessageBox>> g_unownedMessageBoxes;

QMessageBox::Icon IconOf(UINT kind)
{
    switch (kind) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

void ShowMessageBox(QWidget* owner, const std::string& text, UINT kind)
{
    auto* box = new QMessageBox(IconOf(kind), QCoreApplication::applicationName(), afx::DecodeBytes(text),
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

Platform::Platform(const std::string& program)
{
    g_programForMessages = program;
    if (!HasValue("QT_QPA_PLATFORM") && !HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY")) {
        ReportNoDisplay("DISPLAY is not set");
        return;
    }
    // The program takes no command line: Qt gets the program's name alone, so
    // that options of its own (-reverse, -qwindowtitle, -style ...) change nothing.
    static char* programOnly[] = {g_programForMessages.data(), nullptr};
    static int programOnlyCount = 1;
    const QtMessageHandler previousHandler = qInstallMessageHandler(StartupMessageHandler);
    m_application = std::make_unique<QApplication>(programOnlyCount, programOnly);
    qInstallMessageHandler(previousHandler);
    for (const QString& message : std::exchange(g_startupMessages, {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    PlatformStarted();
}

Platform::~Platform() = default;

int Platform::RunWhileShown()
{
    if (!AnyWindowVisible()) return 0;
    m_application->setQuitOnLastWindowClosed(true);
    return m_application->exec();
}

bool PlatformRunning()
{
    return QCoreApplication::instance() != nullptr;
}

bool IsShown(const CWnd& window)
{
    const Window* shown = window.GetSafeWindow();
    return shown && shown->Widget()->isVisible();
}

void OpenMessageBox(const CWnd* owner, const std::string& text, UINT kind)
{
    ShowMessageBox(owner ? owner->GetSafeWindow()->Widget() : nullptr, text, kind);
}

QWidget* NewestMessageBox()
{
    return g_newestMessageBox.data();
}

}  // namespace afx
