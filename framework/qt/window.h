// The realisation of a dialog and its controls with Qt widgets. Each window
// or control is an afx::Window that owns the program's view of it (its text
// bytes, a list's items and selection) and drives a Qt widget to show it.
// The widgets belong to the dialog's top-level widget; the Window objects
// belong to the DialogWindow.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QWidget>

#include "framework/itemlist.h"
#include "framework/windowbase.h"

class QEventLoop;
class QKeyEvent;
class QProgressBar;

namespace afx {

class DialogWindow;

class Window : public WindowBase {
public:
    Window(DialogWindow& dialog, QWidget* widget, int id, std::optional<ControlKind> kind)
        : WindowBase(dialog, id, kind), m_widget(widget)
    {}

    QWidget* Widget() const { return m_widget; }

    void SetText(const std::string& bytes) override;
    std::string Text() const override { return m_text; }
    virtual HICON SetIcon(HICON, bool /*big*/) { return nullptr; }

protected:
    virtual void ShowText() {}

    std::string m_text;

private:
    QWidget* m_widget;  // owned by the dialog's widget tree
};

// What a list box or a drop-down list shows: a snapshot of its items, taken
// when the list publishes its changes (once the event loop runs again, before
// the user's input reaches the list, and at an immediate update), so that
// filling a list costs no model signals per item.
class ItemModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void Show(const ItemList& items);
    int rowCount(const QModelIndex& parent = {}) const override;
    // A drop-down list's view asks for every row's index on each layout:
    // answered without the base's virtual round trips.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    ItemList m_items;  // a copy: the list's own may change before it publishes again
};

// A list box or a drop-down list (list.cpp). Items keep the exact bytes
// given; the current item is the program's state, the widget only mirrors it.
class ListWindow : public Window, public ListWindowBase {
public:
    ListWindow(DialogWindow& dialog, QWidget* widget, const DialogItemTemplate& item, bool sorted, bool notifies,
               UINT selChange);

    int Add(const std::string& item) override;
    int Insert(int index, const std::string& item) override;
    int Delete(int index) override;
    void Clear() override;
    int Count() const override { return m_items.Count(); }
    std::string Item(int index) const override;
    int Current() const override { return m_current; }
    int SetCurrent(int index) override;
    // The widget shows the items only as they are published: always held.
    void HoldRedraw(bool /*scrolls*/) override {}

    // Brings the widget up to date with the items and the current item.
    void Publish();
    // The user made row the current item (by mouse or keyboard).
    void UserSelected(int row);

protected:
    void ChangeCurrent(int index);
    virtual void ShowCurrent() = 0;
    virtual void ItemsShown() {}

    ItemModel* m_model;  // a child of the widget
    int m_current = -1;

private:
    // Added (+1) or deleted (-1) at the position; 0 for all cleared.
    void ItemsChanged(int at, int added);

    ItemList m_items;
    bool m_sorted;
    bool m_notifies;
    UINT m_selChange;
    bool m_itemsChanged = false;
    bool m_currentChanged = false;
};

class ProgressWindow final : public Window, public ProgressWindowBase {
public:
    ProgressWindow(DialogWindow& dialog, const DialogItemTemplate& item);
    void SetRange(int lower, int upper) override;
    void GetRange(int& lower, int& upper) const override;
    int SetStep(int step) override;
    int SetPos(int pos) override;
    int GetPos() const override { return m_pos; }

private:
    void ShowPos();
    QProgressBar* m_bar;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    int m_pos = 0;
};

// The dialog window: its top-level widget, its controls in template order,
// and the routing of Qt's events into the owner's event table.
class DialogWindow final : public Window, public DialogWindowBase {
public:
    DialogWindow(CDialog& owner, const DialogTemplate& dialog);
    ~DialogWindow() override;

    const std::vector<std::unique_ptr<Window>>& Controls() const { return m_controls; }

    // Dialog units of the dialog's font, in pixels (rounded as MulDiv does).
    int MapX(int units) const;
    int MapY(int units) const;

    void Command(int id) { Send(WM_COMMAND, BN_CLICKED, id); }
    // A control's notification of a user action; dropped while quiet.
    void Notify(UINT code, int id);
    // The keys a dialog handles itself before its controls: Esc, Enter, F1.
    bool DialogKey(QObject* target, QKeyEvent* event);

    // Sends WM_INITDIALOG, as the system does on creating a dialog.
    void Initialise();
    void Show() override;
    void RunModalLoop() override;
    void End() override;

    // Painting.
    void Paint();
    bool IsPainting() const { return m_painting; }
    void RequestPublish();
    void PublishAll();
    // The lists are published and the window's own update request, the
    // only event taken from the queue, is carried out.
    void UpdateNow() override;

    HICON SetIcon(HICON icon, bool big) override;

private:
    void ShowText() override;
    void NameControls(const DialogTemplate& dialog);

    std::vector<ListWindow*> m_lists;
    int m_baseX = 0;  // average character width, pixels
    int m_baseY = 0;  // character height, pixels
    QEventLoop* m_loop = nullptr;
    bool m_painting = false;
    bool m_publishPosted = false;
    bool m_focusFirstControl = true;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

// Creates the control for one template item inside the dialog's widget.
std::unique_ptr<Window> MakeControl(DialogWindow& dialog, const DialogItemTemplate& item);
std::unique_ptr<Window> MakeList(DialogWindow& dialog, const DialogItemTemplate& item);  // list.cpp

// The dialog realisation behind a CWnd, or nullptr.
inline DialogWindow* DialogOf(const CWnd& wnd)
{
    return dynamic_cast<DialogWindow*>(wnd.GetSafeWindow());
}

}  // namespace afx
