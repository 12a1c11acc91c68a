// Renders Retune's live dialog into a PNG file, after choosing a picture, an object and a
// property as a person would.
//   retune_screenshot <out.png> [<picture> [<object> [<property>]]]
#include <cstdio>

#include "app/RetuneApp.h"
#include "dialog/RetuneDlg.h"
#include "framework/afxtest.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s <out.png> [<picture> [<object> [<property>]]]\n", argv[0]);
        return 2;
    }
    AfxInitForTests(argc, argv);

    CRetuneDlg dlg;
    theApp.m_pMainWnd = &dlg;
    if (!dlg.Create()) {
        std::fprintf(stderr, "the dialog ended while it started\n");
        return 1;
    }
    afxtest::Driver ui(dlg);
    const int choices[] = {IDC_PICTURE, IDC_OBJECTS, IDC_PROPERTIES};
    for (int i = 2; i < argc; ++i) ui.Choose(choices[i - 2], argv[i]);

    const bool saved = ui.SaveImage(argv[1]);
    theApp.m_pMainWnd = nullptr;
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
