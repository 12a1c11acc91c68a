// How a list box paints a row: as QStyledItemDelegate does with Qt's common
// item painting, but with the row's text laid out once. The common painting
// lays out and shapes the same text four times over (for its size, for the
// rectangles it places, to elide it and to draw it), which is most of what a
// refilled list of short names costs to show. Rows this cannot paint alike (an
// icon or check box, wrapped, elided or several lines of text, not aligned
// left, or a style with item painting of its own) are painted by the style.
#pragma once

#include <QStyledItemDelegate>

namespace afx {

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace afx
