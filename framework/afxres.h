// Resources as data: dialog templates with their initialisation data, icons
// and the version record. A program registers its resources once, at static
// initialisation; the framework looks them up by number.
#pragma once

#include <span>

#include "win32/win32.h"

enum class ControlKind {
    ListBox,
    DropDownList,  // a combo box with CBS_DROPDOWNLIST
    PushButton,
    StaticText,
    ProgressBar,
    EditField,
};

// Each kind's window class on Windows: its name (the system compares names
// without letter case) and the number of a class the system predefines, which
// a template may give instead of the name (0 for none). The one table for
// the templates' bytes, the resource script and the controls the system made.
struct ControlClass {
    ControlKind kind;
    const char* name;
    WORD predefined;
};
inline constexpr ControlClass kControlClasses[] = {
    {ControlKind::ListBox, "LISTBOX", 0x0083},          {ControlKind::DropDownList, "COMBOBOX", 0x0085},
    {ControlKind::PushButton, "BUTTON", 0x0080},        {ControlKind::StaticText, "STATIC", 0x0082},
    {ControlKind::ProgressBar, "msctls_progress32", 0}, {ControlKind::EditField, "EDIT", 0x0081},
};

constexpr const ControlClass& ClassOf(ControlKind kind)
{
    for (const ControlClass& known : kControlClasses)
        if (known.kind == kind) return known;
    return kControlClasses[0];
}

// Positions and sizes in dialog units of the template's font.
struct DialogItemTemplate {
    ControlKind kind;
    int id;       // -1 for a static text the program never addresses
    LPCSTR text;  // nullptr for none
    short x, y, cx, cy;
    DWORD style;  // WS_CHILD | WS_VISIBLE are implied
};

struct DialogTemplate {
    LPCSTR caption;
    short x, y, cx, cy;
    LPCSTR fontName;
    WORD pointSize;
    WORD weight;
    BOOL italic;
    BYTE charset;
    DWORD style;
    DWORD exStyle;
    std::span<const DialogItemTemplate> items;  // template order = creation and Tab order
};

// The dialog initialisation data (resource type 240): records of a 16-bit
// control id, a 16-bit command (0x0403: add the text to a drop-down list, as 16-bit
// Windows numbered CB_ADDSTRING), a 32-bit data length and
// the data (an item text with its NUL), ended by a 16-bit 0. Little-endian.
inline constexpr WORD DLGINIT_ADDSTRING = 0x0403;

struct VersionInfo {
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD flagsMask;
    DWORD flags;
    DWORD os;
    DWORD fileType;
    DWORD fileSubtype;
    WORD language;
    WORD codePage;
    LPCSTR comments;
    LPCSTR companyName;
    LPCSTR fileDescription;
    LPCSTR fileVersionText;
    LPCSTR internalName;
    LPCSTR legalCopyright;
    LPCSTR legalTrademarks;
    LPCSTR originalFilename;
    LPCSTR privateBuild;
    LPCSTR productName;
    LPCSTR productVersionText;
    LPCSTR specialBuild;
};

void AfxRegisterDialog(UINT id, const DialogTemplate& dialog);
void AfxRegisterDialogInit(UINT id, std::span<const BYTE> data);
// A 32 x 32 image in XPM form; the colour "None" is transparent.
void AfxRegisterIcon(UINT id, const char* const* xpm);
// Also gives the application's name and version to the platform.
void AfxRegisterVersion(const VersionInfo& version);

const DialogTemplate* AfxFindDialog(UINT id);
std::span<const BYTE> AfxFindDialogInit(UINT id);  // empty when there is none
const VersionInfo* AfxFindVersion();
