// List boxes and drop-down lists: the program's items and current item,
// shown through a model that the widget reads, and the adapters that turn the
// user's own clicks and keys into notifications.
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include "framework/qt/rowview.h"
#include "framework/qt/text.h"
#include "framework/qt/window.h"

namespace afx {

void ItemModel::Show(const ItemList& items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

int ItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.Count();
}

QModelIndex ItemModel::index(int row, int column, const QModelIndex& parent) const
{
    const bool inside = row >= 0 && column == 0 && !parent.isValid() && row < m_items.Count();
    return inside ? createIndex(row, column) : QModelIndex();
}

QVariant ItemModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_items.Count()) return {};
    return DecodeBytes(m_items.At(index.row()));
}

ListWindow::ListWindow(DialogWindow& dialog, QWidget* widget, const DialogItemTemplate& item, bool sorted,
                       bool notifies, UINT selChange)
    : Window(dialog, widget, item.id, item.kind), m_model(new ItemModel(widget)), m_sorted(sorted),
      m_notifies(notifies), m_selChange(selChange)
{}

int ListWindow::Add(const std::string& item)
{
    const int index = m_items.Add(item, m_sorted);
    ItemsChanged(index, +1);
    return index;
}

int ListWindow::Insert(int index, const std::string& item)
{
    if (index < -1 || index > Count()) return -1;
    if (index == -1) index = Count();
    m_items.Insert(index, item);
    ItemsChanged(index, +1);
    return index;
}

int ListWindow::Delete(int index)
{
    if (index < 0 || index >= Count()) return -1;
    m_items.Delete(index);
    ItemsChanged(index, -1);
    return Count();
}

void ListWindow::Clear()
{
    m_items.Clear();
    m_current = -1;
    ItemsChanged(0, 0);
}

// The current item stays on its item as others come and go before it; it
// goes with its own item.
void ListWindow::ItemsChanged(int at, int added)
{
    if (added < 0 && m_current == at)
        m_current = -1;
    else if (m_current >= at)
        m_current += added;
    m_itemsChanged = true;
    Dialog().RequestPublish();
}

int ListWindow::SetCurrent(int index)
{
    if (index < -1 || index >= Count()) return -1;
    ChangeCurrent(index);
    return index;
}

std::string ListWindow::Item(int index) const
{
    if (index < 0 || index >= Count()) return {};
    return std::string(m_items.At(index));
}

void ListWindow::ChangeCurrent(int index)
{
    if (index == m_current) return;
    m_current = index;
    m_currentChanged = true;
    Dialog().RequestPublish();
}

void ListWindow::Publish()
{
    if (m_itemsChanged) {
        m_model->Show(m_items);
        ItemsShown();
    }
    if (m_itemsChanged || m_currentChanged) ShowCurrent();
    m_itemsChanged = false;
    m_currentChanged = false;
}

void ListWindow::UserSelected(int row)
{
    if (row < 0 || row >= Count()) {
        ShowCurrent();  // the widget let the user clear it; a list keeps its item
        return;
    }
    m_current = row;
    if (m_notifies) Dialog().Notify(m_selChange, Id());
}

namespace {

class ListBoxView final : public RowView {
public:
    using RowView::RowView;
    ListWindow* list = nullptr;

protected:
    // Only the left button selects, as in a list box; a click notifies even
    // when it lands on the item that is already selected.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        list->Publish();
        RowView::mousePressEvent(event);
        m_pressed = true;
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        RowView::mouseDoubleClickEvent(event);
        m_pressed = true;
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        RowView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            list->UserSelected(SelectedRow());
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        list->Publish();
        const int before = SelectedRow();
        RowView::keyPressEvent(event);
        const int after = SelectedRow();
        if (after != before) list->UserSelected(after);
    }

private:
    int SelectedRow() const
    {
        const QModelIndexList rows = selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    bool m_pressed = false;
};

class ListBoxWindow final : public ListWindow {
public:
    ListBoxWindow(DialogWindow& dialog, const DialogItemTemplate& item)
        : ListWindow(dialog, new ListBoxView(dialog.Widget()), item, item.style & LBS_SORT, item.style & LBS_NOTIFY,
                     LBN_SELCHANGE),
          m_view(static_cast<ListBoxView*>(Widget()))
    {
        m_view->list = this;
        m_view->setModel(m_model);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (!(item.style & WS_BORDER)) m_view->setFrameShape(QFrame::NoFrame);
    }

private:
    void ShowCurrent() override
    {
        QItemSelectionModel* selection = m_view->selectionModel();
        if (m_current < 0) {
            selection->clear();
            return;
        }
        const QModelIndex index = m_model->index(m_current);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(index);
    }

    // Laid out at once rather than on a timer, so that an immediate update
    // paints the new items.
    void ItemsShown() override { m_view->doItemsLayout(); }

    ListBoxView* m_view;
};

// The list's widget is brought up to date before the user acts on it.
class DropDown final : public QComboBox {
public:
    using QComboBox::QComboBox;
    ListWindow* list = nullptr;

    void showPopup() override
    {
        list->Publish();
        QComboBox::showPopup();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        list->Publish();
        QComboBox::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        list->Publish();
        QComboBox::keyPressEvent(event);
    }

    // The wheel acts on the control with the focus only: turning it over a
    // closed list on the way elsewhere must not change the list's choice.
    void wheelEvent(QWheelEvent* event) override
    {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        list->Publish();
        QComboBox::wheelEvent(event);
    }
};

class DropDownWindow final : public ListWindow {
public:
    DropDownWindow(DialogWindow& dialog, const DialogItemTemplate& item)
        : ListWindow(dialog, new DropDown(dialog.Widget()), item, item.style & CBS_SORT, true, CBN_SELCHANGE),
          m_combo(static_cast<DropDown*>(Widget()))
    {
        m_combo->list = this;
        m_combo->setModel(m_model);
        m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Emitted for the user's choice only, even of the item already chosen.
        QObject::connect(m_combo, &QComboBox::activated, m_combo, [this](int row) { UserSelected(row); });
    }

private:
    void ShowCurrent() override { m_combo->setCurrentIndex(m_current); }

    DropDown* m_combo;
};

}  // namespace

std::unique_ptr<Window> MakeList(DialogWindow& dialog, const DialogItemTemplate& item)
{
    if (item.kind == ControlKind::DropDownList) return std::make_unique<DropDownWindow>(dialog, item);
    return std::make_unique<ListBoxWindow>(dialog, item);
}

}  // namespace afx
