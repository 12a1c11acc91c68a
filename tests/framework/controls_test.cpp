// List boxes, drop-down lists and buttons: sorting, exact bytes, and
// notifications that only the user's own actions raise.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "testdialog.h"

namespace {

// Adds the items in this order; each lands at its sorted place.
struct Added {
    const char* item;
    int position;
};
constexpr Added kAdded[] = {
    {"b", 0},           {"Valve2", 1}, {"Valve10", 1},         {"a", 0},        {"VALVE10", 3},
    {"Ventil_\xE4", 5}, {"ventil", 5}, {"Ventil_\xC3\xA4", 6}, {"Euro\x80", 2},
};
const std::vector<std::string> kSorted = {"a",      "b",      "Euro\x80",        "Valve10",    "VALVE10",
                                          "Valve2", "ventil", "Ventil_\xC3\xA4", "Ventil_\xE4"};
// How they show: Windows draws every byte in its code page (Windows-1252
// here); Linux, whose texts are UTF-8, takes valid UTF-8 as such.
#ifdef _WIN32
constexpr const char* kShownUtf8 = "Ventil_\u00C3\u00A4";
#else
constexpr const char* kShownUtf8 = "Ventil_\u00E4";
#endif
const std::vector<std::string> kShown = {"a",      "b",      "Euro\u20AC", "Valve10",      "VALVE10",
                                         "Valve2", "ventil", kShownUtf8,   "Ventil_\u00E4"};

}  // namespace

TEST_F(DialogTest, SortedListsSortOnInsertionAndKeepTheBytes)
{
    struct List {
        const char* name;
        std::function<int(const char*)> add;
        std::function<std::string(int)> text;
        int id;
    };
    CListBox& listBox = dialog->m_lbSorted;
    CComboBox& combo = dialog->m_cbSorted;
    combo.ResetContent();
    const List lists[] = {
        {"list box", [&](const char* s) { return listBox.AddString(s); },
         [&](int i) {
             CString t;
             listBox.GetText(i, t);
             return t.str();
         },
         IDC_SORTED_LIST},
        {"drop-down list", [&](const char* s) { return combo.AddString(s); },
         [&](int i) {
             CString t;
             combo.GetLBText(i, t);
             return t.str();
         },
         IDC_SORTED_COMBO},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.name);
        for (const Added& added : kAdded) EXPECT_EQ(list.add(added.item), added.position) << added.item;
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < kSorted.size(); ++i) texts.push_back(list.text(int(i)));
        EXPECT_EQ(texts, kSorted);
        EXPECT_EQ(ui->ShownItems(list.id), kShown);
    }
}

TEST_F(DialogTest, LongSortedListsMatchAnInsertionOneByOne)
{
    // Thousands of names in runs and in scattered order, with repeats that
    // differ only in case; a plain vector shows where each must land.
    const auto less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    };
    std::vector<std::string> expected;
    unsigned scatter = 1;
    for (int i = 0; i < 3000; ++i) {
        scatter = scatter * 1103515245u + 12345u;
        const std::string name = i % 3 == 0   ? "Object" + std::to_string(i)
                                 : i % 3 == 1 ? "OBJECT" + std::to_string(scatter % 700)
                                              : "object" + std::to_string(scatter % 700);
        const auto at = std::upper_bound(expected.begin(), expected.end(), name, less);
        ASSERT_EQ(dialog->m_lbSorted.AddString(name.c_str()), at - expected.begin()) << name;
        expected.insert(at, name);
    }
    for (int i = 0; i < 3000; ++i) {  // a run that lands in the middle, one after the other
        char name[16];
        std::snprintf(name, sizeof name, "Object5_%04d", i);
        const auto at = std::upper_bound(expected.begin(), expected.end(), name, less);
        ASSERT_EQ(dialog->m_lbSorted.AddString(name), at - expected.begin()) << name;
        expected.insert(at, name);
    }
    CString text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        dialog->m_lbSorted.GetText(static_cast<int>(i), text);
        ASSERT_EQ(text.str(), expected[i]) << i;
    }
}

TEST_F(DialogTest, UnsortedListsKeepTheOrderOfAddition)
{
    for (const Added& added : kAdded) dialog->m_lbPlain.AddString(added.item);
    CString text;
    for (int i = 0; i < dialog->m_lbPlain.GetCount(); ++i) {
        dialog->m_lbPlain.GetText(i, text);
        EXPECT_EQ(text, kAdded[i].item);
    }
}

TEST_F(DialogTest, SelectionFollowsItsItemAndStaysWithinTheList)
{
    CListBox& list = dialog->m_lbSorted;
    for (const char* item : {"b", "d"}) list.AddString(item);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.SetCurSel(1), 1);
    list.AddString("a");  // before the selected "d"
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.SetCurSel(7), -1);  // a list box keeps its selection
    EXPECT_EQ(list.GetCurSel(), 2);
    CString text = "kept?";
    list.GetText(-1, text);
    EXPECT_EQ(text, "");

    CComboBox& combo = dialog->m_cbChoice;
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.SetCurSel(3), -1);  // a drop-down list drops its selection
    EXPECT_EQ(combo.GetCurSel(), -1);

    list.SetCurSel(0);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_TRUE(ui->Items(IDC_SORTED_LIST).empty());
    EXPECT_EQ(ui->CurrentRow(IDC_SORTED_LIST), -1);
}

// Inserting and deleting keep the current item on its item; finding goes
// round the list from the item after the one given, letter case ignored.
TEST_F(DialogTest, ItemsInsertedDeletedAndFoundAlikeInBothKindsOfList)
{
    struct List {
        const char* name;
        CItemContainer& control;
        int id;
    };
    dialog->m_cbSorted.ResetContent();
    const List lists[] = {{"list box", dialog->m_lbSorted, IDC_SORTED_LIST},
                          {"drop-down list", dialog->m_cbSorted, IDC_SORTED_COMBO}};
    for (const List& list : lists) {
        SCOPED_TRACE(list.name);
        CItemContainer& items = list.control;
        for (const char* item : {"Pump", "valve", "Valve2"}) items.AddString(item);
        EXPECT_EQ(items.SetCurSel(1), 1);               // "valve"
        EXPECT_EQ(items.InsertString(0, "zeta"), 0);    // where it is told, sorted list or not
        EXPECT_EQ(items.InsertString(-1, "Alpha"), 4);  // at the end
        EXPECT_EQ(items.InsertString(6, "past"), -1);   // past the end
        EXPECT_EQ(items.GetCurSel(), 2);
        EXPECT_EQ(ui->Items(list.id), (std::vector<std::string>{"zeta", "Pump", "valve", "Valve2", "Alpha"}));

        EXPECT_EQ(items.FindString(-1, "VALVE"), 2);
        EXPECT_EQ(items.FindString(2, "valve"), 3);
        EXPECT_EQ(items.FindString(3, "valve"), 2);  // round to the start
        EXPECT_EQ(items.FindString(-1, "valves"), -1);
        EXPECT_EQ(items.FindString(4, ""), 0);

        EXPECT_EQ(items.DeleteString(0), 4);
        EXPECT_EQ(items.GetCurSel(), 1);  // still "valve"
        EXPECT_EQ(items.DeleteString(1), 3);
        EXPECT_EQ(items.GetCurSel(), -1);  // went with its item
        EXPECT_EQ(items.DeleteString(3), -1);
        EXPECT_EQ(ui->Items(list.id), (std::vector<std::string>{"Pump", "Valve2", "Alpha"}));
        EXPECT_EQ(ui->ShownItems(list.id), (std::vector<std::string>{"Pump", "Valve2", "Alpha"}));
    }
}

// A list far longer than it shows: a click reaches an item that had to be
// scrolled to, and the keys move as in a list box, a page being the rows in
// view less one.
TEST_F(DialogTest, KeysAndClicksWalkALongListBox)
{
    CListBox& list = dialog->m_lbSorted;
    char name[16];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(name, sizeof name, "Item%03d", i);
        list.AddString(name);
    }
    ui->Choose(IDC_SORTED_LIST, "Item250");
    EXPECT_EQ(list.GetCurSel(), 250);
    ui->Choose(IDC_SORTED_LIST, "Item003");
    EXPECT_EQ(list.GetCurSel(), 3);

    ui->Press(VK_HOME);
    EXPECT_EQ(list.GetCurSel(), 0);
    ui->Press(VK_NEXT);
    const int page = list.GetCurSel();
    EXPECT_GT(page, 1);
    ui->Press(VK_NEXT);
    EXPECT_EQ(list.GetCurSel(), 2 * page);
    ui->Press(VK_PRIOR);
    EXPECT_EQ(list.GetCurSel(), page);
    ui->Press(VK_DOWN);
    EXPECT_EQ(list.GetCurSel(), page + 1);
    ui->Press(VK_UP);
    ui->Press(VK_UP);
    EXPECT_EQ(list.GetCurSel(), page - 1);
    ui->Press(VK_END);
    EXPECT_EQ(list.GetCurSel(), 299);
    ui->Press(VK_NEXT);
    ui->Press(VK_DOWN);
    EXPECT_EQ(list.GetCurSel(), 299);
    ui->Choose(IDC_SORTED_LIST, "Item298");  // in view once the end is
    EXPECT_EQ(list.GetCurSel(), 298);
    ui->Press(VK_HOME);
    ui->Press(VK_UP);
    EXPECT_EQ(list.GetCurSel(), 0);
}

TEST_F(DialogTest, OnlyTheUsersOwnActionsNotify)
{
    // Whatever the program does, nothing is notified.
    dialog->m_lbSorted.AddString("Motor");
    dialog->m_lbSorted.AddString("Pump");
    dialog->m_lbSorted.AddString("Valve");
    dialog->m_lbSorted.SetCurSel(0);
    dialog->m_cbChoice.SetCurSel(1);
    dialog->m_cbSorted.ResetContent();
    dialog->m_cbSorted.AddString("Picture");
    dialog->m_btnGo.EnableWindow(TRUE);
    dialog->GetDlgItem(IDC_LABEL)->SetWindowText("text");
    dialog->UpdateData(FALSE);
    afxtest::ProcessEvents();
    EXPECT_TRUE(dialog->notifications.empty());

    // The user's clicks and keys do, even on the item already selected.
    using N = std::vector<Notification>;
    ui->Choose(IDC_SORTED_LIST, "Pump");
    EXPECT_EQ(dialog->m_lbSorted.GetCurSel(), 1);
    ui->Choose(IDC_SORTED_LIST, "Pump");
    ui->Press(VK_DOWN);
    EXPECT_EQ(dialog->m_lbSorted.GetCurSel(), 2);
    EXPECT_EQ(
        dialog->notifications,
        (N{{LBN_SELCHANGE, IDC_SORTED_LIST}, {LBN_SELCHANGE, IDC_SORTED_LIST}, {LBN_SELCHANGE, IDC_SORTED_LIST}}));

    dialog->notifications.clear();
    TabTo(IDC_CHOICE);
    ui->Press(VK_DOWN);  // on the closed list
    EXPECT_EQ(dialog->m_cbChoice.GetCurSel(), 2);
    ui->Click(IDC_CHOICE);  // opens it
    ASSERT_TRUE(ui->IsListOpen(IDC_CHOICE));
    ui->Press(VK_RETURN);  // takes the item already chosen
    EXPECT_FALSE(ui->IsListOpen(IDC_CHOICE));
    EXPECT_EQ(dialog->m_cbChoice.GetCurSel(), 2);
    ui->Click(IDC_GO);
    TabTo(IDC_GO);
    ui->Press(VK_SPACE);
#ifdef _WIN32
    // The system's drop-down list closes on Enter with a CBN_SELENDOK only
    // when its item did not change.
    EXPECT_EQ(dialog->notifications, (N{{CBN_SELCHANGE, IDC_CHOICE}, {BN_CLICKED, IDC_GO}, {BN_CLICKED, IDC_GO}}));
#else
    EXPECT_EQ(
        dialog->notifications,
        (N{{CBN_SELCHANGE, IDC_CHOICE}, {CBN_SELCHANGE, IDC_CHOICE}, {BN_CLICKED, IDC_GO}, {BN_CLICKED, IDC_GO}}));
#endif

    // A user's action that arrives while a data exchange runs is dropped.
    dialog->notifications.clear();
    TabTo(IDC_CHOICE);
    dialog->duringExchange = [this] { ui->Press(VK_UP); };
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->m_cbChoice.GetCurSel(), 1);
    EXPECT_TRUE(dialog->notifications.empty());
}
