// How a dialog ends: Esc, Enter, the close command; and the help key.
#include <filesystem>
#include <fstream>

#include "temporaryfolder.h"
#include "testdialog.h"

TEST_F(DialogTest, EscAndEnterEndTheDialogUnlessAButtonHasTheFocus)
{
    struct Case {
        const char* name;
        int focus;
        UINT key;
        unsigned modifiers;
        bool failReadBack;
        int endCode;  // 0: stays open
        std::vector<Notification> notifications;
    };
    const Case cases[] = {
        {"Esc on a list", IDC_SORTED_LIST, VK_ESCAPE, 0, false, IDCANCEL, {}},
        {"Esc on a closed drop-down list", IDC_CHOICE, VK_ESCAPE, 0, false, IDCANCEL, {}},
        {"Enter on a list", IDC_SORTED_LIST, VK_RETURN, 0, false, IDOK, {}},
        {"keypad Enter on the edit field", IDC_TAG, VK_RETURN, afxtest::kKeypad, false, IDOK, {}},
        {"Enter on a closed drop-down list", IDC_SORTED_COMBO, VK_RETURN, 0, false, IDOK, {}},
        {"Enter when the read-back fails", IDC_SORTED_LIST, VK_RETURN, 0, true, 0, {}},
        {"Enter on a button", IDC_GO, VK_RETURN, 0, false, 0, {{BN_CLICKED, IDC_GO}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A dialog that stayed open serves the next case as well, so everything a case depends on
        // is set afresh below.
        if (dialog->IsEnded()) SetUp();
        dialog->m_btnGo.EnableWindow(TRUE);
        dialog->failReadBack = c.failReadBack;
        // The field is emptied and the control filled, so the field can hold "read back" only if
        // the key made the dialog read its controls.
        dialog->m_strTag.Empty();
        dialog->GetDlgItem(IDC_TAG)->SetWindowText("read back");
        TabTo(c.focus);
        ui->Press(c.key, c.modifiers);
        EXPECT_EQ(dialog->IsEnded(), c.endCode != 0);
        EXPECT_EQ(dialog->GetEndCode(), c.endCode);
        EXPECT_EQ(ui->IsOpen(), c.endCode == 0);
        // Enter reads the controls before it ends the dialog, so the text arrives with IDOK. It
        // arrives in the failing case too, where the dialog nevertheless stays open. Esc and the
        // button read nothing.
        EXPECT_EQ(dialog->m_strTag == "read back", c.endCode == IDOK || c.failReadBack);
        EXPECT_EQ(dialog->notifications, c.notifications);
        // The next case may go on with this dialog and must not find these entries.
        dialog->notifications.clear();
    }
}

TEST_F(DialogTest, EnterAndEscOnAnOpenDropDownListOnlyCloseIt)
{
    // Both rounds use the same dialog, which works only because neither key ends it while the list
    // is open.
    for (const UINT key : {UINT{VK_ESCAPE}, UINT{VK_RETURN}}) {
        ui->Click(IDC_CHOICE);
        ASSERT_TRUE(ui->IsListOpen(IDC_CHOICE));
        ui->Press(key);
        EXPECT_FALSE(ui->IsListOpen(IDC_CHOICE));
        EXPECT_FALSE(dialog->IsEnded());
    }
}

TEST_F(DialogTest, TheCloseCommandGoesThroughTheEventTableToCancel)
{
    ui->CloseWindow();  // the close box, the window menu's Close, Alt+F4
    EXPECT_TRUE(dialog->closeHandled);
    EXPECT_EQ(dialog->GetEndCode(), IDCANCEL);
    EXPECT_FALSE(ui->IsOpen());
}

TEST_F(DialogTest, DoModalReturnsTheEndCodeOnceTheWindowIsGone)
{
    // The driver goes before the dialog it works on.
    ui.reset();
    dialog.reset();
    CTestDlg modal;
    AfxGetApp()->m_pMainWnd = &modal;
    // Has to be arranged beforehand: DoModal returns only once the dialog has ended, so a key
    // press written after it would never be reached.
    afxtest::PressOnceShown(modal, VK_ESCAPE);
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    // Neither the dialog nor its control fields may still point to a window that is gone.
    EXPECT_EQ(modal.GetSafeWindow(), nullptr);
    EXPECT_EQ(modal.m_lbSorted.GetSafeWindow(), nullptr);
}

// ---------------------------------------------------------------------------
// Help

class HelpTest : public DialogTest {
protected:
    // Sets up a help file with two topics, one numbered in hexadecimal and one in decimal, and
    // puts it in place before the dialog is made.
    void SetUp() override
    {
        helpFile = folder.FilePath("test.HLP");
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before anything reads it.
        std::ofstream(helpFile) << "Lines before the first topic are not shown.\n"
                                   "#topic 0x20064 Another dialog\n"
                                   "Not this one.\n"
                                   "#topic 131173 The test dialog\n"  // 0x20065
                                   "First paragraph,\nstill the first.\n\nSecond paragraph.\n";
        // The application object outlives the test, so its former path is kept for TearDown to put
        // back.
        previousHelpFile = std::exchange(AfxGetApp()->m_helpFilePath, helpFile);
        DialogTest::SetUp();
    }

    void TearDown() override
    {
        DialogTest::TearDown();
        AfxGetApp()->m_helpFilePath = previousHelpFile;
    }

    // Destroyed with the fixture, after TearDown, so the help file is there for as long as the
    // dialog is.
    TemporaryFolder folder;
    std::string helpFile;
    std::string previousHelpFile;
};

TEST_F(HelpTest, F1OpensTheDialogsTopic)
{
    // Tried first, while no viewer is open that could hide a wrong reaction.
    ui->Press(VK_F1, afxtest::kShift);
    EXPECT_FALSE(afxtest::HelpViewerShown());

    ui->Press(VK_F1);
    ASSERT_TRUE(afxtest::HelpViewerShown());
    const std::string topic = afxtest::HelpViewerTopic();
    // Only the end is compared, because the words before it depend on the program's name, which
    // the next test checks.
    EXPECT_TRUE(topic.ends_with("The test dialog")) << topic;
    // The topic's title comes first. A single line break stays within its paragraph and an empty
    // line starts a new one; nothing from before the topic or from the other topic gets in.
    EXPECT_EQ(afxtest::HelpViewerParagraphs(),
              (std::vector<std::string>{"The test dialog", "First paragraph,\nstill the first.", "Second paragraph."}));
    EXPECT_FALSE(dialog->IsEnded());
}

// The product name of the version record is what the platform calls the program.
TEST_F(HelpTest, TheViewerIsTitledWithTheProductName)
{
    VersionInfo version{};
    version.productName = "Framework Tests";
    version.productVersionText = "0.99";
    // Has to come before F1, as the viewer takes its title from the registered record.
    AfxRegisterVersion(version);
    EXPECT_EQ(AfxFindVersion()->productName, std::string("Framework Tests"));
    ui->Press(VK_F1);
    EXPECT_EQ(afxtest::HelpViewerTopic(), "Framework Tests Help - The test dialog");
}

TEST_F(HelpTest, AMissingFileOrTopicIsNamedInAMessage)
{
    struct Case {
        const char* name;
        std::string helpFile;
        UINT helpId;
        std::string named;
    };
    // The topic number is 0x20000 plus the dialog's help id: 4321 is 0x10E1, which makes 0x210E1.
    const Case cases[] = {
        {"missing file", helpFile + ".gone", IDD_TEST, helpFile + ".gone"},
        {"missing topic", helpFile, 4321, "0x210E1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxGetApp()->m_helpFilePath = c.helpFile;
        dialog->m_nIDHelp = c.helpId;
        ui->Press(VK_F1);
        EXPECT_FALSE(afxtest::HelpViewerShown());
        const std::string shown = afxtest::MessageBoxText();
        // The path on a line of its own, then what to do.
        EXPECT_NE(shown.find(c.named + (c.helpId == IDD_TEST ? "\n" : "")), std::string::npos) << shown;
        EXPECT_TRUE(shown.ends_with("then press F1 again.")) << shown;
        EXPECT_EQ(afxtest::MessageBoxIcon(), UINT(MB_ICONWARNING));
        // Otherwise the next case could read this message instead of its own.
        afxtest::CloseMessageBoxes();
    }
}

TEST(MessageBox, AskedDuringInitialisationAppearsWithTheMainWindow)
{
    CTestDlg dialog;
    // Set before Create, because the initialisation that shows the message runs inside it.
    dialog.messageDuringInit = "Not connected";
    AfxGetApp()->m_pMainWnd = &dialog;
    ASSERT_TRUE(dialog.Create());
    // Create has returned with the box still open, so the message does not hold up the opening of
    // the dialog.
    EXPECT_EQ(afxtest::MessageBoxes(), std::vector<std::string>{"Not connected"});
    const afxtest::Driver ui(dialog);
    // The box belongs to the dialog's window, although it was asked for before Create had
    // finished.
    EXPECT_TRUE(ui.OwnsMessageBox());
}

// A box shows the icon of its kind, and none when it has none.
TEST(MessageBox, ShowsTheIconOfItsKind)
{
    CTestDlg dialog;
    AfxGetApp()->m_pMainWnd = &dialog;
    ASSERT_TRUE(dialog.Create());
    // MB_OK is zero, so in the last round the icon expected is none at all.
    for (const UINT kind : {UINT(MB_ICONERROR), UINT(MB_ICONWARNING), UINT(MB_ICONINFORMATION), UINT(MB_OK)}) {
        SCOPED_TRACE(kind);
        // Returns while the box is still open, which is why its text and icon can be read
        // afterwards and why it has to be closed by hand.
        AfxMessageBox("Told", kind);
        EXPECT_EQ(afxtest::MessageBoxText(), "Told");
        EXPECT_EQ(afxtest::MessageBoxIcon(), kind);
        afxtest::CloseMessageBoxes();
    }
}
