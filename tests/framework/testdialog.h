// A small dialog of the tests' own, with one control of every kind, and a
// fixture that runs it live, driven through the framework's test module.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/afxres.h"
#include "framework/afxtest.h"

inline constexpr UINT IDD_TEST = 101;  // help context 0x20065
inline constexpr UINT IDI_TEST = 901;

inline constexpr int IDC_SORTED_LIST = 1001;
inline constexpr int IDC_PLAIN_LIST = 1002;  // no tab stop, keeps the order of addition
inline constexpr int IDC_GO = 1003;          // disabled when created
inline constexpr int IDC_LABEL = 1008;
inline constexpr int IDC_PROGRESS = 1009;
inline constexpr int IDC_SORTED_COMBO = 1010;
inline constexpr int IDC_CHOICE = 1014;
inline constexpr int IDC_TAG = 1021;  // read-only edit field

// The template; the tests register it under further numbers with other
// initialisation data.
const DialogTemplate& TestTemplate();
// Registers template number id with the given initialisation data.
void RegisterTestDialog(UINT id, std::span<const BYTE> initData);

// Initialisation data: one record adding text to control id, and the end.
std::vector<BYTE> InitRecord(int id, std::string_view text, WORD command = DLGINIT_ADDSTRING);
inline const std::vector<BYTE> kInitDataEnd = {0, 0};
std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b);

// (notification code, control id)
using Notification = std::pair<UINT, int>;

class CTestDlg : public CDialog {
public:
    explicit CTestDlg(UINT templateId = IDD_TEST);

    CListBox m_lbSorted;
    CListBox m_lbPlain;
    CButton m_btnGo;
    CComboBox m_cbSorted;
    CComboBox m_cbChoice;
    CProgressCtrl m_progress;
    CString m_strLabel;
    CString m_strTag;
    HICON m_hIcon;

    // What happened, for the tests to check.
    std::vector<Notification> notifications;
    bool initRanToEnd = false;
    bool closeHandled = false;

    // Ways to make the dialog misbehave or act during its initialisation.
    bool bindMissingControl = false;
    bool failReadBack = false;
    bool paintIcon = false;
    const char* messageDuringInit = nullptr;
    std::function<void()> duringExchange;

    BOOL OnWndMsg(UINT message, UINT code, int id, LRESULT* result) override;

    void OnPaint();
    HICON OnQueryDragIcon() { return m_hIcon; }
    void OnClose();
    void OnSelchangeSorted() { notifications.emplace_back(LBN_SELCHANGE, IDC_SORTED_LIST); }
    void OnSelchangeSortedCombo() { notifications.emplace_back(CBN_SELCHANGE, IDC_SORTED_COMBO); }
    void OnSelchangeChoice() { notifications.emplace_back(CBN_SELCHANGE, IDC_CHOICE); }
    void OnGo() { notifications.emplace_back(BN_CLICKED, IDC_GO); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

// A live test dialog, the main window, with the keyboard focus in it.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Checks that no window is left open once the dialog is gone.
    void TearDown() override;

    // Moves the keyboard focus to the control with Tab, as a person would.
    void TabTo(int id);

    std::unique_ptr<CTestDlg> dialog;
    std::unique_ptr<afxtest::Driver> ui;
};
