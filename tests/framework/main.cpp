#include <gtest/gtest.h>

#include "framework/afxtest.h"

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

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    AfxInitForTests(argc, argv);
    return RUN_ALL_TESTS();
}
