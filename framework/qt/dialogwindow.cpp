// The dialog window: built from its template, it turns Qt's events into the
// messages of the owner's event table.
#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QEventLoop>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "framework/labels.h"
#include "framework/qt/platform.h"
#include "framework/qt/text.h"
#include "framework/qt/window.h"

namespace afx {

namespace {

QEvent::Type PublishEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Rounds half away from zero, as the platform's MulDiv does.
int MulDiv(int number, int numerator, int denominator)
{
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / denominator);
}

// The template's font where this system has it, else the system's own
// sans-serif (which stands in for "MS Sans Serif"), at the template's size.
QFont DialogFont(const DialogTemplate& dialog)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!(dialog.style & DS_SETFONT)) return font;
    if (dialog.fontName && QFontDatabase::hasFamily(QString::fromLatin1(dialog.fontName)))
        font.setFamily(QString::fromLatin1(dialog.fontName));
    if (dialog.pointSize > 0) font.setPointSize(dialog.pointSize);
    if (dialog.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(dialog.weight, 1, 1000)));
    font.setItalic(dialog.italic);
    return font;
}

// Centres the window with its frame in the primary screen's work area,
// keeping its top left corner inside it.
void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(std::max(area.left(), area.left() + (area.width() - size.width()) / 2),
                 std::max(area.top(), area.top() + (area.height() - size.height()) / 2));
}

class DialogWidget final : public QWidget {
public:
    explicit DialogWidget(DialogWindow& window) : m_window(window) {}

    // Installed on every control that takes the focus: the dialog sees
    // Esc, Enter and F1 before the control does.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && m_window.DialogKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        return QWidget::eventFilter(watched, event);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == PublishEvent()) {
            m_window.PublishAll();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override { m_window.Paint(); }

    // The close box, the window menu's Close and Alt+F4: the event table
    // decides, the window is not closed by Qt.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_window.Send(WM_CLOSE);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_window.DialogKey(this, event)) QWidget::keyPressEvent(event);
    }

private:
    DialogWindow& m_window;
};

// The window is announced as a dialog.
QAccessibleInterface* DialogAccessible(const QString&, QObject* object)
{
    if (auto* widget = dynamic_cast<DialogWidget*>(object)) return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

}  // namespace

DialogWindow::DialogWindow(CDialog& owner, const DialogTemplate& dialog)
    : Window(*this, new DialogWidget(*this), 0, std::nullopt), DialogWindowBase(owner)
{
    QWidget* widget = Widget();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialog.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialog.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (dialog.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    widget->setWindowFlags(flags);

    const QFont font = DialogFont(dialog);
    widget->setFont(font);
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters + 26) / 52;
    m_baseY = metrics.height();

    const QSize size(MapX(dialog.cx), MapY(dialog.cy));
    if (dialog.style & WS_THICKFRAME)
        widget->resize(size);
    else
        widget->setFixedSize(size);
    if (dialog.caption) SetText(dialog.caption);

    // Template order is creation order and Tab order; Qt skips the controls
    // that are disabled or take no Tab focus.
    QWidget* previous = nullptr;
    for (const DialogItemTemplate& item : dialog.items) {
        std::unique_ptr<Window> control = MakeControl(*this, item);
        QWidget* controlWidget = control->Widget();
        if (controlWidget->focusPolicy() != Qt::NoFocus) controlWidget->installEventFilter(widget);
        if (controlWidget->focusPolicy() & Qt::TabFocus) {
            if (previous) QWidget::setTabOrder(previous, controlWidget);
            previous = controlWidget;
        }
        if (auto* list = dynamic_cast<ListWindow*>(control.get())) m_lists.push_back(list);
        m_controls.push_back(std::move(control));
    }
    NameControls(dialog);

    static const bool factoryInstalled = [] {
        QAccessible::installFactory(DialogAccessible);
        return true;
    }();
    (void)factoryInstalled;
}

// Controls that show no name of their own take their label's text, and the
// label is made their buddy, as screen readers expect; a control without a
// label near it is named by its own template text.
void DialogWindow::NameControls(const DialogTemplate& dialog)
{
    for (std::size_t i = 0; i < dialog.items.size() && i < m_controls.size(); ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        if (!NeedsLabel(item.kind)) continue;
        QWidget* control = m_controls[i]->Widget();
        const DialogItemTemplate* label = LabelOf(dialog.items, item);
        if (!label) {
            if (item.text) control->setAccessibleName(DecodeBytes(item.text));
            continue;
        }
        control->setAccessibleName(DecodeBytes(label->text));
        const auto labelIndex = static_cast<std::size_t>(label - dialog.items.data());
        if (auto* labelWidget = qobject_cast<QLabel*>(m_controls[labelIndex]->Widget())) labelWidget->setBuddy(control);
    }
}

DialogWindow::~DialogWindow()
{
    CloseHelp();
    DetachFields();
    // The widgets go first: their adapters point at the controls.
    delete Widget();
    m_controls.clear();
}

int DialogWindow::MapX(int units) const
{
    return MulDiv(units, m_baseX, 4);
}

int DialogWindow::MapY(int units) const
{
    return MulDiv(units, m_baseY, 8);
}

void DialogWindow::Notify(UINT code, int id)
{
    if (quiet > 0) return;
    Send(WM_COMMAND, code, id);
}

bool DialogWindow::DialogKey(QObject* target, QKeyEvent* event)
{
    const Qt::KeyboardModifiers held = event->modifiers();
    const bool commandKeys = held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (commandKeys) return false;
        Command(IDCANCEL);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (commandKeys) return false;
        if (auto* button = qobject_cast<QPushButton*>(target); button && button->isEnabled())
            button->click();
        else
            Command(IDOK);
        return true;
    case Qt::Key_F1:
        if (commandKeys || (held & Qt::ShiftModifier)) return false;
        Command(ID_HELP);
        return true;
    default: return false;
    }
}

void DialogWindow::Initialise()
{
    m_focusFirstControl = Send(WM_INITDIALOG) != 0;
    if (initFailed && !m_owner.IsEnded()) m_owner.EndDialog(-1);
}

void DialogWindow::Show()
{
    PublishAll();
    QWidget* widget = Widget();
    CentreOnScreen(widget);
    widget->show();
    CentreOnScreen(widget);  // again, now that the frame may be known
    widget->raise();
    widget->activateWindow();
    if (m_focusFirstControl) {
        for (const std::unique_ptr<Window>& control : m_controls) {
            QWidget* candidate = control->Widget();
            if ((candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled()) {
                candidate->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    WindowShown(m_owner);
}

void DialogWindow::RunModalLoop()
{
    QEventLoop loop;
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
}

void DialogWindow::End()
{
    // Help on the dialog goes with it.
    CloseHelp();
    Widget()->hide();
    if (m_loop) m_loop->exit();
}

void DialogWindow::Paint()
{
    m_painting = true;
    Send(WM_PAINT);
    m_painting = false;
}

void DialogWindow::RequestPublish()
{
    if (m_publishPosted) return;
    m_publishPosted = true;
    QCoreApplication::postEvent(Widget(), new QEvent(PublishEvent()));
}

void DialogWindow::PublishAll()
{
    m_publishPosted = false;
    for (ListWindow* list : m_lists) list->Publish();
}

void DialogWindow::UpdateNow()
{
    m_repaints.Repaint([this] {
        PublishAll();
        QCoreApplication::sendPostedEvents(Widget(), QEvent::UpdateRequest);
    });
}

HICON DialogWindow::SetIcon(HICON icon, bool big)
{
    const HICON previous = std::exchange(big ? m_bigIcon : m_smallIcon, icon);
    QIcon windowIcon;
    for (const HICON each : {m_bigIcon, m_smallIcon}) {
        if (const QPixmap* pixmap = IconPixmap(each)) windowIcon.addPixmap(*pixmap);
    }
    Widget()->setWindowIcon(windowIcon);
    return previous;
}

void DialogWindow::ShowText()
{
    Widget()->setWindowTitle(DecodeBytes(m_text));
}

}  // namespace afx

// ---------------------------------------------------------------------------
// CDialog

void CDialog::CreateWindowFromTemplate()
{
    const DialogTemplate* dialog = AfxFindDialog(m_templateId);
    ASSERT(dialog != nullptr);
    ASSERT(QApplication::instance() != nullptr);
    if (!dialog || !QApplication::instance()) return;
    auto* window = new afx::DialogWindow(*this, *dialog);
    m_dialogWindow = window;
    m_window = window;
    window->Initialise();
}
