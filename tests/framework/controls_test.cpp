// List boxes, drop-down lists and buttons: sorting, exact bytes, and
// notifications that only the user's own actions raise.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>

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
// How they show: UTF-8 where valid, Windows-1252 otherwise.
const QStringList kShown = {"a",
                            "b",
                            QString::fromUtf8("Euro\u20AC"),
                            "Valve10",
                            "VALVE10",
                            "Valve2",
                            "ventil",
                            QString::fromUtf8("Ventil_\u00E4"),
                            QString::fromUtf8("Ventil_\u00E4")};

QStringList Shown(const QAbstractItemModel* model)
{
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) shown.append(model->index(row, 0).data().toString());
    return shown;
}

}  // namespace

TEST_F(DialogTest, SortedListsSortOnInsertionAndKeepTheBytes)
{
    struct List {
        const char* name;
        std::function<int(const char*)> add;
        std::function<std::string(int)> text;
        const QAbstractItemModel* model;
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
         qobject_cast<QListView*>(Control(IDC_SORTED_LIST))->model()},
        {"drop-down list", [&](const char* s) { return combo.AddString(s); },
         [&](int i) {
             CString t;
             combo.GetLBText(i, t);
             return t.str();
         },
         qobject_cast<QComboBox*>(Control(IDC_SORTED_COMBO))->model()},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.name);
        for (const Added& added : kAdded) EXPECT_EQ(list.add(added.item), added.position) << added.item;
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < kSorted.size(); ++i) texts.push_back(list.text(int(i)));
        EXPECT_EQ(texts, kSorted);
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown(list.model), kShown);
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
    QCoreApplication::processEvents();
    auto* view = qobject_cast<QListView*>(Control(IDC_SORTED_LIST));
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_FALSE(view->selectionModel()->hasSelection());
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
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->notifications.empty());

    // The user's clicks and keys do, even on the item already selected.
    using N = std::vector<Notification>;
    ClickItem(IDC_SORTED_LIST, 1);
    EXPECT_EQ(dialog->m_lbSorted.GetCurSel(), 1);
    ClickItem(IDC_SORTED_LIST, 1);
    Press(Qt::Key_Down);
    EXPECT_EQ(dialog->m_lbSorted.GetCurSel(), 2);
    EXPECT_EQ(
        dialog->notifications,
        (N{{LBN_SELCHANGE, IDC_SORTED_LIST}, {LBN_SELCHANGE, IDC_SORTED_LIST}, {LBN_SELCHANGE, IDC_SORTED_LIST}}));

    dialog->notifications.clear();
    Control(IDC_CHOICE)->setFocus();
    Press(Qt::Key_Down);  // on the closed list
    EXPECT_EQ(dialog->m_cbChoice.GetCurSel(), 2);
    ClickOn(IDC_CHOICE);  // opens it
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Press(Qt::Key_Return);  // takes the item already chosen
    EXPECT_EQ(dialog->m_cbChoice.GetCurSel(), 2);
    ClickOn(IDC_GO);
    Control(IDC_GO)->setFocus();
    Press(Qt::Key_Space);
    EXPECT_EQ(
        dialog->notifications,
        (N{{CBN_SELCHANGE, IDC_CHOICE}, {CBN_SELCHANGE, IDC_CHOICE}, {BN_CLICKED, IDC_GO}, {BN_CLICKED, IDC_GO}}));

    // A user's action that arrives while a data exchange runs is dropped.
    dialog->notifications.clear();
    dialog->duringExchange = [this] { QTest::keyClick(Control(IDC_CHOICE), Qt::Key_Up); };
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->m_cbChoice.GetCurSel(), 1);
    EXPECT_TRUE(dialog->notifications.empty());
}
