// Dialogs made by the system's dialog manager from their templates; the
// window procedure hands the messages to the owner's event table.
#include <algorithm>
#include <utility>

#include "framework/win/platform.h"
#include "framework/win/window.h"

namespace {

// Posted to the dialog when a list holds its redrawing: handled once the
// program waits for input again.
constexpr UINT kReleaseRedraw = WM_APP + 1;

std::optional<ControlKind> KindOfClass(HWND control)
{
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    for (const ControlClass& known : kControlClasses) {
        if (lstrcmpiA(name, known.name) == 0) return known.kind;
    }
    return std::nullopt;
}

// Centres the window with its frame in the primary screen's work area,
// keeping its top left corner inside it.
void CentreOnScreen(HWND hwnd)
{
    RECT area{};
    RECT window{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) || !GetWindowRect(hwnd, &window)) return;
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    const LONG x = std::max(area.left, area.left + (area.right - area.left - width) / 2);
    const LONG y = std::max(area.top, area.top + (area.bottom - area.top - height) / 2);
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window of a control of the kind given, made by the system.
std::unique_ptr<afx::Window> MakeControl(afx::DialogWindow& dialog, HWND control, int id,
                                         std::optional<ControlKind> kind)
{
    if (kind == ControlKind::ListBox || kind == ControlKind::DropDownList)
        return std::make_unique<afx::ListWindow>(dialog, control, id, *kind);
    if (kind == ControlKind::ProgressBar) return std::make_unique<afx::ProgressWindow>(dialog, control, id, kind);
    return std::make_unique<afx::Window>(dialog, control, id, kind);
}

std::vector<afx::DialogWindow*>& LiveDialogs()
{
    static auto* const dialogs = new std::vector<afx::DialogWindow*>;
    return *dialogs;
}

}  // namespace

namespace afx {

DialogWindow::DialogWindow(CDialog& owner) : Window(*this, nullptr, 0, std::nullopt), DialogWindowBase(owner)
{
    LiveDialogs().push_back(this);
}

DialogWindow::~DialogWindow()
{
    std::erase(LiveDialogs(), this);
    CloseHelp();
    DetachFields();
    m_controls.clear();
    if (m_hwnd) {
        CloseMessageBoxes(m_hwnd);
        SetWindowLongPtrA(m_hwnd, DWLP_USER, 0);
        DestroyWindow(m_hwnd);
    }
}

bool DialogWindow::Create(UINT templateId)
{
    const std::vector<BYTE> bytes = DialogTemplateBytes(templateId);
    if (bytes.empty()) return false;
    m_templateId = templateId;
    // The window procedure learns of this object with WM_INITDIALOG.
    const HWND hwnd = CreateDialogIndirectParamA(ProgramInstance(), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                                 nullptr, &DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr && m_hwnd == hwnd;
}

DialogWindow* DialogWindow::FromHandle(HWND hwnd)
{
    for (DialogWindow* dialog : LiveDialogs()) {
        if (hwnd && dialog->m_hwnd == hwnd) return dialog;
    }
    return nullptr;
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogWindow* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<DialogWindow*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        dialog->m_hwnd = hwnd;
    } else {
        dialog = reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    return dialog ? dialog->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR DialogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    switch (message) {
    case WM_INITDIALOG:
        FindControls();
        m_focusFirstControl = Send(WM_INITDIALOG) != 0;
        if (initFailed && !m_owner.IsEnded()) m_owner.EndDialog(-1);
        return FALSE;  // the focus is given when the window is shown
    case WM_COMMAND: {
        const UINT code = HIWORD(wParam);
        const int id = LOWORD(wParam);
        if (lParam != 0 && quiet > 0) return TRUE;
        return m_owner.OnWndMsg(WM_COMMAND, code, id, &result);
    }
    case WM_NCDESTROY: m_hwnd = nullptr; return FALSE;
    case kReleaseRedraw: ReleaseRedraw(); return TRUE;
    case WM_QUERYDRAGICON:
        // Returned as the procedure's own result, as the system asks.
        return m_owner.OnWndMsg(message, 0, 0, &result) ? static_cast<INT_PTR>(result) : FALSE;
    default:
        if (!m_owner.OnWndMsg(message, 0, 0, &result)) return FALSE;
        SetWindowLongPtrA(m_hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

void DialogWindow::HoldRedraw(Window& list, bool scrolls)
{
    HWND hwnd = list.Handle();
    if (!list.Is(ControlKind::ListBox) || !IsWindowVisible(hwnd)) return;
    if (std::find(m_held.begin(), m_held.end(), hwnd) == m_held.end()) {
        SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
        m_held.push_back(hwnd);
        if (!m_releasePosted && m_hwnd) m_releasePosted = PostMessageA(m_hwnd, kReleaseRedraw, 0, 0) != 0;
    }
    // A held list given a new current item is out of the screen's reach too,
    // as the system's own WM_SETREDRAW would make it: Wine's list box, told
    // not to redraw, still scrolls its old pixels to bring the item into
    // view, copying one row down the list.
    if (scrolls) {
        SetWindowLongPtrA(hwnd, GWL_STYLE, GetWindowLongPtrA(hwnd, GWL_STYLE) & ~LONG_PTR{WS_VISIBLE});
        m_hidden.push_back(hwnd);
    }
}

void DialogWindow::ReleaseRedraw()
{
    m_releasePosted = false;
    for (HWND list : std::exchange(m_hidden, {})) {
        if (IsWindow(list)) SetWindowLongPtrA(list, GWL_STYLE, GetWindowLongPtrA(list, GWL_STYLE) | WS_VISIBLE);
    }
    for (HWND list : std::exchange(m_held, {})) {
        if (!IsWindow(list)) continue;
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(list, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
    }
}

void DialogWindow::UpdateNow()
{
    m_repaints.Repaint([this] {
        ReleaseRedraw();
        ::UpdateWindow(m_hwnd);
    });
}

// The controls in creation order, as the system made them from the template.
void DialogWindow::FindControls()
{
    for (HWND child = GetWindow(m_hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = static_cast<int>(static_cast<short>(GetDlgCtrlID(child)));
        m_controls.push_back(MakeControl(*this, child, id, KindOfClass(child)));
        const auto style = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
        if (m_controls.back()->Is(ControlKind::StaticText) && (style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS)
            DrawPathShortened(child);
    }
    // The layout is read from the template the controls were made from.
    const DialogTemplate* dialog = AfxFindDialog(m_templateId);
    if (dialog && dialog->items.size() == m_controls.size()) {
        std::vector<HWND> handles;
        for (const std::unique_ptr<Window>& control : m_controls) handles.push_back(control->Handle());
        NameByLabels(*dialog, handles);
    }
}

void DialogWindow::Show()
{
    CentreOnScreen(m_hwnd);
    ShowWindow(m_hwnd, SW_SHOW);
    SetForegroundWindow(m_hwnd);
    if (m_focusFirstControl) {
        if (HWND first = GetNextDlgTabItem(m_hwnd, nullptr, FALSE))
            SendMessageA(m_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    }
    UpdateWindow(m_hwnd);
    WindowShown(m_owner);
}

void DialogWindow::RunModalLoop()
{
    MSG msg;
    while (!m_owner.IsEnded()) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
            break;
        }
        if (got < 0) break;
        DispatchOne(msg);
    }
}

void DialogWindow::End()
{
    // Help on the dialog goes with it.
    CloseHelp();
    if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
    PostMessageA(nullptr, WM_NULL, 0, 0);  // wakes the loop
}

void DispatchOne(MSG& msg)
{
    const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // The wheel acts on the control with the focus only. Windows 10 sends it
    // to the window under the pointer ("scroll inactive windows"): turned over
    // a list on the way elsewhere, it must not change that list's choice.
    if ((msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL) && DialogWindow::FromHandle(root)) {
        const HWND focus = GetFocus();
        if (msg.hwnd != focus && !IsChild(msg.hwnd, focus)) return;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        if (DialogWindow* dialog = DialogWindow::FromHandle(root)) {
            // The help command goes to the dialog as the menu's Help would.
            SendMessageA(dialog->Handle(), WM_COMMAND, MAKEWPARAM(ID_HELP, BN_CLICKED), 0);
            return;
        }
    }
    // Alt+F4 is the close command from every control. Under Wine a drop-down
    // list with the focus keeps it to itself (the system's own passes it on
    // to the window's default handling): the dialog takes it first.
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && (HIWORD(msg.lParam) & KF_ALTDOWN)) {
        if (DialogWindow* dialog = DialogWindow::FromHandle(root)) {
            SendMessageA(dialog->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
    }
    if (root && IsDialogMessageA(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

}  // namespace afx

// ---------------------------------------------------------------------------
// CDialog

void CDialog::CreateWindowFromTemplate()
{
    auto* dialog = new afx::DialogWindow(*this);
    m_dialogWindow = dialog;
    m_window = dialog;
    if (!dialog->Create(m_templateId) && !m_ended) {
        ASSERT(!"the dialog template could not be made into a window");
        DestroyDialogWindow();
    }
}
