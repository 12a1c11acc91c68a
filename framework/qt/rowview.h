// A list box's view: one column of rows of one height, scrolled by whole rows.
//
// QListView lays out every row on each change of the list, even when all rows
// have the same size, and a picture may hold tens of thousands of objects.
// Here a row's place is its number times the row height, so nothing is laid
// out: a filled list is ready at once. It stays a QListView for what it shows
// and how it is reached (item painting, accessibility); the placing, scrolling
// and cursor moves that QListView keeps in its layout are answered here, as
// QListView answers them for rows of one height. Its rows are painted by a
// RowDelegate.
#pragma once

#include <QListView>

namespace afx {

class RowView : public QListView {
public:
    explicit RowView(QWidget* parent = nullptr);

    void doItemsLayout() override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    int Rows() const;
    int TopRow() const;
    int RowHeight() const;       // at least one pixel
    int WholeRowsShown() const;  // at least one
    QModelIndex Row(int row) const;
    QRect RowRect(int row) const;  // in the viewport

    QSize m_rowSize;  // the first row's size, as QListView takes it for rows of one size
};

}  // namespace afx
