// Must not compile: the toolkit stays inside the framework's realisation.
#include "dialog/RetuneDlg.h"
#include <QWidget>
