// The realisation of a dialog and its controls with the system's own dialog
// manager and controls. A dialog is made from its template by the system;
// each control of it is an afx::Window that lends its handle to the fields
// attached to it.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/afxres.h"
#include "framework/afxwin.h"
#include "framework/repaint.h"

namespace afx {

class DialogWindow;

class Window {
public:
    Window(DialogWindow& dialog, HWND hwnd, int id, std::optional<ControlKind> kind);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    DialogWindow& Dialog() const { return m_dialog; }
    HWND Handle() const { return m_hwnd; }
    int Id() const { return m_id; }
    bool Is(ControlKind kind) const { return m_kind == kind; }

    // The program's own change of a text: the control's notification of it
    // is not passed on.
    void SetText(const std::string& bytes);
    std::string Text() const;

    // The stand-in that GetDlgItem hands out for this window.
    CWnd* Wrapper();

    static void Attach(CWnd& field, Window* window) { field.m_window = window; }

protected:
    HWND m_hwnd;

private:
    DialogWindow& m_dialog;
    int m_id;
    std::optional<ControlKind> m_kind;  // none for the dialog itself
    std::unique_ptr<CWnd> m_wrapper;
};

// The dialog window: made by the system from the template, it passes the
// messages of its window procedure to the owner's event table.
class DialogWindow final : public Window {
public:
    explicit DialogWindow(CDialog& owner);
    ~DialogWindow() override;

    // Makes the window, hidden; the initialisation runs inside. False when
    // the system could not make it.
    bool Create(UINT templateId);
    Window* FindControl(int id) const;
    CDialog& Owner() const { return m_owner; }

    // Messages into the owner's event table.
    LRESULT Send(UINT message, UINT code = 0, int id = 0);

    // Notifications from the controls are dropped while this is above 0:
    // during a data exchange and while the program changes a text.
    int quiet = 0;
    void AttachField(CWnd& field, Window& control);
    void ForgetField(CWnd& field);

    bool initFailed = false;
    bool LoadInitData(std::span<const BYTE> data);

    void Show();
    void RunModalLoop();
    void End();

    // A visible list box being filled or emptied draws nothing until the
    // next repaint or until the program waits for input: the system would
    // otherwise redraw it and its scroll bar for every item.
    void HoldRedraw(Window& list, bool scrolls = false);
    // Paints the pending changes now, the held lists first, at the pace of
    // RepaintPace; the message loop paints the final state.
    void UpdateNow(HWND hwnd);

    static DialogWindow* FromHandle(HWND hwnd);

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void FindControls();
    void ReleaseRedraw();

    CDialog& m_owner;
    std::vector<HWND> m_held;
    std::vector<HWND> m_hidden;  // held lists kept off the screen
    bool m_releasePosted = false;
    RepaintPace m_repaints;
    std::vector<std::unique_ptr<Window>> m_controls;
    std::vector<CWnd*> m_fields;
    bool m_focusFirstControl = true;
    UINT m_templateId = 0;
};

// The dialog realisation behind a CWnd, or nullptr.
inline DialogWindow* DialogOf(const CWnd& wnd)
{
    return dynamic_cast<DialogWindow*>(wnd.GetSafeWindow());
}

// The message loop's handling of one message: the dialog keys of the window
// it is for (F1 for help, then Tab, Enter, Esc and the arrows by the system's
// dialog manager), else the window procedure.
void DispatchOne(MSG& msg);

// 8-bit text to the system's wide text and back, in the ANSI code page.
std::wstring Widen(const std::string& bytes);

}  // namespace afx
