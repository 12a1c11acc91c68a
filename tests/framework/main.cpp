#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include "framework/afxtest.h"
#include "framework/qt/widgets.h"

namespace {

// The test program's one application object, as every program has; like
// Retune's, its table sends the help command to the framework's help.
class CTestApp : public CWinApp {
public:
    BOOL OnWndMsg(UINT message, UINT code, int id, LRESULT* result) override
    {
        static constexpr MessageMapEntry<CTestApp> messageMap[] = {
            {WM_COMMAND, 0, ID_HELP, &CWinApp::OnHelp},
        };
        return DispatchMessageMap<CTestApp>(this, messageMap, message, code, id, result) ||
               CWinApp::OnWndMsg(message, code, id, result);
    }
};

}  // namespace

CTestApp theApp;

namespace {

// The offscreen platform says so whenever a window is raised or grabs the
// keyboard; only that is left out.
QtMessageHandler g_defaultHandler;

void QuietOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support")) g_defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AfxInitForTests(argc, argv);
    g_defaultHandler = qInstallMessageHandler(QuietOffscreenNotices);
    return RUN_ALL_TESTS();
}
