// Dialogs from templates: layout in dialog units, the window, Tab order,
// initialisation data, data exchange and painting.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "testdialog.h"

namespace {

// The platform's rounding of dialog units to pixels.
int ToPixels(int number, int numerator, int denominator)
{
    // Adding half the denominator before the division rounds to the nearest pixel, halves upwards:
    // 267 units at an average width of 6 are (1602 + 2) / 4 = 401, where the exact value is 400.5.
    // This holds for numbers from zero up only, because integer division cuts towards zero.
    return (number * numerator + denominator / 2) / denominator;
}

}  // namespace

TEST_F(DialogTest, LaysOutControlsInDialogUnitsOfItsFont)
{
    const afxtest::ShownFont font = ui->Font();
    EXPECT_EQ(font.pointSize, 8);
#ifdef _WIN32
    EXPECT_EQ(font.family, "MS Sans Serif");
#endif  // Linux has no "MS Sans Serif": qt_only_test.cpp checks what stands in

    // Position and size are rounded apart, and the far edge is their sum. With an average width of
    // 6, x = 1 and cx = 1 each give 2 pixels, so the right edge is at 4; rounding the 2 units in
    // one go would give 3.
    const auto toPixels = [&](int x, int y, int cx, int cy) {
        const int left = ToPixels(x, font.averageWidth, 4);
        const int top = ToPixels(y, font.height, 8);
        return CRect{left, top, left + ToPixels(cx, font.averageWidth, 4), top + ToPixels(cy, font.height, 8)};
    };

    CRect client;
    dialog->GetClientRect(&client);
    // The template's size is that of the client area, so the frame and the caption come on top of
    // it.
    const CRect whole = toPixels(0, 0, 267, 128);
    EXPECT_EQ(client.Width(), whole.Width());
    EXPECT_EQ(client.Height(), whole.Height());
    // Windows shortens a list box to whole items unless it has LBS_NOINTEGRALHEIGHT.
#ifdef _WIN32
    constexpr bool kWholeItems = true;
#else
    constexpr bool kWholeItems = false;
#endif
    for (const DialogItemTemplate& item : TestTemplate().items) {
        // An id of -1 does not tell one item from another, so there is nothing to look the bounds
        // up by.
        if (item.id == -1) continue;
        SCOPED_TRACE(item.id);
        const CRect expected = toPixels(item.x, item.y, item.cx, item.cy);
        const CRect actual = ui->Bounds(item.id);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.Width(), expected.Width());
        if (item.kind == ControlKind::DropDownList) {  // the closed field only
            EXPECT_LT(actual.Height(), expected.Height());
        } else if (kWholeItems && item.kind == ControlKind::ListBox) {
            EXPECT_LE(actual.Height(), expected.Height());
            // With a font height of 13 the box may lose at most 14 pixels, which leaves 2 pixels
            // for an item being taller than the font.
            EXPECT_GT(actual.Height(), expected.Height() - font.height - 2);  // by less than an item
        } else
            EXPECT_EQ(actual.Height(), expected.Height());
    }
}

TEST_F(DialogTest, OpensAsAFixedCentredWindowWithACloseBoxOnly)
{
    EXPECT_EQ(ui->Caption(), "Test dialog");
    EXPECT_EQ(ui->WindowStyle(), DWORD(WS_CAPTION | WS_SYSMENU));  // no minimise, maximise or sizing frame
    EXPECT_TRUE(ui->HasTaskbarEntry());

    const CRect frame = ui->FrameBounds();
    const CRect screen = afxtest::WorkArea();
    // The sum of two edges is twice their middle, so half the difference of the sums is the
    // distance between the middles. A frame from 100 to 501 on a screen from 0 to 600 gives |601 -
    // 600| / 2 = 0: the odd pixel that cannot be shared out does not count.
    const auto offCentre = [](LONG a0, LONG a1, LONG b0, LONG b1) { return std::abs((a0 + a1) - (b0 + b1)) / 2; };
    EXPECT_LE(offCentre(frame.left, frame.right, screen.left, screen.right) +
                  offCentre(frame.top, frame.bottom, screen.top, screen.bottom),
              2);
}

TEST_F(DialogTest, TabVisitsEnabledTabStopsInTemplateOrder)
{
    // Notes the focus before each Tab, so five entries show four moves, and the fifth Tab leaves
    // the focus one stop past the last entry.
    const auto visits = [&] {
        std::vector<int> order;
        for (int i = 0; i < 5; ++i) {
            order.push_back(ui->FocusedId());
            ui->Press(VK_TAB);
        }
        return order;
    };
    // The first control in Tab order has the focus after the start.
    EXPECT_EQ(ui->FocusedId(), IDC_SORTED_LIST);
    // With the button disabled there are four stops, so the fifth entry shows the way round to the
    // first.
    EXPECT_EQ(visits(), (std::vector<int>{IDC_SORTED_LIST, IDC_SORTED_COMBO, IDC_CHOICE, IDC_TAG, IDC_SORTED_LIST}));

    dialog->m_btnGo.EnableWindow(TRUE);
    // The round above ended one stop past the list box, so the focus has to be brought back for
    // the second round to start at the same place.
    TabTo(IDC_SORTED_LIST);
    EXPECT_EQ(visits(), (std::vector<int>{IDC_SORTED_LIST, IDC_GO, IDC_SORTED_COMBO, IDC_CHOICE, IDC_TAG}));
}

TEST_F(DialogTest, ExchangesTextsBothWaysAndAttachesFieldsOnce)
{
    // The first exchange, in the initialisation, replaced the placeholder.
    EXPECT_EQ(ui->ShownText(IDC_LABEL), "");
    // Kept for the comparison after the later exchanges: each of them passes over the control
    // fields again and must leave an attached one as it is.
    afx::Window* attached = dialog->m_lbSorted.GetSafeWindow();
    ASSERT_NE(attached, nullptr);

    dialog->m_strLabel = "Ventil_\xE4";
    dialog->m_strTag = "A tag name much wider than its field, shown from its start";
    EXPECT_TRUE(dialog->UpdateData(FALSE));
    EXPECT_EQ(ui->ShownText(IDC_LABEL), "Ventil_\u00E4");
    EXPECT_EQ(ui->Text(IDC_TAG), dialog->m_strTag.str());
    EXPECT_EQ(ui->CaretPosition(IDC_TAG), 0);

    // Written to the controls behind the fields' back, so that the fields still hold the old texts
    // and only the read-back can bring the new ones.
    dialog->GetDlgItem(IDC_LABEL)->SetWindowText("Pumpe_\xFC");
    dialog->GetDlgItem(IDC_TAG)->SetWindowText("Tag_\x80");
    EXPECT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_EQ(dialog->m_strLabel, "Pumpe_\xFC");
    EXPECT_EQ(dialog->m_strTag, "Tag_\x80");
    // The field keeps the single byte 0x80, which Windows-1252 shows as the euro sign.
    EXPECT_EQ(ui->ShownText(IDC_TAG), "Tag_\u20AC");
    EXPECT_EQ(dialog->m_lbSorted.GetSafeWindow(), attached);

    // Comes last, because the flag stays set and makes the exchanges that follow fail too.
    dialog->bindMissingControl = true;
    EXPECT_FALSE(dialog->UpdateData(FALSE));
}

TEST_F(DialogTest, DrawsItsIconWhenItPaints)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(AfxGetApp()->LoadIcon(12345), nullptr);
    ASSERT_NE(dialog->m_hIcon, nullptr);
    EXPECT_EQ(dialog->SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dialog->m_hIcon));

    // SetIcon returns the icon it replaces, and the large (TRUE) and small (FALSE) icons are kept
    // apart. So the second call still returns null although a large icon is set, and only the
    // third finds a predecessor.
    EXPECT_EQ(dialog->SetIcon(dialog->m_hIcon, TRUE), nullptr);
    EXPECT_EQ(dialog->SetIcon(dialog->m_hIcon, FALSE), nullptr);
    EXPECT_EQ(dialog->SetIcon(dialog->m_hIcon, TRUE), dialog->m_hIcon);
    EXPECT_TRUE(ui->HasIcon());

    // Drawn at (2, 2) at its size, in the corner that no control covers.
    dialog->paintIcon = true;
    constexpr std::uint32_t kRed = 0xFF0000;
    // With the icon's corner at (2, 2) this is its pixel (4, 4). The next check hits its top row,
    // and the last one the first column to the right of it, at x = 34.
    EXPECT_EQ(ui->PixelColor(6, 6), kRed);
    EXPECT_NE(ui->PixelColor(6, 2), kRed);  // the transparent row
    EXPECT_NE(ui->PixelColor(2 + 32, 6), kRed);

    // Outside a paint event painting goes nowhere, harmlessly.
    CPaintDC dc(dialog.get());
    EXPECT_TRUE(dc.DrawIcon(0, 0, dialog->m_hIcon));
}

TEST_F(DialogTest, ShowsAProgressPositionWithinItsRange)
{
    dialog->m_progress.SetRange(1, 5);
    // SetStep returns the step it replaces, which is 10 until one is set.
    EXPECT_EQ(dialog->m_progress.SetStep(1), 10);
    struct Case {
        int pos;
        double shown;
    };
    // The share shown is (position - lower) / (upper - lower), kept between 0 and 1: position 3 in
    // 1 to 5 gives 2 / 4 = 0.5, while 0 and 9 show as empty and full.
    for (const Case& c : {Case{0, 0.0}, Case{1, 0.0}, Case{3, 0.5}, Case{5, 1.0}, Case{9, 1.0}}) {
        SCOPED_TRACE(c.pos);
        dialog->m_progress.SetPos(c.pos);
#ifdef _WIN32
        EXPECT_EQ(dialog->m_progress.GetPos(), std::clamp(c.pos, 1, 5));  // the system's bar keeps within its range
#else
        // Here the position is given back as it was set, 9 included; only the bar drawn from it
        // stays within the range.
        EXPECT_EQ(dialog->m_progress.GetPos(), c.pos);
#endif
        EXPECT_DOUBLE_EQ(ui->ProgressShown(IDC_PROGRESS), c.shown);
    }
    // Both ends are equal, so there is no span to divide by and the share shown has to be settled
    // as a case of its own.
    dialog->m_progress.SetRange(3, 3);
    EXPECT_DOUBLE_EQ(ui->ProgressShown(IDC_PROGRESS), 0.0);  // empty, not busy
}

// ---------------------------------------------------------------------------
// Initialisation data

TEST(DialogInit, FillsDropDownListsOrEndsTheDialogWithMinusOne)
{
    // Has no end mark, so that each case below can add the mark, leave it out or put something
    // broken before it.
    const std::vector<BYTE> two = InitRecord(IDC_CHOICE, "One") + InitRecord(IDC_CHOICE, "Two");
    // The record to be cut: its first 5 bytes stop within the head, and all but its last byte stop
    // within the text. Two whole records precede it, so a good start must not save bad data.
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
    // Each case registers its template under an id of its own, from 201 up, so none meets the data
    // of another.
    UINT id = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterTestDialog(++id, c.data);
        CTestDlg dialog(id);
        EXPECT_EQ(dialog.Create(), BOOL(c.opens));
        // Bad data ends the dialog but does not break off its initialisation, so code there must
        // cope with a dialog that has already ended.
        EXPECT_TRUE(dialog.initRanToEnd);
        EXPECT_EQ(dialog.IsEnded(), !c.opens);
        if (!c.opens) {
            EXPECT_EQ(dialog.GetEndCode(), -1);
            // A dialog that fails to open has no window left when Create returns, so there are no
            // lists to look at.
            EXPECT_EQ(dialog.GetSafeWindow(), nullptr);
            continue;
        }
        // Only the first two cases get this far. Data of no more than two bytes is the bare end
        // mark; the longer data holds "One" and "Two".
        const int expectedCount = c.data.size() > 2 ? 2 : 0;
        ASSERT_EQ(dialog.m_cbChoice.GetCount(), expectedCount);
        CString text;
        for (int i = 0; i < expectedCount; ++i) {
            dialog.m_cbChoice.GetLBText(i, text);
            EXPECT_EQ(text, i == 0 ? "One" : "Two");
        }
        // Filling a list selects nothing.
        EXPECT_EQ(dialog.m_cbChoice.GetCurSel(), -1);
        dialog.EndDialog(IDCANCEL);
    }
}

TEST(DialogInit, EndsWithMinusOneWhenTheFirstExchangeFails)
{
    CTestDlg dialog;
    // Must be set before Create, which runs the initialisation and with it the first exchange.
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

    // In the order of later additions, not a language's: byte by byte "\xC4"
    // (A with diaeresis) comes after every ASCII letter, and '_' before 'a'.
    RegisterTestDialog(260, InitRecord(IDC_SORTED_COMBO, "Birne") + InitRecord(IDC_SORTED_COMBO, "\xC4pfel") +
                                InitRecord(IDC_SORTED_COMBO, "ab") + InitRecord(IDC_SORTED_COMBO, "a_c") +
                                kInitDataEnd);
    CTestDlg other(260);
    ASSERT_TRUE(other.Create());
    // Letters compare in lower case: 'p' puts "Apfel" after "a_c" and "ab", and 'a' puts it before
    // "Birne", hence position 2. The direction of folding matters, since '_' (0x5F) lies between
    // the capitals and the small letters: in upper case "ab" would come before "a_c".
    EXPECT_EQ(other.m_cbSorted.AddString("Apfel"), 2);
    EXPECT_EQ(items(other.m_cbSorted), (std::vector<std::string>{"a_c", "ab", "Apfel", "Birne", "\xC4pfel"}));
}
