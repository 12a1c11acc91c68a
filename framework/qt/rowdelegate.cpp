#include "framework/qt/rowdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

namespace afx {

namespace {

// Qt's base styles, which leave item painting to the common one.
bool PaintsItemsInCommon(const QStyle& style)
{
    return style.name() == QLatin1String("fusion") || style.name() == QLatin1String("windows");
}

}  // namespace

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const
{
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const Qt::Alignment alignment = QStyle::visualAlignment(option.direction, option.displayAlignment);
    if (!PaintsItemsInCommon(*style) || option.features != QStyleOptionViewItem::HasDisplay || option.text.isEmpty() ||
        (alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) || (option.state & QStyle::State_Editing))
        return QStyledItemDelegate::paint(painter, given, index);

    // The text's one layout: its width and height place it, as they place it
    // in the common painting, and it is drawn as laid out.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(alignment);
    QTextLayout layout(option.text, option.font);
    layout.setTextOption(textOption);
    layout.setCacheEnabled(true);  // else ending the layout drops the shaped text, and drawing shapes it again
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(option.rect.width() - 2 * margin);
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    const QSize textSize(qCeil(line.naturalTextWidth()) + 2 * margin, qCeil(line.height()));
    if (!oneLine || textSize.height() > option.rect.height()) return QStyledItemDelegate::paint(painter, given, index);

    // Where the common painting puts the text: the whole row when the style
    // shows the selection across it, else just the text with its margins.
    const QRect textRect = option.showDecorationSelected
                               ? option.rect
                               : QStyle::alignedRect(option.direction, option.displayAlignment,
                                                     textSize.boundedTo(option.rect.size()), option.rect);
    const QRect inner = textRect.adjusted(margin, 0, -margin, 0);
    if (line.naturalTextWidth() > inner.width()) return QStyledItemDelegate::paint(painter, given, index);
    const QPoint origin(inner.x(), QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                                       layout.boundingRect().size().toSize(), inner)
                                       .top());

    painter->save();
    painter->setClipRect(option.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    const QPalette::ColorGroup enabled = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QPalette::ColorGroup group =
        enabled == QPalette::Normal && !(option.state & QStyle::State_Active) ? QPalette::Inactive : enabled;
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, origin);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = textRect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(enabled, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

}  // namespace afx
