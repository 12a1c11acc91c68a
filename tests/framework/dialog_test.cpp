// Dialogs from templates: layout in dialog units, the window, Tab order,
// initialisation data, data exchange and painting.
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScreen>

#include "testdialog.h"

namespace {

// The platform's rounding of dialog units to pixels.
int MulDiv(int number, int numerator, int denominator)
{
    return (number * numerator + denominator / 2) / denominator;
}

}  // namespace

TEST_F(DialogTest, LaysOutControlsInDialogUnitsOfItsFont)
{
    const QFont font = Window()->font();
    EXPECT_EQ(font.pointSize(), 8);
    // "MS Sans Serif" is not on this system: the system's sans-serif stands in.
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());

    const QFontMetrics metrics(font);
    const int averageWidth =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52;
    const auto toPixels = [&](int x, int y, int cx, int cy) {
        return QRect(MulDiv(x, averageWidth, 4), MulDiv(y, metrics.height(), 8), MulDiv(cx, averageWidth, 4),
                     MulDiv(cy, metrics.height(), 8));
    };

    EXPECT_EQ(Window()->size(), toPixels(0, 0, 267, 128).size());
    for (const DialogItemTemplate& item : TestTemplate().items) {
        if (item.id == -1) continue;
        SCOPED_TRACE(item.id);
        const QRect expected = toPixels(item.x, item.y, item.cx, item.cy);
        const QRect actual = Control(item.id)->geometry();
        EXPECT_EQ(actual.topLeft(), expected.topLeft());
        EXPECT_EQ(actual.width(), expected.width());
        if (item.kind == ControlKind::DropDownList)  // the closed field only
            EXPECT_LT(actual.height(), expected.height());
        else
            EXPECT_EQ(actual.height(), expected.height());
    }
}

TEST_F(DialogTest, OpensAsAFixedCentredWindowWithACloseBoxOnly)
{
    EXPECT_EQ(Window()->windowTitle(), "Test dialog");
    EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize());
    const Qt::WindowFlags flags = Window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);  // its own taskbar entry

    const QPoint offCentre =
        Window()->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2);
}

TEST_F(DialogTest, TabVisitsEnabledTabStopsInTemplateOrder)
{
    const auto visitsFrom = [&](int first) {
        Control(first)->setFocus();
        std::vector<QWidget*> order;
        for (int i = 0; i < 5; ++i) {
            order.push_back(QApplication::focusWidget());
            Press(Qt::Key_Tab);
        }
        return order;
    };
    // The first control in Tab order has the focus after the start.
    EXPECT_EQ(QApplication::focusWidget(), Control(IDC_SORTED_LIST));
    const std::vector<QWidget*> withoutButton = {Control(IDC_SORTED_LIST), Control(IDC_SORTED_COMBO),
                                                 Control(IDC_CHOICE), Control(IDC_TAG), Control(IDC_SORTED_LIST)};
    EXPECT_EQ(visitsFrom(IDC_SORTED_LIST), withoutButton);

    dialog->m_btnGo.EnableWindow(TRUE);
    const std::vector<QWidget*> withButton = {Control(IDC_SORTED_LIST), Control(IDC_GO), Control(IDC_SORTED_COMBO),
                                              Control(IDC_CHOICE), Control(IDC_TAG)};
    EXPECT_EQ(visitsFrom(IDC_SORTED_LIST), withButton);
}

TEST_F(DialogTest, ExchangesTextsBothWaysAndAttachesFieldsOnce)
{
    // The first exchange, in the initialisation, replaced the placeholder.
    auto* label = qobject_cast<QLabel*>(Control(IDC_LABEL));
    auto* tag = qobject_cast<QLineEdit*>(Control(IDC_TAG));
    EXPECT_EQ(label->text(), "");
    afx::Window* attached = dialog->m_lbSorted.GetSafeWindow();
    ASSERT_NE(attached, nullptr);

    dialog->m_strLabel = "Ventil_\xE4";
    dialog->m_strTag = "A tag name much wider than its field, shown from its start";
    EXPECT_TRUE(dialog->UpdateData(FALSE));
    EXPECT_EQ(label->text(), QString::fromUtf8("Ventil_\u00E4"));
    EXPECT_EQ(tag->text().toStdString(), dialog->m_strTag.str());
    EXPECT_EQ(tag->cursorPosition(), 0);

    dialog->GetDlgItem(IDC_LABEL)->SetWindowText("Pumpe_\xFC");
    dialog->GetDlgItem(IDC_TAG)->SetWindowText("Tag_\x80");
    EXPECT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_EQ(dialog->m_strLabel, "Pumpe_\xFC");
    EXPECT_EQ(dialog->m_strTag, "Tag_\x80");
    EXPECT_EQ(tag->text(), QString::fromUtf8("Tag_\u20AC"));
    EXPECT_EQ(dialog->m_lbSorted.GetSafeWindow(), attached);

    dialog->bindMissingControl = true;
    EXPECT_FALSE(dialog->UpdateData(FALSE));
}

TEST_F(DialogTest, PaintsWhatIsPendingAtOnceWithoutOtherEvents)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    auto* view = qobject_cast<QListView*>(Control(IDC_SORTED_LIST));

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

TEST_F(DialogTest, DrawsItsIconWhenItPaints)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(AfxGetApp()->LoadIcon(12345), nullptr);
    ASSERT_NE(dialog->m_hIcon, nullptr);
    EXPECT_EQ(dialog->SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dialog->m_hIcon));

    EXPECT_EQ(dialog->SetIcon(dialog->m_hIcon, TRUE), nullptr);
    EXPECT_EQ(dialog->SetIcon(dialog->m_hIcon, FALSE), nullptr);
    EXPECT_EQ(dialog->SetIcon(dialog->m_hIcon, TRUE), dialog->m_hIcon);
    EXPECT_FALSE(Window()->windowIcon().isNull());

    // Drawn at (2, 2) at its size, in the corner that no control covers.
    dialog->paintIcon = true;
    const QImage image = Window()->grab().toImage();
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(6, 2), QColor(Qt::red));  // the transparent row
    EXPECT_NE(image.pixelColor(2 + 32, 6), QColor(Qt::red));

    // Outside a paint event painting goes nowhere, harmlessly.
    CPaintDC dc(dialog.get());
    EXPECT_TRUE(dc.DrawIcon(0, 0, dialog->m_hIcon));
}

TEST_F(DialogTest, ShowsAProgressPositionWithinItsRange)
{
    auto* bar = qobject_cast<QProgressBar*>(Control(IDC_PROGRESS));
    EXPECT_FALSE(bar->isTextVisible());
    const auto shownFraction = [bar] {
        return double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum());
    };
    dialog->m_progress.SetRange(1, 5);
    EXPECT_EQ(dialog->m_progress.SetStep(1), 10);
    struct Case {
        int pos;
        double shown;
    };
    for (const Case& c : {Case{0, 0.0}, Case{1, 0.0}, Case{3, 0.5}, Case{5, 1.0}, Case{9, 1.0}}) {
        SCOPED_TRACE(c.pos);
        dialog->m_progress.SetPos(c.pos);
        EXPECT_EQ(dialog->m_progress.GetPos(), c.pos);
        EXPECT_DOUBLE_EQ(shownFraction(), c.shown);
    }
    dialog->m_progress.SetRange(3, 3);
    EXPECT_DOUBLE_EQ(shownFraction(), 0.0);  // empty, not busy
}

// ---------------------------------------------------------------------------
// Initialisation data

TEST(DialogInit, FillsDropDownListsOrEndsTheDialogWithMinusOne)
{
    const std::vector<BYTE> two = InitRecord(IDC_CHOICE, "One") + InitRecord(IDC_CHOICE, "Two");
    const std::vector<BYTE> cut = InitRecord(IDC_CHOICE, "One");
    struct Case {
        const char* name;
        std::vector<BYTE> data;
        bool opens;
    };
    const Case cases[] = {
        {"two records", two + kInitDataEnd, true},
        {"no records", kInitDataEnd, true},
        {"no end", two, false},
        {"cut in a record's head", two + std::vector<BYTE>(cut.begin(), cut.begin() + 5), false},
        {"cut in a record's text", two + std::vector<BYTE>(cut.begin(), cut.end() - 1), false},
        {"text without its NUL", two + std::vector<BYTE>{0xF6, 0x03, 0x03, 0x04, 2, 0, 0, 0, 'a', 'b', 0, 0}, false},
        {"other command", two + InitRecord(IDC_CHOICE, "x", 0x0180) + kInitDataEnd, false},
        {"record for a list box", two + InitRecord(IDC_SORTED_LIST, "x") + kInitDataEnd, false},
        {"record for no control", two + InitRecord(4242, "x") + kInitDataEnd, false},
    };
    UINT id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterTestDialog(++id, c.data);
        CTestDlg dialog(id);
        EXPECT_EQ(dialog.Create(), BOOL(c.opens));
        EXPECT_TRUE(dialog.initRanToEnd);
        EXPECT_EQ(dialog.IsEnded(), !c.opens);
        if (!c.opens) {
            EXPECT_EQ(dialog.GetEndCode(), -1);
            EXPECT_EQ(dialog.GetSafeWindow(), nullptr);
            continue;
        }
        const int expectedCount = c.data.size() > 2 ? 2 : 0;
        ASSERT_EQ(dialog.m_cbChoice.GetCount(), expectedCount);
        CString text;
        for (int i = 0; i < expectedCount; ++i) {
            dialog.m_cbChoice.GetLBText(i, text);
            EXPECT_EQ(text, i == 0 ? "One" : "Two");
        }
        EXPECT_EQ(dialog.m_cbChoice.GetCurSel(), -1);
        dialog.EndDialog(IDCANCEL);
    }
}

TEST(DialogInit, EndsWithMinusOneWhenTheFirstExchangeFails)
{
    CTestDlg dialog;
    dialog.bindMissingControl = true;
    EXPECT_FALSE(dialog.Create());
    EXPECT_EQ(dialog.GetEndCode(), -1);
    EXPECT_TRUE(dialog.initRanToEnd);
}

TEST(DialogInit, FillsItsListsInRecordOrderOrSorted)
{
    CTestDlg dialog;
    ASSERT_TRUE(dialog.Create());
    const auto items = [](const CComboBox& combo) {
        std::vector<std::string> texts;
        CString text;
        for (int i = 0; i < combo.GetCount(); ++i) {
            combo.GetLBText(i, text);
            texts.push_back(text.str());
        }
        return texts;
    };
    EXPECT_EQ(items(dialog.m_cbChoice), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(items(dialog.m_cbSorted), (std::vector<std::string>{"Alpha", "beta"}));
}
