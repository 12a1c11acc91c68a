// A list box row is painted pixel for pixel as Qt's styled item painting
// paints it, whichever way the row goes: laid out once, or left to the style.
#include <memory>

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include "framework/qt/rowdelegate.h"

namespace {

// The base class keeps initViewItemOption protected; this makes it callable, so the test starts
// from the options the view itself would hand to a delegate.
struct View : QListView {
    using QListView::initViewItemOption;
};

QImage Painted(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The image is 4 pixels wider and higher than the row, which the test places at (2, 2): a
    // 180x19 row gives a 184x23 image. The white margin of 2 pixels makes a difference in painting
    // outside the row show too.
    QImage image(option.rect.size() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

TEST(RowDelegate, PaintsEachRowAsTheStyledDelegateDoes)
{
    const QString texts[] = {
        "Object0042",
        "Pumpe Ölkühler ß",
        QString::fromUtf8("\xd9\x85\xd8\xb6\xd8\xae\xd8\xa9 1"),  // right-to-left, in a left-to-right list
        "  spaced out  ",
        "Valve\nTwo lines",
        "",
        "A name far too long to fit the row, so that it is elided",
    };
    const struct {
        const char* name;
        QStyle::State set, cleared;
    } states[] = {
        {"plain", {}, {}},
        {"selected", QStyle::State_Selected, {}},
        {"selected with focus", QStyle::State_Selected | QStyle::State_HasFocus, {}},
        {"focus", QStyle::State_HasFocus, {}},
        {"under the mouse", QStyle::State_MouseOver, {}},
        {"in an inactive window", QStyle::State_Selected, QStyle::State_Active},
        {"disabled", QStyle::State_Selected | QStyle::State_HasFocus, QStyle::State_Enabled},
    };
    // A normal row, one with height to spare, and one so narrow that even short texts have to be
    // cut.
    const QSize rows[] = {{180, 19}, {180, 30}, {24, 19}};

    QStandardItemModel model;
    for (const QString& text : texts) model.appendRow(new QStandardItem(text));
    View view;
    // Colours unlike the active ones, so that taking the wrong colour group changes the pixels.
    QPalette palette = view.palette();  // an inactive window shows its own colours
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::darkRed);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::yellow);
    view.setPalette(palette);
    const afx::RowDelegate rowDelegate;
    const QStyledItemDelegate styled;
    for (const char* styleName : {"Fusion", "Windows"}) {
        // setStyle does not take ownership, so the style belongs to this pointer and must outlive
        // its use by the view.
        std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        ASSERT_TRUE(style) << styleName;
        view.setStyle(style.get());
        for (const bool showDecorationSelected : {false, true}) {
            for (const QSize& size : rows) {
                for (const auto& state : states) {
                    for (int row = 0; row < model.rowCount(); ++row) {
                        QStyleOptionViewItem option;
                        view.initViewItemOption(&option);
                        // Flags are added before the state's own are cleared, so clearing wins:
                        // "disabled" gets State_Enabled here and loses it on the next line. The
                        // view is never shown, so State_Active has to be set by hand.
                        option.state |= QStyle::State_Enabled | QStyle::State_Active | state.set;
                        option.state &= ~state.cleared;
                        option.rect = QRect(QPoint(2, 2), size);
                        // Overrides what the view filled in, so both values are tested under each
                        // style.
                        option.showDecorationSelected = showDecorationSelected;
                        const QModelIndex index = model.index(row, 0);
                        EXPECT_EQ(Painted(rowDelegate, option, index), Painted(styled, option, index))
                            << "\"" << texts[row].toStdString() << "\", " << state.name << ", " << size.width() << "x"
                            << size.height() << (showDecorationSelected ? ", selection across the row" : "") << ", "
                            << styleName;
                    }
                }
            }
        }
        // Lets go of the style before the pointer destroys it at the end of this round.
        view.setStyle(nullptr);
    }
}

}  // namespace
