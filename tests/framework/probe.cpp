// A program that is nothing but the framework's start, for the tests of
// starting without a display and of the command line Qt is given.
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>

#include "framework/afxwin.h"

namespace {

// With AFX_PROBE_REPORT set, says on standard error what Qt made of the
// command line.
class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        if (std::getenv("AFX_PROBE_REPORT")) {
            std::fprintf(stderr, "arguments %lld, %s\n", static_cast<long long>(QCoreApplication::arguments().size()),
                         QGuiApplication::isRightToLeft() ? "right to left" : "left to right");
        }
        return FALSE;
    }
};

}  // namespace

ProbeApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
