// For the framework's own tests on Qt: the widgets behind a live dialog.
// Lists show the program's changes when the event loop next runs; these
// bring them up to date first, so that a test reading a widget right after an
// action sees the program's current state.
#pragma once

#include "framework/afxwin.h"

class QWidget;

QWidget* AfxDialogWidget(const CDialog& dialog);           // the top-level window
QWidget* AfxControlWidget(const CDialog& dialog, int id);  // nullptr if there is none
QWidget* AfxHelpViewer();                                  // the help window, nullptr if not shown
QWidget* AfxMessageBoxWidget();                            // the newest message box shown, or nullptr
