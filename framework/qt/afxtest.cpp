// The test module on Qt: Qt Test's mouse and keyboard, on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QWheelEvent>

#include "framework/afxtest.h"
#include "framework/qt/platform.h"
#include "framework/qt/widgets.h"
#include "framework/qt/window.h"

namespace {

// Lives to the end of the process: test programs return from main straight
// after their tests, and Qt cannot be taken down safely at exit.
QApplication* g_testApplication = nullptr;

// The offscreen platform says so whenever a window is raised or grabs the
// keyboard; only that is left out.
QtMessageHandler g_defaultHandler;

// Anything without that prefix is passed on to the handler that was installed before this one, so
// real Qt warnings still reach the test output.
void QuietOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support")) g_defaultHandler(type, context, message);
}

// Letters and digits need no case because both sides number them by their upper-case ASCII code:
// 'A' is 0x41 as a virtual key and as Qt::Key_A. Another key that is not a character needs a case
// of its own, or its Windows number is taken for a Qt key.
Qt::Key QtKey(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_F1: return Qt::Key_F1;
    case VK_F4: return Qt::Key_F4;
    default: return static_cast<Qt::Key>(virtualKey);  // letters and digits
    }
}

Qt::KeyboardModifiers QtModifiers(unsigned modifiers)
{
    Qt::KeyboardModifiers result;
    if (modifiers & afxtest::kShift) result |= Qt::ShiftModifier;
    if (modifiers & afxtest::kControl) result |= Qt::ControlModifier;
    if (modifiers & afxtest::kAlt) result |= Qt::AltModifier;
    if (modifiers & afxtest::kKeypad) result |= Qt::KeypadModifier;
    return result;
}

// Windows has one code, VK_RETURN, for both Enter keys, while Qt tells Key_Return from Key_Enter;
// the keypad flag decides which is meant.
Qt::Key QtKey(UINT virtualKey, unsigned modifiers)
{
    if (virtualKey == VK_RETURN && (modifiers & afxtest::kKeypad)) return Qt::Key_Enter;
    return QtKey(virtualKey);
}

// The target given is a fallback: an open popup takes the key instead, through its focused child
// if it has one. With no popup and a null target nothing is pressed.
void PressOn(QWidget* target, UINT virtualKey, unsigned modifiers)
{
    // The open list of a drop-down list has the keyboard while it is shown.
    if (QWidget* popup = QApplication::activePopupWidget())
        target = popup->focusWidget() ? popup->focusWidget() : popup;
    // keyClick delivers press and release before it returns, so the program's handlers have
    // already run when the caller goes on.
    if (target) QTest::keyClick(target, QtKey(virtualKey, modifiers), QtModifiers(modifiers));
}

// Records a test failure and returns nullptr when the control, or the dialog's window itself, is
// missing. ADD_FAILURE does not end the test, so callers must still check the result.
afx::Window* Control(const CDialog& dialog, int id)
{
    afx::DialogWindow* window = afx::DialogOf(dialog);
    afx::Window* control = window ? window->FindControl(id) : nullptr;
    if (!control) {
        ADD_FAILURE() << "the dialog has no control " << id;
        return nullptr;
    }
    // Published before the control is handed out, so that whatever the caller reads from its
    // widget is read after this step.
    window->PublishAll();
    return control;
}

// A missing control records two failures, one from Control and one here, because the cast of its
// nullptr also gives nullptr.
afx::ListWindow* List(const CDialog& dialog, int id)
{
    auto* list = dynamic_cast<afx::ListWindow*>(Control(dialog, id));
    if (!list) ADD_FAILURE() << "control " << id << " is not a list";
    return list;
}

// A box that still exists but is hidden counts as none, so the queries built on this describe what
// a user could see.
QMessageBox* NewestMessageBox()
{
    auto* box = qobject_cast<QMessageBox*>(afx::NewestMessageBox());
    return box && box->isVisible() ? box : nullptr;
}

}  // namespace

// The order matters: the environment is settled first, then the application is made, and
// PlatformStarted is called once the application exists.
void AfxInitForTests(int& argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so setting the variable
    // later would have no effect. A variable that is set but empty is treated as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to the count for its whole life.
    static int s_argc = argc;
    g_testApplication = new QApplication(s_argc, argv);
    // Installing returns the handler in force until now, which the filter needs for the messages
    // it lets through.
    g_defaultHandler = qInstallMessageHandler(QuietOffscreenNotices);
    afx::PlatformStarted();
}

// Gives nullptr without a test failure when the dialog has no window, so that a test can ask about
// a closed dialog. Publishes first, as Control does.
QWidget* AfxDialogWidget(const CDialog& dialog)
{
    afx::DialogWindow* window = afx::DialogOf(dialog);
    if (!window) return nullptr;
    window->PublishAll();
    return window->Widget();
}

// The quiet counterpart of Control: a missing control gives nullptr and records no failure.
QWidget* AfxControlWidget(const CDialog& dialog, int id)
{
    afx::DialogWindow* window = afx::DialogOf(dialog);
    const afx::Window* control = window ? window->FindControl(id) : nullptr;
    if (!control) return nullptr;
    window->PublishAll();
    return control->Widget();
}

// A viewer can exist while hidden, and is then reported as nullptr; OpenTopLevelWindows counts it
// all the same.
QWidget* AfxHelpViewer()
{
    QWidget* viewer = afx::HelpViewer();
    return viewer && viewer->isVisible() ? viewer : nullptr;
}

// Returns the widget as the platform holds it, without the check for visibility that
// MessageBoxText and its neighbours make.
QWidget* AfxMessageBoxWidget()
{
    return afx::NewestMessageBox();
}

namespace afxtest {

// The window must be active before keys are sent: Qt has no focus widget without an active window,
// and Press and FocusedId start from that widget. The wait runs the event loop and gives up after
// a time limit, which records a failure.
Driver::Driver(const CDialog& dialog) : m_dialog(dialog)
{
    QWidget* window = AfxDialogWidget(dialog);
    if (!window) {
        ADD_FAILURE() << "the dialog has no window";
        return;
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << "the dialog did not become the active window";
}

bool Driver::IsOpen() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    return window && window->isVisible();
}

CRect Driver::FrameBounds() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    if (!window) return {};
    const QRect r = window->frameGeometry();
    // QRect::right() is the last pixel inside, one less than the edge a CRect holds. With left 10
    // and width 100, left plus width gives 110, where r.right() would give 109.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool Driver::HasTaskbarEntry() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    // The type bits are compared as a whole because Qt::Dialog contains the bit of Qt::Window:
    // testing that bit alone would also be true for a dialog-type window.
    return window && (window->windowFlags() & Qt::WindowType_Mask) == Qt::Window;
}

// Qt falls back to the application's icon when a window has none of its own, so that icon counts
// here too.
bool Driver::HasIcon() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    return window && !window->windowIcon().isNull();
}

// The average width is taken over the 52 letters, and adding 26, half of 52, rounds it to the
// nearest pixel: a total of 390 gives 416 / 52 = 8, and 389 gives 415 / 52 = 7. The point size is
// -1 if the font was set in pixels.
ShownFont Driver::Font() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    if (!window) return {};
    const QFont font = window->font();
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {font.family().toStdString(), font.pointSize(), (letters + 26) / 52, metrics.height()};
}

// Renders the window anew, without its frame, so x and y count from the top left of the client
// area and must lie inside it. The mask drops the alpha byte and leaves 0xRRGGBB: pure red is
// 0xFF0000, the reverse of a COLORREF's byte order. With no window the result is 0, the same as
// black.
std::uint32_t Driver::PixelColor(int x, int y) const
{
    QWidget* window = AfxDialogWidget(m_dialog);
    if (!window) return 0;
    const QImage image = window->grab().toImage();
    return image.pixel(x, y) & 0xFFFFFFu;
}

bool Driver::OwnsMessageBox() const
{
    const QMessageBox* box = NewestMessageBox();
    return box && box->parentWidget() == AfxDialogWidget(m_dialog);
}

// Translates Qt's window flags back into the Windows style bits, so that one test can compare them
// with the dialog template on either port.
DWORD Driver::WindowStyle() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    if (!window) return 0;
    const Qt::WindowFlags flags = window->windowFlags();
    DWORD style = 0;
    if (flags & Qt::WindowTitleHint) style |= WS_CAPTION;
    // A window menu with its close box, as WS_SYSMENU gives on Windows.
    if ((flags & Qt::WindowSystemMenuHint) && (flags & Qt::WindowCloseButtonHint)) style |= WS_SYSMENU;
    if (flags & Qt::WindowMinimizeButtonHint) style |= WS_MINIMIZEBOX;
    if (flags & Qt::WindowMaximizeButtonHint) style |= WS_MAXIMIZEBOX;
    // Qt has no flag for a sizing frame: a window is fixed when its smallest and largest sizes are
    // equal, as setFixedSize makes them.
    if (window->minimumSize() != window->maximumSize()) style |= WS_THICKFRAME;
    return style;
}

// The rectangle is in pixels relative to the control's parent widget, not to the screen as in
// FrameBounds; its right and bottom edges are worked out the same way.
CRect Driver::Bounds(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return {};
    const QRect r = control->Widget()->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Asks the window directly, since Control would record a failure for the very absence a test may
// be checking.
bool Driver::Has(int id) const
{
    const afx::DialogWindow* window = afx::DialogOf(m_dialog);
    return window && window->FindControl(id);
}

std::string Driver::Caption() const
{
    const QWidget* window = AfxDialogWidget(m_dialog);
    return window ? window->windowTitle().toStdString() : std::string();
}

// Returns the text the framework holds for the control; ShownText reads what the Qt widget
// displays, so a test can compare the two.
std::string Driver::Text(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control ? control->Text() : std::string();
}

std::string Driver::ShownText(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return {};
    if (const auto* label = qobject_cast<QLabel*>(control->Widget())) return label->text().toStdString();
    // Buttons, edit fields and progress bars share a property of this name, so one lookup serves
    // them without a case per class. A widget that lacks it yields an empty string.
    return control->Widget()->property("text").toString().toStdString();
}

bool Driver::ShownTextFits(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return false;
    const QWidget* widget = control->Widget();
    const auto* label = qobject_cast<const QLabel*>(widget);
    const QString shown = label ? label->text() : widget->property("text").toString();
    // The text is measured as a single line, and an '&' that marks a shortcut counts as a
    // character, so the measured width can exceed what is drawn. A text exactly as wide as the
    // contents area still fits.
    return widget->fontMetrics().horizontalAdvance(shown) <= widget->contentsRect().width();
}

std::string Driver::ToolTip(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control ? control->Widget()->toolTip().toStdString() : std::string();
}

// Goes through the accessibility interface, as a screen reader does, and so covers the naming by
// labels from end to end. The result is empty if the widget has no such interface.
std::string Driver::AccessibleName(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    QAccessibleInterface* accessible = control ? QAccessible::queryAccessibleInterface(control->Widget()) : nullptr;
    if (!accessible) return {};
    // Qt names a drop-down list by its choice and reaches its label by relation.
    const auto labels = accessible->relations(QAccessible::Label);
    if (!labels.isEmpty()) return labels.front().first->text(QAccessible::Name).toStdString();
    return accessible->text(QAccessible::Name).toStdString();
}

bool Driver::IsAnnouncedAsDialog() const
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(AfxDialogWidget(m_dialog));
    return accessible && accessible->role() == QAccessible::Dialog;
}

// Qt reports the effective state: a control inside a disabled parent is disabled too. A missing
// control gives false as well, but with a failure recorded.
bool Driver::IsEnabled(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control && control->Widget()->isEnabled();
}

// False also while the dialog itself is hidden, because a widget is visible only when its
// ancestors are.
bool Driver::IsVisible(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    return control && control->Widget()->isVisible();
}

// Reads the items through the framework's own list operations; ShownItems reads the Qt model
// behind the widget, which is what the user sees.
std::vector<std::string> Driver::Items(int id) const
{
    std::vector<std::string> items;
    if (const afx::ListWindow* list = List(m_dialog, id)) {
        for (int i = 0; i < list->Count(); ++i) items.push_back(list->Item(i));
    }
    return items;
}

std::vector<std::string> Driver::ShownItems(int id) const
{
    std::vector<std::string> shown;
    // List comes first for its check of the control's kind; the widget is then reached through the
    // plain control.
    const afx::Window* control = List(m_dialog, id) ? Control(m_dialog, id) : nullptr;
    const QAbstractItemModel* model = nullptr;
    if (auto* combo = control ? qobject_cast<QComboBox*>(control->Widget()) : nullptr)
        model = combo->model();
    else if (auto* view = control ? qobject_cast<QAbstractItemView*>(control->Widget()) : nullptr)
        model = view->model();
    // A control that is neither kind of widget leaves the model null, which ends the loop before
    // its first round.
    for (int row = 0; model && row < model->rowCount(); ++row)
        shown.push_back(model->index(row, 0).data().toString().toStdString());
    return shown;
}

bool Driver::IsListOpen(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    const auto* combo = control ? qobject_cast<QComboBox*>(control->Widget()) : nullptr;
    // A drop-down list's view exists even while the list is closed, so its visibility is what
    // tells. A plain list box gives false.
    return combo && combo->view()->isVisible();
}

// Counts UTF-16 units, not the UTF-8 bytes of ShownText: after a single "é" the caret is at 1,
// though that text is two bytes long. -1 means the control is not an edit field.
int Driver::CaretPosition(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    const auto* edit = control ? qobject_cast<QLineEdit*>(control->Widget()) : nullptr;
    return edit ? edit->cursorPosition() : -1;
}

// For a list box the selection counts, not the view's current index: Qt can have a current item,
// the one with the keyboard focus, that is not selected. -1 means nothing is chosen.
int Driver::CurrentRow(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return -1;
    if (auto* combo = qobject_cast<QComboBox*>(control->Widget())) return combo->currentIndex();
    auto* view = qobject_cast<QAbstractItemView*>(control->Widget());
    const QModelIndexList selected = view ? view->selectionModel()->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// The filled part as a fraction of the range: with a range of 0 to 200, a value of 50 gives 0.25.
// An empty range gives 0, which also avoids dividing by zero.
double Driver::ProgressShown(int id) const
{
    const afx::Window* control = Control(m_dialog, id);
    const auto* bar = control ? qobject_cast<QProgressBar*>(control->Widget()) : nullptr;
    if (!bar || bar->maximum() <= bar->minimum()) return 0;
    return double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum());
}

// Qt emits valueChanged on real changes, so setting the same value again adds nothing. Calling
// this twice for one bar connects twice and records each later value twice. Bars recorded through
// the same driver share one list, in the order of their changes.
void Driver::RecordProgress(int id)
{
    const afx::Window* control = Control(m_dialog, id);
    auto* bar = control ? qobject_cast<QProgressBar*>(control->Widget()) : nullptr;
    if (!bar) {
        ADD_FAILURE() << "control " << id << " is not a progress bar";
        return;
    }
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [positions = m_progress](int value) { positions->push_back(value); });
}

std::vector<int> Driver::RecordedProgress() const
{
    return *m_progress;
}

namespace {

// What the widget shows on screen: the part of its window's backing store it covers.
QImage ShownImage(QWidget* widget)
{
    // The grab is made on the top-level window, so the widget's corner is first translated into
    // that window's coordinates. Unlike QWidget::grab, this copies what was painted earlier and
    // causes no painting itself.
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    const QPixmap shot = top->screen()->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Returns two functions that take their pictures when called: the first copies what is on screen,
// the second has the list paint itself afresh. Where they differ, the screen lags behind the
// list's contents.
std::optional<Driver::ListPictures> Driver::PicturesOf(int id) const
{
    QWidget* list = AfxControlWidget(m_dialog, id);
    if (!list) {
        ADD_FAILURE() << "the dialog has no control " << id;
        return std::nullopt;
    }
    // Relies on both pictures being converted to Format_RGB32 first: at four bytes a pixel the
    // rows have no padding, so the buffer reads as one run of pixels. A 10 by 5 image has 200
    // bytes and gives 50 pixels.
    const auto pixels = [](const QImage& image) {
        const auto* bits = reinterpret_cast<const std::uint32_t*>(image.constBits());
        return Pixels(bits, bits + image.sizeInBytes() / 4);
    };
    // The pictures may be asked for after the dialog is gone; the QPointer turns null when the
    // widget is destroyed, and the functions then return no pixels.
    const QPointer<QWidget> watched(list);
    return ListPictures{
        [=] { return watched ? pixels(ShownImage(watched)) : Pixels(); },
        [=] { return watched ? pixels(watched->grab().toImage().convertToFormat(QImage::Format_RGB32)) : Pixels(); }};
}

int Driver::FocusedId() const
{
    const afx::DialogWindow* window = afx::DialogOf(m_dialog);
    const QWidget* focused = QApplication::focusWidget();
    if (!window || !focused) return 0;
    for (const std::unique_ptr<afx::Window>& control : window->Controls()) {
        // The keyboard focus can sit in a child widget inside a control, so a control also counts
        // as focused when it is an ancestor of the focus widget.
        if (control->Widget() == focused || control->Widget()->isAncestorOf(focused)) return control->Id();
    }
    return 0;
}

// Picks the item with the mouse as a user would, opening a drop-down list first, so that the
// program gets its usual notifications. An item that RowOf does not find leaves the control
// untouched.
void Driver::Choose(int id, const std::string& item)
{
    const int row = RowOf(id, item);
    if (row < 0) return;

    // An open list ignores a release that follows its opening within a
    // double-click time; a person's second click comes later than that.
    const int doubleClick = QApplication::doubleClickInterval();
    // At 1 ms, the 2 ms wait after the opening click is enough to outlast the interval. The
    // setting belongs to the whole application, hence the old value is put back at the end.
    QApplication::setDoubleClickInterval(1);
    QWidget* widget = Control(m_dialog, id)->Widget();
    QAbstractItemView* view = nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QTest::qWait(2);
        view = combo->view();
        if (!QTest::qWaitForWindowExposed(view->window()))
            ADD_FAILURE() << "the list of control " << id << " did not open";
    } else {
        view = qobject_cast<QAbstractItemView*>(widget);
    }
    const QModelIndex index = view->model()->index(row, 0);
    // An item scrolled out of sight has a rectangle outside the viewport, where the click would
    // miss it, so the position is taken after scrolling.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), at);  // an open list follows the pointer
    // Item views receive the mouse on their viewport, and visualRect gives viewport coordinates; a
    // click sent to the view itself would not reach the item.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::setDoubleClickInterval(doubleClick);
}

void Driver::Click(int id)
{
    if (const afx::Window* control = Control(m_dialog, id)) QTest::mouseClick(control->Widget(), Qt::LeftButton);
}

// The event is sent, not posted, so the control has handled it on return. Two notches towards the
// user, -2, make an angle of -240.
void Driver::Wheel(int id, int notches)
{
    const afx::Window* control = Control(m_dialog, id);
    if (!control) return;
    QWidget* widget = control->Widget();
    const QPoint at = widget->rect().center();
    QTest::mouseMove(widget, at);
    // One notch is 120 units; towards the user is negative, as on Windows.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Starts from the focus widget, or from the dialog window when nothing has the focus; PressOn then
// diverts the key to an open popup.
void Driver::Press(UINT virtualKey, unsigned modifiers)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) target = AfxDialogWidget(m_dialog);
    PressOn(target, virtualKey, modifiers);
}

// Posts the key for the next run of the event loop instead of delivering it now, as if typed while
// the program is busy. The target is fixed here, so a later change of focus does not redirect it,
// and no key release follows. Qt deletes the event after delivery.
void Driver::QueueKey(UINT virtualKey)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) target = AfxDialogWidget(m_dialog);
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, QtKey(virtualKey), Qt::NoModifier));
}

// close() sends the window a close event, as its close box does, so the dialog's own handling of
// closing runs.
void Driver::CloseWindow()
{
    if (QWidget* window = AfxDialogWidget(m_dialog)) window->close();
}

bool Driver::SaveImage(const std::string& pngFile) const
{
    // Lets waiting repaints and layout changes take effect before the picture is taken.
    QApplication::processEvents();
    QWidget* window = AfxDialogWidget(m_dialog);
    return window && window->grab().save(QString::fromLocal8Bit(pngFile.c_str()));
}

void ProcessEvents()
{
    // What handling the waiting events posts in turn (a list brought up to
    // date asks for its repaint) is handled too, as the modal loop would; a
    // few rounds, so that nothing that keeps posting can hold a test here.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 10 && dispatcher->processEvents(QEventLoop::AllEvents); ++round) {}
}

// The primary screen without the space that taskbars and panels reserve, with the edges worked out
// as in FrameBounds.
CRect WorkArea()
{
    const QRect r = QGuiApplication::primaryScreen()->availableGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Call this before the dialog's modal loop starts: the zero timer fires once an event loop runs.
// The dialog is captured by reference and must outlive that moment. If its window is missing or
// does not become active, the dialog is ended with -2, so the test gets a distinct result instead
// of waiting for a key that never comes.
void PressOnceShown(CDialog& dialog, UINT virtualKey)
{
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): Qt owns the slot, the analyzer does not see it
    QTimer::singleShot(0, [&dialog, virtualKey] {
        QWidget* window = AfxDialogWidget(dialog);
        if (window && QTest::qWaitForWindowActive(window))
            PressOn(QApplication::focusWidget() ? QApplication::focusWidget() : window, virtualKey, kNoModifier);
        else
            dialog.EndDialog(-2);
    });
}

// The texts come in whatever order Qt lists its windows, which need not be the order in which the
// boxes opened.
std::vector<std::string> MessageBoxes()
{
    std::vector<std::string> texts;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (const auto* box = qobject_cast<const QMessageBox*>(widget); box && box->isVisible())
            texts.push_back(box->text().toStdString());
    }
    return texts;
}

std::string MessageBoxText()
{
    const QMessageBox* box = NewestMessageBox();
    return box ? box->text().toStdString() : std::string();
}

// 0 stands for no visible box as well as for a box whose icon is none of these three, a question
// mark included.
UINT MessageBoxIcon()
{
    const QMessageBox* box = NewestMessageBox();
    switch (box ? box->icon() : QMessageBox::NoIcon) {
    case QMessageBox::Critical: return MB_ICONERROR;
    case QMessageBox::Warning: return MB_ICONWARNING;
    case QMessageBox::Information: return MB_ICONINFORMATION;
    default: return 0;
    }
}

bool MessageBoxShownWhole()
{
    QApplication::processEvents();
    const QMessageBox* box = NewestMessageBox();
    // This is the object name Qt itself gives to the label that holds a message box's text.
    const auto* label = box ? box->findChild<QLabel*>("qt_msgbox_label") : nullptr;
    if (!label) return false;
    // A wrapped text's height depends on the width it was given, so it is asked for that width. An
    // unwrapped text has a fixed natural size and must fit in width as well, which the next test
    // covers.
    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    const bool wide = label->wordWrap() || label->sizeHint().width() <= label->width();
    return needed <= label->height() && wide && box->screen()->geometry().contains(box->frameGeometry());
}

void CloseMessageBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) box->close();
    }
    // What the closing posted is handled before returning, so the next check does not see it half
    // done.
    QApplication::processEvents();
}

bool HelpViewerShown()
{
    return AfxHelpViewer() != nullptr;
}

// The viewer carries the topic's title as its window title, so this reads the title; it is empty
// while no viewer is visible.
std::string HelpViewerTopic()
{
    const QWidget* viewer = AfxHelpViewer();
    return viewer ? viewer->windowTitle().toStdString() : std::string();
}

// The viewer may be the text browser itself or a window that contains one. Qt keeps a paragraph as
// one text block and marks line breaks inside it with U+2028; these become '\n' again, so a
// paragraph of two lines comes back as one string, "a\nb".
std::vector<std::string> HelpViewerParagraphs()
{
    QWidget* viewer = AfxHelpViewer();
    auto* browser = qobject_cast<QTextBrowser*>(viewer);
    if (!browser && viewer) browser = viewer->findChild<QTextBrowser*>();
    std::vector<std::string> paragraphs;
    if (!browser) return paragraphs;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        paragraphs.push_back(block.text().replace(QChar::LineSeparator, QLatin1Char('\n')).toStdString());
    return paragraphs;
}

// Handles waiting events first, so that windows on their way out are not counted. The help viewer
// counts even when hidden, which lets a test notice one that was hidden but not destroyed.
int OpenTopLevelWindows()
{
    QApplication::processEvents();
    int open = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden ones count only if the framework made them: Qt keeps hidden
        // helpers of its own, such as a drop-down list's popup.
        if (widget->isVisible() || widget == afx::HelpViewer()) ++open;
    }
    return open;
}

}  // namespace afxtest
