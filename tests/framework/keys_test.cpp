// How a dialog ends: Esc, Enter, the close command; and the help key.
#include <fstream>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include "testdialog.h"

TEST_F(DialogTest, EscAndEnterEndTheDialogUnlessAButtonHasTheFocus)
{
    struct Case {
        const char* name;
        int focus;
        Qt::Key key;
        bool failReadBack;
        int endCode;  // 0: stays open
        std::vector<Notification> notifications;
    };
    const Case cases[] = {
        {"Esc on a list", IDC_SORTED_LIST, Qt::Key_Escape, false, IDCANCEL, {}},
        {"Esc on a closed drop-down list", IDC_CHOICE, Qt::Key_Escape, false, IDCANCEL, {}},
        {"Enter on a list", IDC_SORTED_LIST, Qt::Key_Return, false, IDOK, {}},
        {"keypad Enter on the edit field", IDC_TAG, Qt::Key_Enter, false, IDOK, {}},
        {"Enter on a closed drop-down list", IDC_SORTED_COMBO, Qt::Key_Return, false, IDOK, {}},
        {"Enter when the read-back fails", IDC_SORTED_LIST, Qt::Key_Return, true, 0, {}},
        {"Enter on a button", IDC_GO, Qt::Key_Return, false, 0, {{BN_CLICKED, IDC_GO}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (dialog->IsEnded()) SetUp();
        dialog->m_btnGo.EnableWindow(TRUE);
        dialog->failReadBack = c.failReadBack;
        dialog->m_strTag.Empty();
        dialog->GetDlgItem(IDC_TAG)->SetWindowText("read back");
        Control(c.focus)->setFocus();
        Press(c.key);
        EXPECT_EQ(dialog->IsEnded(), c.endCode != 0);
        EXPECT_EQ(dialog->GetEndCode(), c.endCode);
        EXPECT_EQ(Window()->isVisible(), c.endCode == 0);
        EXPECT_EQ(dialog->m_strTag == "read back", c.endCode == IDOK || c.failReadBack);
        EXPECT_EQ(dialog->notifications, c.notifications);
        dialog->notifications.clear();
    }
}

TEST_F(DialogTest, EnterAndEscOnAnOpenDropDownListOnlyCloseIt)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ClickOn(IDC_CHOICE);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        Press(key);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(dialog->IsEnded());
    }
}

TEST_F(DialogTest, TheCloseCommandGoesThroughTheEventTableToCancel)
{
    Window()->close();  // the close box, the window menu's Close, Alt+F4
    EXPECT_TRUE(dialog->closeHandled);
    EXPECT_EQ(dialog->GetEndCode(), IDCANCEL);
    EXPECT_FALSE(Window()->isVisible());
}

TEST_F(DialogTest, DoModalReturnsTheEndCodeOnceTheWindowIsGone)
{
    dialog.reset();
    CTestDlg modal;
    AfxGetApp()->m_pMainWnd = &modal;
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitForWindowActive(AfxDialogWidget(modal)))
            Press(Qt::Key_Escape);
        else
            modal.EndDialog(-2);  // fails below rather than waiting for ever
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(modal.GetSafeWindow(), nullptr);
    EXPECT_EQ(modal.m_lbSorted.GetSafeWindow(), nullptr);
}

// ---------------------------------------------------------------------------
// Help

class HelpTest : public DialogTest {
protected:
    void SetUp() override
    {
        helpFile = folder.filePath("test.HLP").toStdString();
        std::ofstream(helpFile) << "Lines before the first topic are not shown.\n"
                                   "#topic 0x20064 Another dialog\n"
                                   "Not this one.\n"
                                   "#topic 131173 The test dialog\n"  // 0x20065
                                   "First paragraph,\nstill the first.\n\nSecond paragraph.\n";
        previousHelpFile = std::exchange(AfxGetApp()->m_helpFilePath, helpFile);
        DialogTest::SetUp();
    }

    void TearDown() override
    {
        DialogTest::TearDown();
        AfxGetApp()->m_helpFilePath = previousHelpFile;
    }

    static QString MessageShown()
    {
        auto* box = qobject_cast<QMessageBox*>(AfxMessageBoxWidget());
        if (!box || !box->isVisible()) return {};
        const QString text = box->text();
        box->close();
        return text;
    }

    QTemporaryDir folder;
    std::string helpFile;
    std::string previousHelpFile;
};

TEST_F(HelpTest, F1OpensTheDialogsTopic)
{
    Press(Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(AfxHelpViewer(), nullptr);

    Press(Qt::Key_F1);
    QWidget* viewer = AfxHelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->windowTitle().endsWith("The test dialog"));
    auto* browser = qobject_cast<QTextBrowser*>(viewer);
    if (!browser) browser = viewer->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    const QTextDocument* page = browser->document();
    ASSERT_EQ(page->blockCount(), 3);  // the title and two paragraphs
    EXPECT_EQ(page->findBlockByNumber(0).text(), "The test dialog");
    EXPECT_EQ(page->findBlockByNumber(1).text(),
              QString("First paragraph,") + QChar::LineSeparator + "still the first.");
    EXPECT_EQ(page->findBlockByNumber(2).text(), "Second paragraph.");
    EXPECT_FALSE(dialog->IsEnded());
    viewer->close();
}

TEST_F(HelpTest, AMissingFileOrTopicIsNamedInAMessage)
{
    struct Case {
        const char* name;
        std::string helpFile;
        UINT helpId;
        std::string named;
    };
    const Case cases[] = {
        {"missing file", helpFile + ".gone", IDD_TEST, helpFile + ".gone"},
        {"missing topic", helpFile, 4321, "0x210E1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxGetApp()->m_helpFilePath = c.helpFile;
        dialog->m_nIDHelp = c.helpId;
        Press(Qt::Key_F1);
        EXPECT_EQ(AfxHelpViewer(), nullptr);
        EXPECT_TRUE(MessageShown().contains(QString::fromStdString(c.named)));
    }
}

TEST(MessageBox, AskedDuringInitialisationAppearsWithTheMainWindow)
{
    CTestDlg dialog;
    dialog.messageDuringInit = "Not connected";
    AfxGetApp()->m_pMainWnd = &dialog;
    ASSERT_TRUE(dialog.Create());
    auto* box = qobject_cast<QMessageBox*>(AfxMessageBoxWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Not connected");
    EXPECT_EQ(box->parentWidget(), AfxDialogWidget(dialog));
}
