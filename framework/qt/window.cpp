// The controls of a dialog but its lists (list.cpp): the Qt widget of each
// kind, and the adapters that turn the user's own mouse and keyboard actions
// into notifications. Nothing the program does to a control raises one.
#include <algorithm>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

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

namespace {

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
    case ControlKind::ListBox:
    case ControlKind::DropDownList: control = MakeList(dialog, item); break;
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
