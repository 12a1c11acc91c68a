// What only the Qt realisation has: Qt's own events, fonts, widgets and
// application object, with no counterpart on Windows.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QAbstractItemView>
#include <QProgressBar>
#include <QTest>

#include "framework/qt/widgets.h"
#include "testdialog.h"

// Linux has no "MS Sans Serif"; which family stands in for it is Qt's choice.
TEST_F(DialogTest, TheSystemsSansSerifStandsInForAMissingFont)
{
    EXPECT_EQ(AfxDialogWidget(*dialog)->font().family(),
              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

// Counts Qt's paint and posted events; Win32's UpdateWindow is the system's own.
TEST_F(DialogTest, PaintsWhatIsPendingAtOnceWithoutOtherEvents)
{
    QWidget* window = AfxDialogWidget(*dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* view = qobject_cast<QAbstractItemView*>(AfxControlWidget(*dialog, IDC_SORTED_LIST));

    struct Counter : QObject {
        int paints = 0;
        int others = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
        bool event(QEvent* event) override
        {
            others += event->type() == QEvent::User;
            return QObject::event(event);
        }
    } counter;
    view->viewport()->installEventFilter(&counter);
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));

    dialog->m_lbSorted.AddString("Valve1");
    dialog->UpdateWindow();
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(counter.others, 0);

    // Asked again at once, the repaint may be merged into the next one; the
    // last state is painted all the same.
    dialog->m_lbSorted.AddString("Valve2");
    dialog->UpdateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(counter.others, 1);
    view->viewport()->removeEventFilter(&counter);
}

// Qt's bar can write its percentage on itself; Win32's never does.
TEST_F(DialogTest, ShowsNoPercentageOnTheProgressBar)
{
    EXPECT_FALSE(qobject_cast<QProgressBar*>(AfxControlWidget(*dialog, IDC_PROGRESS))->isTextVisible());
}

// Qt's application object keeps the version text too; Win32 keeps it nowhere.
TEST(CWinApp, GivesItsVersionRecordToQt)
{
    VersionInfo version{};
    version.productName = "Framework Tests";
    version.productVersionText = "0.99";
    AfxRegisterVersion(version);
    EXPECT_EQ(QCoreApplication::applicationName(), "Framework Tests");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "0.99");
}
