/*
 * Builds the tests' dialog and runs it for the fixture. Static initialisation registers one
 * constant template with its initialisation data and icon, which have to be there before a
 * CTestDlg is constructed and created. Messages go through the dialog's own map first and then to
 * CDialog, while the data exchange ties the controls to the members and acts on the switches a
 * test has set. The fixture creates the dialog as the main window, puts a driver on top of it, and
 * takes both down in the reverse order.
 */
#include "testdialog.h"

namespace {

constexpr DWORD kSortedList = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT;
constexpr DWORD kPlainList = WS_BORDER | LBS_NOTIFY;
constexpr DWORD kLabel = WS_BORDER | SS_LEFT | SS_CENTERIMAGE | SS_SUNKEN;
constexpr DWORD kButton = WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kSortedCombo = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT;
constexpr DWORD kChoice = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kTag = WS_BORDER | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL | ES_READONLY;

constexpr DialogItemTemplate kItems[] = {
    {ControlKind::ListBox, IDC_SORTED_LIST, nullptr, 7, 7, 100, 80, kSortedList},
    {ControlKind::StaticText, IDC_LABEL, "Placeholder", 7, 90, 100, 12, kLabel},
    {ControlKind::ListBox, IDC_PLAIN_LIST, nullptr, 113, 7, 60, 40, kPlainList},
    {ControlKind::PushButton, IDC_GO, "Go", 113, 50, 60, 14, kButton},
    {ControlKind::DropDownList, IDC_SORTED_COMBO, nullptr, 180, 7, 80, 60, kSortedCombo},
    {ControlKind::DropDownList, IDC_CHOICE, nullptr, 180, 30, 80, 44, kChoice},
    {ControlKind::EditField, IDC_TAG, nullptr, 180, 60, 80, 12, kTag},
    {ControlKind::ProgressBar, IDC_PROGRESS, "Progress1", 7, 110, 253, 10, WS_BORDER},
};

constexpr DialogTemplate kTemplate = {
    "Test dialog",
    0,
    0,
    267,
    128,
    "MS Sans Serif",
    8,
    0,
    FALSE,
    0,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    kItems,
};

// A 32 x 32 icon: red, with a transparent top row.
const char* const* TestIcon()
{
    // Both vectors are static because the caller gets bare pointers: lines points into the strings
    // of rows, so rows is built first and must not change afterwards.
    static const std::vector<std::string> rows = [] {
        // The header gives width, height, number of colours and characters per pixel. With two
        // colour lines and 32 pixel rows that makes 35 strings.
        std::vector<std::string> xpm = {"32 32 2 1", "  c None", "r c #FF0000"};
        xpm.emplace_back(32, ' ');
        for (int i = 1; i < 32; ++i) xpm.emplace_back(32, 'r');
        return xpm;
    }();
    static const std::vector<const char*> lines = [] {
        std::vector<const char*> pointers;
        for (const std::string& row : rows) pointers.push_back(row.c_str());
        return pointers;
    }();
    return lines.data();
}

// Initialised for its side effects; the value itself carries nothing. "beta" is added before
// "Alpha" so that sorting has something to change.
const bool kRegistered = [] {
    const std::vector<BYTE> initData = InitRecord(IDC_CHOICE, "One") + InitRecord(IDC_CHOICE, "Two") +
                                       InitRecord(IDC_CHOICE, "Three") + InitRecord(IDC_SORTED_COMBO, "beta") +
                                       InitRecord(IDC_SORTED_COMBO, "Alpha") + kInitDataEnd;
    RegisterTestDialog(IDD_TEST, initData);
    AfxRegisterIcon(IDI_TEST, TestIcon());
    return true;
}();

constexpr MessageMapEntry<CTestDlg> kMessageMap[] = {
    {WM_PAINT, 0, 0, &CTestDlg::OnPaint},
    {WM_QUERYDRAGICON, 0, 0, &CTestDlg::OnQueryDragIcon},
    {WM_CLOSE, 0, 0, &CTestDlg::OnClose},
    {WM_COMMAND, LBN_SELCHANGE, IDC_SORTED_LIST, &CTestDlg::OnSelchangeSorted},
    {WM_COMMAND, CBN_SELCHANGE, IDC_SORTED_COMBO, &CTestDlg::OnSelchangeSortedCombo},
    {WM_COMMAND, CBN_SELCHANGE, IDC_CHOICE, &CTestDlg::OnSelchangeChoice},
    {WM_COMMAND, BN_CLICKED, IDC_GO, &CTestDlg::OnGo},
};

}  // namespace

const DialogTemplate& TestTemplate()
{
    return kTemplate;
}

// Numbers are written low byte first: id and command in 2 bytes each, then the text's length in 4,
// counting the closing zero. InitRecord(1014, "One") starts with F6 03, has 4 as its length and is
// 2 + 2 + 4 + 4 = 12 bytes long.
std::vector<BYTE> InitRecord(int id, std::string_view text, WORD command)
{
    std::vector<BYTE> record;
    const auto put = [&](unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i) record.push_back(BYTE(value >> (8 * i)));
    };
    put(static_cast<unsigned>(id), 2);
    put(command, 2);
    put(static_cast<unsigned>(text.size() + 1), 4);
    for (const char c : text) record.push_back(BYTE(c));
    record.push_back(0);
    return record;
}

// The left side is taken by value, so it can be extended without changing the caller's vector.
std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void RegisterTestDialog(UINT id, std::span<const BYTE> initData)
{
    AfxRegisterDialog(id, kTemplate);
    AfxRegisterDialogInit(id, initData);
}

// ---------------------------------------------------------------------------

CTestDlg::CTestDlg(UINT templateId) : CDialog(templateId)
{
    m_hIcon = AfxGetApp()->LoadIcon(IDI_TEST);
}

BOOL CTestDlg::OnWndMsg(UINT message, UINT code, int id, LRESULT* result)
{
    return DispatchMessageMap<CTestDlg>(this, kMessageMap, message, code, id, result) ||
           CDialog::OnWndMsg(message, code, id, result);
}

void CTestDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Runs on every exchange, in either direction, and before this class binds its controls.
    if (duringExchange) duringExchange();
    DDX_Control(pDX, IDC_SORTED_LIST, m_lbSorted);
    DDX_Control(pDX, IDC_PLAIN_LIST, m_lbPlain);
    DDX_Control(pDX, IDC_GO, m_btnGo);
    DDX_Control(pDX, IDC_SORTED_COMBO, m_cbSorted);
    DDX_Control(pDX, IDC_CHOICE, m_cbChoice);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Text(pDX, IDC_LABEL, m_strLabel);
    DDX_Text(pDX, IDC_TAG, m_strTag);
    // No item of the template has this id, so the binding finds no control.
    if (bindMissingControl) DDX_Text(pDX, 4242, m_strTag);
    // Fails only when values are read back, after the exchanges above; filling the controls still
    // works.
    if (failReadBack && pDX->m_bSaveAndValidate) pDX->Fail();
}

BOOL CTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (messageDuringInit) AfxMessageBox(messageDuringInit);
    // Set last, so it stays false while the message box is open or if an earlier step throws.
    initRanToEnd = true;
    return TRUE;
}

void CTestDlg::OnPaint()
{
    if (!paintIcon) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    dc.DrawIcon(2, 2, m_hIcon);
}

void CTestDlg::OnClose()
{
    // Recorded before the base class acts on the close.
    closeHandled = true;
    CDialog::OnClose();
}

// ---------------------------------------------------------------------------

void DialogTest::SetUp()
{
    // A driver refers to its dialog, so an earlier one goes before the dialog is replaced. The new
    // driver is made only once Create has succeeded, as a failed assertion returns from here.
    ui.reset();
    dialog = std::make_unique<CTestDlg>();
    AfxGetApp()->m_pMainWnd = dialog.get();
    ASSERT_TRUE(dialog->Create());
    ui = std::make_unique<afxtest::Driver>(*dialog);
}

void DialogTest::TearDown()
{
    // The driver goes before the dialog it refers to. Destroying the dialog must also clear the
    // application's main window pointer, which SetUp set.
    ui.reset();
    dialog.reset();
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    EXPECT_EQ(afxtest::OpenTopLevelWindows(), 0);
}

void DialogTest::TabTo(int id)
{
    // Ten presses are enough to go round the template's five tab stops twice, and keep an
    // unreachable control from looping for ever. A failed assertion leaves only this function, so
    // the calling test goes on.
    for (int i = 0; i < 10 && ui->FocusedId() != id; ++i) ui->Press(VK_TAB);
    ASSERT_EQ(ui->FocusedId(), id);
}
