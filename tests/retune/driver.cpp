/*
 * Finds a dialog's control by id, reads its state from the Qt widget itself and sends it mouse and
 * key events. Lookups by id go through Widget, which ends the run on an unknown id, so its callers
 * need no null check. Combo gives null for a control that is no drop-down list, and Items,
 * CurrentRow and Choose use that to tell the two kinds of list apart. The dialog is held by
 * reference and must outlive the driver.
 */
#include "tests/retune/driver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "framework/afxtest.h"

DialogDriver::DialogDriver(const CDialog& dialog) : m_dialog(dialog)
{
    QWidget* window = AfxDialogWidget(dialog);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the dialog did not become the active window");
}

QWidget* DialogDriver::Widget(int id) const
{
    QWidget* widget = AfxControlWidget(m_dialog, id);
    if (!widget)
        qFatal("no control %d", id);
    return widget;
}

QComboBox* DialogDriver::Combo(int id) const
{
    return qobject_cast<QComboBox*>(Widget(id));
}

QAbstractItemView* DialogDriver::List(int id) const
{
    return qobject_cast<QAbstractItemView*>(Widget(id));
}

QString DialogDriver::Text(int id) const
{
    QWidget* widget = Widget(id);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    // Other widgets, such as a button, are read through Qt's property system; one without a "text"
    // property gives an empty string.
    return widget->property("text").toString();
}

bool DialogDriver::IsEnabled(int id) const
{
    return Widget(id)->isEnabled();
}

QStringList DialogDriver::Items(int id) const
{
    QStringList items;
    if (QComboBox* combo = Combo(id)) {
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // A control that is no drop-down list must be an item view here, since List gives null for
    // anything else.
    QAbstractItemModel* model = List(id)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        items << model->index(row, 0).data().toString();
    return items;
}

int DialogDriver::CurrentRow(int id) const
{
    if (QComboBox* combo = Combo(id))
        return combo->currentIndex();
    QAbstractItemView* list = List(id);
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString DialogDriver::Current(int id) const
{
    const int row = CurrentRow(id);
    return row < 0 ? QString() : Items(id).value(row);
}

void DialogDriver::Choose(int id, const QString& item)
{
    const int row = Items(id).indexOf(item);
    if (row < 0) {
        qWarning("no item '%s' in control %d", qPrintable(item), id);
        return;
    }

    // An open list ignores a release that follows its opening within a
    // double-click time; a person's second click comes later than that.
    const int doubleClick = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(1);
    QAbstractItemView* view = nullptr;
    if (QComboBox* combo = Combo(id)) {
        QTest::mouseClick(combo, Qt::LeftButton);
        // Two milliseconds outlast the one-millisecond double-click time set above, so the click
        // in the list counts as a separate one.
        QTest::qWait(2);
        view = combo->view();
        if (!QTest::qWaitForWindowExposed(view->window()))
            qWarning("the list of control %d did not open", id);
    } else {
        view = List(id);
    }
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), at);  // an open list follows the pointer
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The interval belongs to the whole application, so it is put back for whatever runs next.
    QApplication::setDoubleClickInterval(doubleClick);
}

void DialogDriver::Click(int id)
{
    QTest::mouseClick(Widget(id), Qt::LeftButton);
}

void DialogDriver::Press(int key, Qt::KeyboardModifiers modifiers)
{
    // With no focused widget the key goes to the dialog's window, so that Esc or Enter still
    // reaches it.
    QWidget* target = Focused();
    if (!target)
        target = AfxDialogWidget(m_dialog);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

QWidget* DialogDriver::Focused() const
{
    return QApplication::focusWidget();
}
