// Retune's application framework: the platform classes the program is written
// against (application, dialog, controls, data exchange, painting, file search),
// realised on Qt Widgets and on Win32. Neither shows behind these declarations.
// The parts that need no GUI (text, paths, file search) are in afx.h.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "framework/afx.h"
#include "win32/win32.h"

// ---------------------------------------------------------------------------
// Plain value types

struct CPoint {
    LONG x = 0;
    LONG y = 0;
};

struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};

// ---------------------------------------------------------------------------
// Event tables: a typed constexpr array of entries per class, no macros.
//   static constexpr MessageMapEntry<CMyDlg> messageMap[] = {
//       {WM_PAINT, 0, 0, &CMyDlg::OnPaint},
//       {WM_COMMAND, BN_CLICKED, IDC_GO, &CMyDlg::OnGo}, ...};
// Window messages carry code 0 and id 0; commands and notifications carry
// WM_COMMAND, the notification code and the control's (or command's) id.

template <class T>
struct MessageMapEntry {
    using Handler = void (T::*)();
    using IconHandler = HICON (T::*)();  // WM_QUERYDRAGICON

    constexpr MessageMapEntry(UINT msg, UINT notify, int ctrl, Handler h)
        : message(msg), code(notify), id(ctrl), handler(h)
    {}
    constexpr MessageMapEntry(UINT msg, UINT notify, int ctrl, IconHandler h)
        : message(msg), code(notify), id(ctrl), iconHandler(h)
    {}

    UINT message;
    UINT code;
    int id;
    Handler handler = nullptr;
    IconHandler iconHandler = nullptr;
};

// Runs the first entry that matches; FALSE when none does.
template <class T>
BOOL DispatchMessageMap(T* self, std::span<const MessageMapEntry<T>> map, UINT message, UINT code, int id,
                        LRESULT* result)
{
    for (const MessageMapEntry<T>& entry : map) {
        if (entry.message != message || entry.code != code || entry.id != id) continue;
        if (entry.iconHandler)
            *result = reinterpret_cast<LRESULT>((self->*entry.iconHandler)());
        else
            (self->*entry.handler)();
        return TRUE;
    }
    return FALSE;
}

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // The class's event table; overriders dispatch their own table first and
    // hand everything else to the base class.
    virtual BOOL OnWndMsg(UINT message, UINT code, int id, LRESULT* result);
};

// ---------------------------------------------------------------------------
// Windows and controls

namespace afx {
class Window;  // the realisation of one window or control; owned by its dialog
class WindowBase;
}  // namespace afx

class CDataExchange;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;  // a field leaves its control

    // Data exchange: TRUE reads the controls into the fields, FALSE writes
    // the fields into the controls. Returns whether every binding succeeded.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    BOOL EnableWindow(BOOL enable = TRUE);  // returns whether it was disabled
    void SetWindowText(LPCSTR text);
    CWnd* GetDlgItem(int id) const;  // a temporary wrapper owned by the window, or nullptr

    HICON SetIcon(HICON icon, BOOL bigIcon);  // returns the previous one
    BOOL IsIconic() const;
    void GetClientRect(CRect* rect) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Paints what is pending at once, dispatching no other event. Repaints
    // that come faster than the display can show them are merged; the last
    // state is always painted.
    void UpdateWindow();

    afx::Window* GetSafeWindow() const { return m_window; }

protected:
    // The default handling of the window's own messages.
    void OnPaint();  // the platform's default painting
    void OnClose();  // turns the close command into IDCANCEL

    afx::Window* m_window = nullptr;  // not owned
    friend class afx::WindowBase;
    friend void DDX_Control(CDataExchange*, int, CWnd&);
};

class CButton : public CWnd {};

// What list boxes and drop-down lists share: items and the current one.
class CItemContainer : public CWnd {
public:
    int AddString(LPCSTR item);  // sorted place when the control sorts; returns the position
    // At index (-1: the end), sorted list or not; returns the position.
    int InsertString(int index, LPCSTR item);
    int DeleteString(UINT index);  // returns the count left
    // The first item after startAfter (-1: from the first), going round,
    // that begins with prefix, ASCII letter case ignored; -1 if none.
    int FindString(int startAfter, LPCSTR prefix) const;
    int GetCurSel() const;     // -1 when no item is current
    int SetCurSel(int index);  // -1 clears the selection
    int GetCount() const;
    void ResetContent();

protected:
    void GetItemText(int index, CString& text) const;  // empty when out of range
};

class CListBox : public CItemContainer {
public:
    void GetText(int index, CString& text) const { GetItemText(index, text); }
};

class CComboBox : public CItemContainer {
public:
    void GetLBText(int index, CString& text) const { GetItemText(index, text); }
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void GetRange(int& lower, int& upper) const;
    int SetStep(int step);  // returns the previous step
    int SetPos(int pos);    // returns the previous position; below the lower bound shows empty
    int GetPos() const;
};

// ---------------------------------------------------------------------------
// Data exchange

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    void Fail() { m_bFailed = TRUE; }

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    BOOL m_bFailed = FALSE;
};

// Attaches the field to control id on the first exchange; later ones do nothing.
// A missing control fails the exchange.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Copies the whole text, in the direction of the exchange.
void DDX_Text(CDataExchange* pDX, int id, CString& value);

// ---------------------------------------------------------------------------
// Painting

class CDC {
public:
    HDC GetSafeHdc() const { return m_hdc; }
    BOOL DrawIcon(int x, int y, HICON icon);

protected:
    HDC m_hdc = nullptr;
};

// Begins painting the window in its constructor and ends it in its destructor.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

private:
    CWnd* m_window;  // the window whose painting ends with this object
};

// ---------------------------------------------------------------------------
// Dialogs

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window from the template, initialises it, shows it and runs
    // the modal loop until the dialog ends; returns the end code.
    virtual int DoModal();
    // Creates, initialises and shows the window without entering a loop, so
    // that a caller (a test) can drive the live dialog. FALSE if it ended
    // during initialisation.
    BOOL Create();
    void EndDialog(int result);
    BOOL IsEnded() const { return m_ended; }
    int GetEndCode() const { return m_endCode; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL OnWndMsg(UINT message, UINT code, int id, LRESULT* result) override;

    UINT m_nIDHelp;  // the template number; help context is 0x20000 plus it

private:
    void CreateWindowFromTemplate();
    void DestroyDialogWindow();

    UINT m_templateId;
    BOOL m_ended = FALSE;
    int m_endCode = 0;
    afx::Window* m_dialogWindow = nullptr;  // owned
};

// ---------------------------------------------------------------------------
// The application

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);  // registers the one application object
    ~CWinApp() override;

    virtual BOOL InitInstance();
    BOOL Enable3dControlsStatic() { return TRUE; }  // nothing to do on this platform
    HICON LoadIcon(UINT resourceId) const;          // shared handle, never released
    // Opens topic data of the help file (HELP_CONTEXT).
    void WinHelp(DWORD data, UINT command = HELP_CONTEXT);
    void OnHelp();  // asks the main window for its help context and opens it

    std::string m_appName;       // the program file's name less its extension
    std::string m_helpFilePath;  // the program's path with ".HLP" for its extension
    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// Shows a message to the user in a box owned by the main window, without
// waiting for it to be closed; a box asked for before the main window is
// shown appears once it is. The type's MB_ICONERROR, MB_ICONWARNING or
// MB_ICONINFORMATION says the kind of message, which its icon shows.
void AfxMessageBox(LPCSTR text, UINT type = MB_OK);

// The program entry point: starts the platform, runs InitInstance of the one
// application object, and returns the exit code (0 once InitInstance returns).
// Without a display it says so in one line on standard error and returns 1.
int AfxWinMain(int argc, char** argv);
