/*
 * Runs the dialog window from opening to closing and routes its events. OnWndMsg tries kMessageMap
 * first and falls back to the base class. OnInitDialog connects to the project, fills the picture
 * list only if that succeeds, and sets the opening choices; OnClose gives the connection back.
 * Strings set in members reach the screen only through UpdateData(FALSE), which runs
 * DoDataExchange.
 */
#include "dialog/RetuneDlg.h"

#include <cstdint>

namespace {

constexpr MessageMapEntry<CRetuneDlg> kMessageMap[] = {
    {WM_PAINT, 0, 0, &CRetuneDlg::OnPaint},
    {WM_QUERYDRAGICON, 0, 0, &CRetuneDlg::OnQueryDragIcon},
    {WM_CLOSE, 0, 0, &CRetuneDlg::OnClose},
    {WM_COMMAND, CBN_SELCHANGE, IDC_PICTURE, &CRetuneDlg::OnSelchangePicture},
    {WM_COMMAND, LBN_SELCHANGE, IDC_OBJECTS, &CRetuneDlg::OnSelchangeObjects},
    {WM_COMMAND, LBN_SELCHANGE, IDC_PROPERTIES, &CRetuneDlg::OnSelchangeProperties},
    {WM_COMMAND, BN_CLICKED, IDC_CHANGE, &CRetuneDlg::OnChange},
};

// The choices the dialog opens with, as list positions.
constexpr int kDefaultFromCycle = 2;       // "500 ms"
// Like the other defaults, this is a position, not a code: reordering the list changes what it
// selects.
constexpr int kDefaultToCycle = 4;         // "2 s"
constexpr int kDefaultPropertyFilter = 0;  // "Selected Property"
constexpr int kDefaultScope = 0;           // "Object"

}  // namespace

CRetuneDlg::CRetuneDlg(CWnd* parent) : CDialog(IDD_RETUNE_DIALOG, parent)
{
    m_strProjectPath = "";
    m_strCycleType = "";
    m_strLinkType = "";
    m_strTagName = "";
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CRetuneDlg::~CRetuneDlg() = default;

BOOL CRetuneDlg::OnWndMsg(UINT message, UINT code, int id, LRESULT* result)
{
    // The base class is asked only when the table dispatch returns false.
    return DispatchMessageMap<CRetuneDlg>(this, kMessageMap, message, code, id, result) ||
           CDialog::OnWndMsg(message, code, id, result);
}

void CRetuneDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHANGE, m_btnChange);
    DDX_Control(pDX, IDC_SCOPE, m_cbScope);
    DDX_Control(pDX, IDC_TO_CYCLE, m_cbToCycle);
    DDX_Control(pDX, IDC_FROM_CYCLE, m_cbFromCycle);
    DDX_Control(pDX, IDC_PROPERTY_FILTER, m_cbPropertyFilter);
    DDX_Control(pDX, IDC_PROPERTIES, m_lbProperties);
    DDX_Control(pDX, IDC_OBJECTS, m_lbObjects);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_PICTURE, m_cbPicture);
    DDX_Text(pDX, IDC_PROJECT_PATH, m_strProjectPath);
    DDX_Text(pDX, IDC_CYCLE_TYPE, m_strCycleType);
    DDX_Text(pDX, IDC_LINK_TYPE, m_strLinkType);
    DDX_Text(pDX, IDC_TAG_NAME, m_strTagName);
}

BOOL CRetuneDlg::OnInitDialog()
{
    // Has to come first: the base class runs the initial data exchange, which attaches the control
    // members used below.
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    const ConnectStatus status = ConnectProject();
    ASSERT(status == CONNECT_OK);
    if (const CString problem = ConnectionProblem(status); !problem.IsEmpty())
        AfxMessageBox(problem, ConnectionProblemKind(status));

    // Without a whole connection nothing can be browsed: the path is shown,
    // the picture list stays empty.
    if (status == CONNECT_OK)
        BuildPictureCatalogue();
    else
        m_strProjectPath = g_szProjectFile;

    // Shows m_strProjectPath, which both branches above have set.
    UpdateData(FALSE);

    // SetCurSel sends no selection-change notification, so no handler runs for these defaults.
    m_cbFromCycle.SetCurSel(kDefaultFromCycle);
    m_cbToCycle.SetCurSel(kDefaultToCycle);
    m_cbPropertyFilter.SetCurSel(kDefaultPropertyFilter);
    m_cbScope.SetCurSel(kDefaultScope);

    return TRUE;  // the focus goes to the first control in Tab order
}

CPoint IconPosition(const CRect& client, int iconWidth, int iconHeight)
{
    // Adding 1 rounds an odd gap up: a client width of 37 and an icon of 32 give 6 / 2 = 3. A
    // client of 28 gives -3 / 2 = -1.
    const std::int32_t x = (client.Width() - iconWidth + 1) / 2;
    const std::int32_t y = (client.Height() - iconHeight + 1) / 2;
    return {x, y};
}

void CRetuneDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Created only after the IsIconic test, because its constructor calls BeginPaint, which would
    // leave the base class's OnPaint no invalid region to draw.
    CPaintDC dc(this);
    // Has the background behind the icon painted before the icon is drawn over it.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const CPoint at = IconPosition(rect, cxIcon, cyIcon);
    dc.DrawIcon(at.x, at.y, m_hIcon);
}

HICON CRetuneDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CRetuneDlg::OnClose()
{
    // Comes before the base class handles the close, and runs whatever status ConnectProject
    // returned.
    DisconnectProject();
    CDialog::OnClose();
}
