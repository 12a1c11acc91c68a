// For tests only: reach the Qt widgets behind a live dialog, so that a test
// can drive them with mouse and keyboard as a person would.
#pragma once

#include <QWidget>

#include "framework/afxwin.h"

// Starts the platform for a test program (offscreen unless QT_QPA_PLATFORM
// says otherwise). Call once, before any dialog is created.
void AfxInitForTests(int& argc, char** argv);

// The widgets of a live dialog. Lists show the program's changes when the
// event loop next runs; these two bring them up to date first, so that a test
// reading a widget right after an action sees the program's current state.
QWidget* AfxDialogWidget(const CDialog& dialog);             // the top-level window
QWidget* AfxControlWidget(const CDialog& dialog, int id);    // nullptr if there is none
QWidget* AfxHelpViewer();                                     // the help window, nullptr if not shown
QWidget* AfxMessageBoxWidget();                               // the newest message box shown, or nullptr
