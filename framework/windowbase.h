// The contract between the framework's shared parts and each port, stated
// once. Every port realises a dialog and its controls as afx::Window objects
// (derived from WindowBase) owned by an afx::DialogWindow (derived from its
// Window and from DialogWindowBase), declared in the port's window.h. What
// is the same on every port is written here and in the shared sources; what
// is pure virtual here each port realises. framework/port.h checks each
// port's types against this contract.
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
class Window;

// One window or control: its number, its kind, and its text.
class WindowBase {
public:
    WindowBase(DialogWindow& dialog, int id, std::optional<ControlKind> kind) : m_dialog(dialog), m_id(id), m_kind(kind)
    {}
    virtual ~WindowBase();  // the stand-in handed out by GetDlgItem is left attached to nothing
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    DialogWindow& Dialog() const { return m_dialog; }
    int Id() const { return m_id; }
    bool Is(ControlKind kind) const { return m_kind == kind; }

    // The program's own change of the text: it raises no notification.
    virtual void SetText(const std::string& bytes) = 0;
    virtual std::string Text() const = 0;

    // The stand-in that GetDlgItem hands out for this window.
    CWnd* Wrapper();

    static void Attach(CWnd& field, Window* window) { field.m_window = window; }

private:
    DialogWindow& m_dialog;
    int m_id;
    std::optional<ControlKind> m_kind;  // none for the dialog itself
    std::unique_ptr<CWnd> m_wrapper;
};

// The dialog window: its controls, the fields attached to them, and the
// messages into the owner's event table.
class DialogWindowBase {
public:
    explicit DialogWindowBase(CDialog& owner) : m_owner(owner) {}
    virtual ~DialogWindowBase();
    DialogWindowBase(const DialogWindowBase&) = delete;
    DialogWindowBase& operator=(const DialogWindowBase&) = delete;

    CDialog& Owner() const { return m_owner; }
    Window* FindControl(int id) const;  // nullptr when the dialog has no such control

    // Messages into the owner's event table; returns the handler's result.
    LRESULT Send(UINT message, UINT code = 0, int id = 0);

    // Notifications of the user's actions on the controls are dropped while
    // this is above 0: during a data exchange and while the program changes
    // a text.
    int quiet = 0;
    // Fields attached to controls by DDX_Control, detached when the window goes.
    void AttachField(CWnd& field, Window& control);
    void ForgetField(CWnd& field);

    // Set by the base OnInitDialog: the dialog ends with -1 once the
    // initialisation returns.
    bool initFailed = false;
    // Fills the drop-down lists from the initialisation data; false when the
    // data are malformed or name a control that is no drop-down list.
    bool LoadInitData(std::span<const BYTE> data);

    // What each port realises.
    virtual void Show() = 0;
    virtual void RunModalLoop() = 0;  // until the owner has ended
    virtual void End() = 0;           // hides the window and wakes the loop
    // Paints the pending changes now, at the pace of RepaintPace; the event
    // loop paints the final state.
    virtual void UpdateNow() = 0;

protected:
    // Adds an initialisation item to a drop-down list as AddString does;
    // false when the control refused it.
    virtual bool AddInitItem(Window& list, const char* text) = 0;
    void DetachFields();

    CDialog& m_owner;
    std::vector<std::unique_ptr<Window>> m_controls;  // in template order
    RepaintPace m_repaints;

private:
    std::vector<CWnd*> m_fields;
};

}  // namespace afx
