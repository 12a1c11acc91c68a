// The realisation of a dialog and its controls with the system's own dialog
// manager and controls. A dialog is made from its template by the system;
// each control of it is an afx::Window that lends its handle to the fields
// attached to it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "framework/windowbase.h"

namespace afx {

class Window : public WindowBase {
public:
    Window(DialogWindow& dialog, HWND hwnd, int id, std::optional<ControlKind> kind)
        : WindowBase(dialog, id, kind), m_hwnd(hwnd)
    {}

    HWND Handle() const { return m_hwnd; }

    // The control's notification of the program's change is not passed on.
    void SetText(const std::string& bytes) override;
    std::string Text() const override;

protected:
    HWND m_hwnd;
};

struct ListMessages;

// A list box or a drop-down list: the system's control, with the
// framework's order of sorted lists and its redraw hold (list.cpp).
class ListWindow final : public Window, public ListWindowBase {
public:
    ListWindow(DialogWindow& dialog, HWND hwnd, int id, ControlKind kind);

    int Add(const std::string& item) override;
    int Insert(int index, const std::string& item) override;
    int Delete(int index) override;
    void Clear() override;
    int Count() const override;
    std::string Item(int index) const override;
    int Current() const override;
    int SetCurrent(int index) override;
    void HoldRedraw(bool scrolls) override;

private:
    LRESULT Tell(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    const ListMessages& m_messages;  // of its kind
};

// The system's progress bar.
class ProgressWindow final : public Window, public ProgressWindowBase {
public:
    using Window::Window;

    void SetRange(int lower, int upper) override;
    void GetRange(int& lower, int& upper) const override;
    int SetStep(int step) override;
    int SetPos(int pos) override;
    int GetPos() const override;
};

// The dialog window: made by the system from the template, it passes the
// messages of its window procedure to the owner's event table.
class DialogWindow final : public Window, public DialogWindowBase {
public:
    explicit DialogWindow(CDialog& owner);
    ~DialogWindow() override;

    // Makes the window, hidden; the initialisation runs inside. False when
    // the system could not make it.
    bool Create(UINT templateId);

    void Show() override;
    void RunModalLoop() override;
    void End() override;

    // A visible list box being filled or emptied draws nothing until the
    // next repaint or until the program waits for input: the system would
    // otherwise redraw it and its scroll bar for every item.
    void HoldRedraw(Window& list, bool scrolls = false);
    // Paints the pending changes, the held lists first.
    void UpdateNow() override;

    static DialogWindow* FromHandle(HWND hwnd);

private:
    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void FindControls();
    void ReleaseRedraw();

    std::vector<HWND> m_held;
    std::vector<HWND> m_hidden;  // held lists kept off the screen
    bool m_releasePosted = false;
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
