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

// Called by each port once a dialog window is shown: message boxes asked for
// before the main window was shown appear (app.cpp).
void WindowShown(const CWnd& window);

// A list box or a drop-down list: its items in display order, each the exact
// bytes given, and its current item. CItemContainer, CListBox and CComboBox
// are written once against these operations; each port realises them on the
// list it shows (port.h checks that it realises every one).
class ListWindowBase {
public:
    virtual ~ListWindowBase() = default;

    // In its sorted place when the list sorts, else at the end; returns the
    // position.
    virtual int Add(const std::string& item) = 0;
    // At the position (-1: the end), sorted or not; returns the position, or
    // -1 for a position past the end.
    virtual int Insert(int index, const std::string& item) = 0;
    // Returns the count of items left, or -1 for a position outside the list.
    // The current item, if it goes, leaves none current.
    virtual int Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    virtual std::string Item(int index) const = 0;  // "" outside the list
    virtual int Current() const = 0;                // -1 when no item is current
    // -1 clears it; returns the new current item, -1 for none. A list box
    // keeps its item for a position outside the list, a drop-down list has
    // none then.
    virtual int SetCurrent(int index) = 0;
    // A list about to be filled or emptied (or, scrolling, given a new
    // current item) draws nothing until the next immediate update or until
    // the program waits for input: it is drawn once, as it then stands.
    virtual void HoldRedraw(bool scrolls) = 0;

    // The first item after `after` (-1: from the start), going round to the
    // start, that begins with `prefix`, ASCII letter case ignored; -1 if none.
    int Find(int after, const std::string& prefix) const;
};

// A progress bar: its range, step and position.
class ProgressWindowBase {
public:
    virtual ~ProgressWindowBase() = default;

    virtual void SetRange(int lower, int upper) = 0;
    virtual void GetRange(int& lower, int& upper) const = 0;
    virtual int SetStep(int step) = 0;  // returns the previous step
    virtual int SetPos(int pos) = 0;    // returns the previous position
    virtual int GetPos() const = 0;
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
    void DetachFields();

    CDialog& m_owner;
    std::vector<std::unique_ptr<Window>> m_controls;  // in template order
    RepaintPace m_repaints;

private:
    std::vector<CWnd*> m_fields;
};

}  // namespace afx
