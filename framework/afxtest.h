// The framework's test module: drives a live dialog by mouse and keyboard as
// a person would and reads back what that person would see. One realisation
// per port; tests speak only to this header, so the same test sources serve
// both. A step that cannot be taken (no such control, no such item) fails the
// running test and leaves the dialog as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/afxwin.h"

// Starts the platform for a test program. Call once, before any dialog is
// created (Qt: the offscreen platform unless QT_QPA_PLATFORM says otherwise).
void AfxInitForTests(int& argc, char** argv);

namespace afxtest {

// kKeypad: the key of that name on the numeric keypad (Enter there).
enum Modifiers : unsigned { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4, kKeypad = 8 };

// The font a window shows its texts in; the pixel sizes are what dialog units
// are measured in: the average width of the letters A-Z and a-z, and the
// height of a line.
struct ShownFont {
    std::string family;
    int pointSize = 0;
    int averageWidth = 0;
    int height = 0;
};

class Driver {
public:
    // A person works in the window that has just opened: it becomes the active one.
    explicit Driver(const CDialog& dialog);

    bool IsOpen() const;          // the window is shown
    std::string Caption() const;  // the window's title
    DWORD WindowStyle() const;    // its frame: WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, ...
    CRect FrameBounds() const;    // the window with its frame, on the screen
    bool HasTaskbarEntry() const;
    bool HasIcon() const;  // in its title bar and task bar entry
    ShownFont Font() const;
    // The colour shown at a point of the client area, as 0xRRGGBB, the window painted afresh.
    std::uint32_t PixelColor(int x, int y) const;
    bool OwnsMessageBox() const;  // the newest message box shown belongs to this window
    bool Has(int id) const;
    CRect Bounds(int id) const;                // in the window's client area, pixels
    std::string Text(int id) const;            // a static text's, an edit field's or a button's text
    std::string ShownText(int id) const;       // that text as drawn (UTF-8), shortened where it must be
    bool ShownTextFits(int id) const;          // the drawn text stays within the control
    std::string ToolTip(int id) const;         // UTF-8; empty when there is none
    std::string AccessibleName(int id) const;  // the label a screen reader announces for the control
    bool IsAnnouncedAsDialog() const;          // the window's accessible role
    bool IsEnabled(int id) const;
    bool IsVisible(int id) const;
    std::vector<std::string> Items(int id) const;       // a list's or drop-down list's items, in order
    std::vector<std::string> ShownItems(int id) const;  // those items as drawn (UTF-8)
    bool IsListOpen(int id) const;                      // a drop-down list shows its list
    int CaretPosition(int id) const;                    // in an edit field's text, from 0
    int CurrentRow(int id) const;                       // -1 when no item is current
    std::string Current(int id) const;                  // the current item's text, empty when none
    double ProgressShown(int id) const;                 // how full the bar shows, 0 to 1
    // From now on, each position the bar is set to, in order.
    void RecordProgress(int id);
    std::vector<int> RecordedProgress() const;
    int FocusedId() const;  // the control with the keyboard focus, 0 if none

    // From now on, at each repaint the program asks for while it works
    // (UpdateWindow), what the list shows on screen: when the repaint is made,
    // the items it holds with its current one, drawn afresh; when it is left
    // for later, still what the last repaint showed.
    void WatchListOnRepaints(int id);
    struct ListWatch {
        int made = 0;                     // repaints made
        int left = 0;                     // repaints left for later
        std::vector<std::string> faults;  // where the list showed something else
    };
    ListWatch WatchedList() const;

    // Picks the item by its shown text: a click on it in a list, or a click
    // that opens a drop-down list and a click on the item in it.
    void Choose(int id, const std::string& item);
    void Click(int id);
    void Wheel(int id, int notches);                                // over the control, the focus left where it is
    void Press(UINT virtualKey, unsigned modifiers = kNoModifier);  // to the focused control
    void QueueKey(UINT virtualKey);                                 // a key press that waits for the program
    void CloseWindow();                                             // the close box in the title bar

    // The window as shown, into a PNG file.
    bool SaveImage(const std::string& pngFile) const;

private:
    // A list's pixels as the screen shows them and as the list draws itself
    // afresh; empty once the list is gone. Each port reads them its own way.
    using Pixels = std::vector<std::uint32_t>;
    struct ListPictures {
        std::function<Pixels()> shown;
        std::function<Pixels()> drawn;
    };
    std::optional<ListPictures> PicturesOf(int list) const;  // none, with a failure, for no list box
    int RowOf(int list, const std::string& item) const;      // -1, with a failure, for no such item

    const CDialog& m_dialog;
    std::shared_ptr<std::vector<int>> m_progress = std::make_shared<std::vector<int>>();
    std::shared_ptr<ListWatch> m_listWatch = std::make_shared<ListWatch>();
};

// Lets the platform handle what is waiting, as the modal loop would.
void ProcessEvents();

// The primary screen less its task bar: where windows are placed.
CRect WorkArea();

// Presses the key in the dialog once it is shown and active, as the modal
// loop that is about to start runs; ends the dialog with -2 when it is not
// shown within seconds, so that a test fails rather than waits for ever.
void PressOnceShown(CDialog& dialog, UINT virtualKey);

// The texts of the message boxes still shown; the newest one's, or "" when
// none; closing dismisses them all.
std::vector<std::string> MessageBoxes();
std::string MessageBoxText();
// The kind of the newest box, read from the icon it shows: MB_ICONERROR,
// MB_ICONWARNING, MB_ICONINFORMATION, or 0 for none (or no box).
UINT MessageBoxIcon();
void CloseMessageBoxes();
// The newest box shows its whole text, and lies within the screen.
bool MessageBoxShownWhole();

// The help viewer: whether it is shown, and the title of the topic it shows.
bool HelpViewerShown();
std::string HelpViewerTopic();
// What it shows: the topic's title, then its paragraphs, the lines of one joined by "\n".
std::vector<std::string> HelpViewerParagraphs();

// Top-level windows of the program still open (shown or hidden); a test ends with none.
int OpenTopLevelWindows();

}  // namespace afxtest
