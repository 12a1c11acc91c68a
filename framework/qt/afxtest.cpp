// Test support: start Qt for a test program and reach a live dialog's widgets.
#include <QApplication>

#include "framework/afxtest.h"
#include "framework/qt/platform.h"
#include "framework/qt/window.h"

namespace {

// Lives to the end of the process: test programs return from main straight
// after their tests, and Qt cannot be taken down safely at exit.
QApplication* g_testApplication = nullptr;

}  // namespace

void AfxInitForTests(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to the count for its whole life.
    static int s_argc = argc;
    g_testApplication = new QApplication(s_argc, argv);
    afx::PlatformStarted();
}

QWidget* AfxDialogWidget(const CDialog& dialog)
{
    afx::DialogWindow* window = afx::DialogOf(dialog);
    if (!window)
        return nullptr;
    window->PublishAll();
    return window->Widget();
}

QWidget* AfxControlWidget(const CDialog& dialog, int id)
{
    afx::DialogWindow* window = afx::DialogOf(dialog);
    const afx::Window* control = window ? window->FindControl(id) : nullptr;
    if (!control)
        return nullptr;
    window->PublishAll();
    return control->Widget();
}

QWidget* AfxHelpViewer()
{
    QWidget* viewer = afx::HelpViewer();
    return viewer && viewer->isVisible() ? viewer : nullptr;
}

QWidget* AfxMessageBoxWidget()
{
    return afx::NewestMessageBox();
}
