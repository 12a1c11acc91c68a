// The controls of a dialog: the Qt widget of each kind, and the adapters
// that turn the user's own mouse and keyboard actions into notifications.
// Nothing the program does to a control raises one.
#include <algorithm>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include "framework/qt/rowview.h"
#include "framework/qt/text.h"
#include "framework/qt/window.h"

namespace afx {

// ---------------------------------------------------------------------------
// Window

void Window::SetText(const std::string& bytes)
{
    if (Text() == bytes) return;
    m_text = bytes;
    ShowText();
}

// ---------------------------------------------------------------------------
// Lists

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

int ListWindow::Add(const char* item)
{
    if (!item) return -1;
    const int index = m_items.Add(item, m_sorted);
    if (m_current >= index) ++m_current;  // the selection stays on its item
    m_itemsChanged = true;
    Dialog().RequestPublish();
    return index;
}

void ListWindow::Clear()
{
    m_items.Clear();
    m_current = -1;
    m_itemsChanged = true;
    Dialog().RequestPublish();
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

    int SetCurrent(int index) override
    {
        if (index < -1 || index >= Count()) return -1;
        ChangeCurrent(index);
        return index;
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

    int SetCurrent(int index) override
    {
        if (index < 0 || index >= Count()) {
            ChangeCurrent(-1);
            return -1;
        }
        ChangeCurrent(index);
        return index;
    }

private:
    void ShowCurrent() override { m_combo->setCurrentIndex(m_current); }

    DropDown* m_combo;
};

// ---------------------------------------------------------------------------
// Texts and buttons

Qt::Alignment HorizontalAlignment(DWORD style)
{
    switch (style & 0x3) {
    case SS_CENTER:  // = ES_CENTER
        return Qt::AlignHCenter;
    case SS_RIGHT: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// A static text with SS_PATHELLIPSIS: a path wider than the field is shown
// shortened in its middle, keeping the file name, and whole in the tooltip.
class PathLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void SetPath(const QString& path)
    {
        m_path = path;
        setToolTip(path);
        ShowPath();
    }

protected:
    // Measured afresh whenever the room or the font may have changed.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        ShowPath();
    }

    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) ShowPath();
    }

    void showEvent(QShowEvent* event) override
    {
        QLabel::showEvent(event);
        ShowPath();
    }

private:
    void ShowPath()
    {
        const QFontMetrics metrics = fontMetrics();
        // The room QLabel leaves for its text: a negative indent means none
        // without a frame and half an 'x' with one.
        const int indentWidth = indent() >= 0      ? indent()
                                : frameWidth() > 0 ? metrics.horizontalAdvance(QChar('x')) / 2
                                                   : 0;
        const int width = contentsRect().width() - 2 * margin() - 2 * indentWidth;
        if (metrics.horizontalAdvance(m_path) <= width) {
            setText(m_path);
            return;
        }
        const QString ellipsis(QChar(0x2026));
        const qsizetype separator = m_path.lastIndexOf(QChar(AfxFolderSeparator()));
        const QString fileName = separator < 0 ? QString() : m_path.mid(separator);  // with its separator
        const QString folder = separator < 0 ? m_path : m_path.left(separator);
        const QString kept = ellipsis + fileName;
        if (separator < 0 || metrics.horizontalAdvance(kept) > width) {
            // Not even the file name fits: as much of it as fits.
            setText(metrics.elidedText(kept, Qt::ElideRight, width));
            return;
        }
        // The longest beginning of the folder that fits with the rest, found
        // by halving; measured whole, as it is drawn.
        qsizetype fits = 0;
        qsizetype tooLong = folder.size();
        while (tooLong - fits > 1) {
            const qsizetype middle = (fits + tooLong) / 2;
            (metrics.horizontalAdvance(folder.left(middle) + kept) <= width ? fits : tooLong) = middle;
        }
        setText(folder.left(fits) + kept);
    }

    QString m_path;
};

class StaticWindow final : public Window {
public:
    StaticWindow(DialogWindow& dialog, const DialogItemTemplate& item)
        : Window(dialog, NewLabel(dialog, item), item.id, item.kind), m_label(static_cast<QLabel*>(Widget())),
          m_path(dynamic_cast<PathLabel*>(m_label))
    {
        m_label->setTextFormat(Qt::PlainText);
        const bool centreVertically = item.style & SS_CENTERIMAGE;
        m_label->setAlignment(HorizontalAlignment(item.style) | (centreVertically ? Qt::AlignVCenter : Qt::AlignTop));
        m_label->setWordWrap(!centreVertically);  // a vertically centred text is one line
        if (item.style & SS_SUNKEN)
            m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else if (item.style & WS_BORDER)
            m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
    }

private:
    static QLabel* NewLabel(DialogWindow& dialog, const DialogItemTemplate& item)
    {
        if ((item.style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) return new PathLabel(dialog.Widget());
        return new QLabel(dialog.Widget());
    }

    void ShowText() override
    {
        if (m_path)
            m_path->SetPath(DecodeBytes(m_text));
        else
            m_label->setText(DecodeBytes(m_text));
    }
    QLabel* m_label;
    PathLabel* m_path;  // the same label, when it shows a path
};

class EditWindow final : public Window {
public:
    EditWindow(DialogWindow& dialog, const DialogItemTemplate& item)
        : Window(dialog, new QLineEdit(dialog.Widget()), item.id, item.kind), m_edit(static_cast<QLineEdit*>(Widget()))
    {
        m_edit->setReadOnly(item.style & ES_READONLY);
        m_edit->setAlignment(HorizontalAlignment(item.style) | Qt::AlignVCenter);
        m_edit->setFrame(item.style & WS_BORDER);
    }

    // What the user typed, where typing is allowed.
    std::string Text() const override { return m_edit->isReadOnly() ? m_text : m_edit->text().toUtf8().toStdString(); }

private:
    void ShowText() override
    {
        m_edit->setText(DecodeBytes(m_text));
        m_edit->setCursorPosition(0);  // a long text shows from its beginning
    }
    QLineEdit* m_edit;
};

class ButtonWindow final : public Window {
public:
    ButtonWindow(DialogWindow& dialog, const DialogItemTemplate& item)
        : Window(dialog, new QPushButton(dialog.Widget()), item.id, item.kind),
          m_button(static_cast<QPushButton*>(Widget()))
    {
        // Enter belongs to the dialog unless the button has the focus.
        m_button->setAutoDefault(false);
        m_button->setDefault(false);
        QObject::connect(m_button, &QPushButton::clicked, m_button, [this] { Dialog().Notify(BN_CLICKED, Id()); });
    }

private:
    void ShowText() override { m_button->setText(DecodeBytes(m_text)); }
    QPushButton* m_button;
};

}  // namespace

// ---------------------------------------------------------------------------
// Progress bar

ProgressWindow::ProgressWindow(DialogWindow& dialog, const DialogItemTemplate& item)
    : Window(dialog, new QProgressBar(dialog.Widget()), item.id, item.kind), m_bar(static_cast<QProgressBar*>(Widget()))
{
    m_bar->setTextVisible(false);
    ShowPos();
}

void ProgressWindow::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    ShowPos();
}

void ProgressWindow::GetRange(int& lower, int& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

int ProgressWindow::SetStep(int step)
{
    return std::exchange(m_step, step);
}

int ProgressWindow::SetPos(int pos)
{
    const int previous = std::exchange(m_pos, pos);
    ShowPos();
    return previous;
}

// Qt's bar counts from 0; a position outside the range shows as empty or full,
// and an empty range as an empty bar (Qt would show a busy indicator).
// QProgressBar repaints itself at once on a visible change; here painting
// waits for the event loop or the dialog's immediate update, as elsewhere.
void ProgressWindow::ShowPos()
{
    const int span = std::max(m_upper - m_lower, 0);
    m_bar->setUpdatesEnabled(false);
    m_bar->setRange(0, std::max(span, 1));
    m_bar->setValue(span == 0 ? 0 : std::clamp(m_pos - m_lower, 0, span));
    m_bar->setUpdatesEnabled(true);  // schedules the repaint
}

// ---------------------------------------------------------------------------

std::unique_ptr<Window> MakeControl(DialogWindow& dialog, const DialogItemTemplate& item)
{
    std::unique_ptr<Window> control;
    Qt::FocusPolicy focus = (item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
    switch (item.kind) {
    case ControlKind::ListBox: control = std::make_unique<ListBoxWindow>(dialog, item); break;
    case ControlKind::DropDownList: control = std::make_unique<DropDownWindow>(dialog, item); break;
    case ControlKind::PushButton: control = std::make_unique<ButtonWindow>(dialog, item); break;
    case ControlKind::StaticText:
        control = std::make_unique<StaticWindow>(dialog, item);
        focus = Qt::NoFocus;
        break;
    case ControlKind::ProgressBar:
        control = std::make_unique<ProgressWindow>(dialog, item);
        focus = Qt::NoFocus;
        break;
    case ControlKind::EditField: control = std::make_unique<EditWindow>(dialog, item); break;
    }

    QWidget* widget = control->Widget();
    widget->setGeometry(dialog.MapX(item.x), dialog.MapY(item.y), dialog.MapX(item.cx), dialog.MapY(item.cy));
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // The template's height holds the field and its dropped-down list;
        // the field itself is as high as the font needs.
        const int fieldHeight = combo->sizeHint().height();
        const int listHeight = dialog.MapY(item.cy) - fieldHeight;
        combo->resize(combo->width(), fieldHeight);
        combo->setMaxVisibleItems(std::max(1, listHeight / combo->fontMetrics().height()));
    }
    widget->setFocusPolicy(focus);
    widget->setEnabled(!(item.style & WS_DISABLED));
    if (item.text) control->SetText(item.text);
    return control;
}

}  // namespace afx
