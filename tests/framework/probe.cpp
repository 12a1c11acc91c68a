// A program that is nothing but the framework's start, for the tests of
// starting without a display.
#include "framework/afxwin.h"

CWinApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
