/*
 * Derives all geometry from two values: the vertical scroll bar's value, which counts rows rather
 * than pixels, and the size measured for the first row. A layout pass measures that size, then has
 * the base view call updateGeometries, which turns it into scroll bar ranges. Painting, hit
 * testing, cursor moves and selection work out row numbers or rectangles from the same two values
 * when asked, so scrolling needs only a new bar value and a repaint.
 */
#include "framework/qt/rowview.h"

#include <algorithm>

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "framework/qt/rowdelegate.h"

namespace afx {

RowView::RowView(QWidget* parent) : QListView(parent)
{
    // The view does not own a delegate set on it; the parent given here deletes it.
    setItemDelegate(new RowDelegate(this));
}

int RowView::Rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int RowView::TopRow() const
{
    return verticalScrollBar()->value();
}

// With no row measured the size is a default QSize, whose height is -1; the floor of one keeps the
// divisions by this height valid.
int RowView::RowHeight() const
{
    return std::max(1, m_rowSize.height());
}

int RowView::WholeRowsShown() const
{
    return std::max(1, viewport()->height() / RowHeight());
}

// An invalid index answers a row outside the list, which indexAt relies on for points below the
// last row.
QModelIndex RowView::Row(int row) const
{
    return row >= 0 && row < Rows() ? model()->index(row, modelColumn(), rootIndex()) : QModelIndex();
}

QRect RowView::RowRect(int row) const
{
    return QRect(0, (row - TopRow()) * RowHeight(), std::max(viewport()->width(), m_rowSize.width()), RowHeight());
}

void RowView::doItemsLayout()
{
    // Only the row size is taken, the first row's as QListView takes it for
    // rows of one size; QListView's own layout, which places every row, is
    // skipped for the base view's, which sets the scroll bars.
    m_rowSize = {};
    // This must come before the base call, whose updateGeometries already divides by the new
    // height.
    if (Rows() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = viewport()->rect();
        m_rowSize = itemDelegateForIndex(Row(0))->sizeHint(option, Row(0));
    }
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): QListView's layout is the one skipped
    QAbstractItemView::doItemsLayout();
}

void RowView::updateGeometries()
{
    const int shown = WholeRowsShown();
    // The largest value puts the last row at the bottom: 100 rows of 20 pixels in a viewport of
    // 210 show 10 whole rows, so the range is 0 to 90.
    verticalScrollBar()->setRange(0, std::max(0, Rows() - shown));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, 0);
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): QListView's would set the bars from its own layout
    QAbstractItemView::updateGeometries();
}

void RowView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// In pixels, as the base view expects when it converts between viewport and contents positions,
// though the bar counts rows.
int RowView::verticalOffset() const
{
    return TopRow() * RowHeight();
}

QRect RowView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn()) return {};
    return RowRect(index.row());
}

QModelIndex RowView::indexAt(const QPoint& point) const
{
    // Division rounds towards zero, so without this check a point just above the viewport would
    // hit the top row. With top row 3 and height 20, y = 45 gives row 5.
    if (point.y() < 0 || point.x() < 0 || point.x() >= RowRect(0).width()) return {};
    return Row(TopRow() + point.y() / RowHeight());
}

void RowView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid()) return;
    const int row = index.row();
    const int shown = WholeRowsShown();
    const int top = TopRow();
    // A row already wholly in view keeps the hint and moves nothing. With 10 rows shown from row
    // 5, row 15 goes to the bottom and the top becomes 6. The bar itself clamps values outside its
    // range.
    if (hint == EnsureVisible) hint = row < top ? PositionAtTop : row >= top + shown ? PositionAtBottom : hint;
    switch (hint) {
    case PositionAtTop: verticalScrollBar()->setValue(row); break;
    case PositionAtBottom: verticalScrollBar()->setValue(row - shown + 1); break;
    case PositionAtCenter: verticalScrollBar()->setValue(row - shown / 2); break;
    case EnsureVisible: break;
    }
}

QModelIndex RowView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = Rows();
    // Also keeps the clamp below from getting an upper bound under its lower one.
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return Row(0);
    // A page is the whole rows shown less one, so that the row left behind stays in view.
    const int page = std::max(1, WholeRowsShown() - 1);
    int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious: row -= 1; break;
    case MoveDown:
    case MoveNext: row += 1; break;
    case MovePageUp: row -= page; break;
    case MovePageDown: row += page; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = rows - 1; break;
    case MoveLeft:
    case MoveRight: break;  // one column: nothing lies beside a row
    }
    return Row(std::clamp(row, 0, rows - 1));
}

void RowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel()) return;
    QItemSelection selection;
    // Normalized because a drag upwards gives an inverted rectangle. If either corner misses the
    // rows the selection stays empty, but the command still runs, so one that clears does clear.
    const QModelIndex first = indexAt(rect.normalized().topLeft());
    const QModelIndex last = indexAt(rect.normalized().bottomLeft());
    if (first.isValid() && last.isValid()) selection.select(first, last);
    selectionModel()->select(selection, command);
}

QRegion RowView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || !range.isValid()) continue;
        // A range is contiguous, so uniting its end rows covers those between without visiting
        // each.
        region += RowRect(range.top()).united(RowRect(range.bottom()));
    }
    return region;
}

// Paints the rows in view as QListView paints its items.
void RowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // An enabled list paints its items in the normal colours, in an inactive window too.
    if (option.state & QStyle::State_Enabled) option.palette.setCurrentColorGroup(QPalette::Normal);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hovered =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    // Rows only partly inside the exposed area count too: with top row 5 and height 20, an area
    // from y = 30 to 69 paints rows 6 to 8. An empty list gives -1, and the loop does not run.
    const int last = std::min(Rows() - 1, TopRow() + event->rect().bottom() / RowHeight());
    for (int row = TopRow() + std::max(0, event->rect().top()) / RowHeight(); row <= last; ++row) {
        const QModelIndex index = Row(row);
        option.rect = RowRect(row);
        option.state = state;
        option.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
        option.state.setFlag(QStyle::State_HasFocus, focus && index == current);
        option.state.setFlag(QStyle::State_MouseOver, index == hovered);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

}  // namespace afx
