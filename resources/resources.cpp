// Retune's resources: dialog template 102 with its initialisation data,
// icon 128 and the version record.
#include <span>
#include <string_view>
#include <vector>

#include "rules/vocabulary.h"
#include "framework/afxres.h"
#include "resources/resource.h"
#include "resources/version.h"

namespace {

#include "resources/retune_icon.xpm"

// The control styles, named as in the layout's table.
constexpr DWORD A = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT;
// In B to E, SS_CENTERIMAGE centres the text vertically in the control's height; the styles differ
// in horizontal alignment and in E's sunken border.
constexpr DWORD B = WS_GROUP | SS_LEFT | SS_CENTERIMAGE;
constexpr DWORD C = WS_GROUP | SS_RIGHT | SS_CENTERIMAGE;
constexpr DWORD D = WS_GROUP | SS_CENTER | SS_CENTERIMAGE;
constexpr DWORD E = WS_BORDER | WS_GROUP | SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN;
// The button starts disabled, so it cannot be pressed until code enables it.
constexpr DWORD F = WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD G = WS_BORDER;
// The list sorts its texts itself, so an item's index says nothing of the order in which it was
// added.
constexpr DWORD H = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT;
// Without CBS_SORT the list keeps the order in which kDialogInit adds its texts, which is that of
// the vocabulary's tables. Adding the sort style would break the match between list index and
// table index.
constexpr DWORD I = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
// Read-only but not disabled: the text can still be selected and copied.
constexpr DWORD J = WS_BORDER | WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL | ES_READONLY;

using K = ControlKind;

// Template order is creation order and Tab order.
constexpr DialogItemTemplate kControls[] = {
    {K::ListBox, IDC_OBJECTS, nullptr, 13, 64, 130, 180, A},
    {K::StaticText, IDC_STATIC, "Objects:", 13, 48, 94, 16, B},
    {K::StaticText, IDC_STATIC, "Properties:", 146, 48, 95, 16, B},
    {K::ListBox, IDC_PROPERTIES, nullptr, 146, 64, 130, 180, A},
    {K::PushButton, IDC_CHANGE, "Change", 281, 226, 108, 17, F},
    {K::StaticText, IDC_PROJECT_PATH, "Project Path:", 69, 9, 320, 16, B | SS_PATHELLIPSIS},
    {K::StaticText, IDC_STATIC, "WinCC Project:", 15, 9, 52, 16, C},
    {K::ProgressBar, IDC_PROGRESS, "Progress1", 7, 249, 382, 18, G},
    {K::DropDownList, IDC_PICTURE, nullptr, 75, 31, 200, 84, H},
    {K::StaticText, IDC_STATIC, "Picture:", 15, 28, 52, 16, C},
    {K::DropDownList, IDC_FROM_CYCLE, nullptr, 300, 150, 89, 44, I},
    {K::DropDownList, IDC_SCOPE, nullptr, 300, 206, 89, 44, I},
    {K::StaticText, IDC_STATIC, "Change Trigger", 278, 136, 55, 11, D},
    {K::StaticText, IDC_STATIC, "To", 280, 166, 17, 16, C},
    {K::StaticText, IDC_STATIC, "From", 280, 149, 17, 16, C},
    {K::StaticText, IDC_STATIC, "For", 280, 185, 17, 16, C},
    {K::StaticText, IDC_STATIC, "In", 280, 205, 17, 16, C},
    {K::StaticText, IDC_LINK_TYPE, "Dinamic Type", 320, 73, 69, 15, E},
    {K::StaticText, IDC_CYCLE_TYPE, "Cycle Type", 320, 90, 69, 15, E},
    {K::DropDownList, IDC_TO_CYCLE, nullptr, 300, 167, 89, 44, I},
    {K::StaticText, IDC_STATIC, "LinkType:", 281, 73, 39, 15, E},
    {K::StaticText, IDC_STATIC, "Trigger:", 281, 90, 39, 15, E},
    {K::StaticText, IDC_STATIC, "Name:", 281, 106, 39, 15, E},
    {K::EditField, IDC_TAG_NAME, nullptr, 320, 107, 69, 13, J},
    {K::DropDownList, IDC_PROPERTY_FILTER, nullptr, 300, 187, 89, 44, I},
};

// Sizes here and in kControls are dialog units, which scale with the font, so another font resizes
// the whole dialog. The progress bar ends at 7 + 382 = 389 across and 249 + 18 = 267 down, which
// leaves a margin of 7 within 396 by 274.
constexpr DialogTemplate kRetuneDialog = {
    "Retune",
    0,
    0,
    396,
    274,
    "MS Sans Serif",
    8,
    0,
    FALSE,
    DEFAULT_CHARSET,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    kControls,
};

// The initialisation data fills the four choice lists from the vocabulary's
// texts, in the record order From, In, To, For.
void AddString(std::vector<BYTE>& data, int id, std::string_view text)
{
    // Low byte first, as Windows resources are laid out: 1014, which is 0x03F6, becomes F6 03.
    auto put16 = [&](unsigned v) {
        data.push_back(BYTE(v));
        data.push_back(BYTE(v >> 8));
    };
    // The length counts the closing null. A text of 5 characters has length 6, and its record
    // takes 2 + 2 + 4 + 6 = 14 bytes.
    const unsigned length = static_cast<unsigned>(text.size() + 1);
    put16(static_cast<unsigned>(id));
    put16(DLGINIT_ADDSTRING);
    // The length is a 32-bit field, written as two halves with the low one first.
    put16(length & 0xFFFF);
    put16(length >> 16);
    data.insert(data.end(), text.begin(), text.end());
    // A string_view does not include a null, so it is added here; the length above already counts
    // it.
    data.push_back(0);
}

// From and To are filled from the same table in the same order, so an equal index means the same
// cycle in both.
std::vector<BYTE> BuildDialogInit()
{
    std::vector<BYTE> data;
    for (const UpdateCycleEntry& cycle : kUpdateCycles) AddString(data, IDC_FROM_CYCLE, cycle.listText);
    for (const char* scope : kChangeScopeTexts) AddString(data, IDC_SCOPE, scope);
    for (const UpdateCycleEntry& cycle : kUpdateCycles) AddString(data, IDC_TO_CYCLE, cycle.listText);
    for (const char* filter : kPropertyFilterTexts) AddString(data, IDC_PROPERTY_FILTER, filter);
    // A control number of 0 ends the records. Without it a reader would run on past the data.
    data.push_back(0);
    data.push_back(0);
    return data;
}

// Must stay above kRegistered: objects in one source file are initialised in the order they are
// defined, and the registration uses this data.
const std::vector<BYTE> kDialogInit = BuildDialogInit();

// The version text is the project's (CMakeLists.txt); the numbers stay 1.0.0.1.
constexpr VersionInfo kVersion = {
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    0x3F,
    0x1,  // flags: debug build
    0x4,  // 32-bit Windows
    0x1,
    0,  // application
    0x0409,
    1200,
    "",                                      // Comments
    "Retune developers",                     // CompanyName
    "",                                      // FileDescription
    kRetuneVersion,                          // FileVersion
    "Retune",                                // InternalName
    "Copyright (C) 2026 Retune developers",  // LegalCopyright
    "",                                      // LegalTrademarks
    "Retune.exe",                            // OriginalFilename
    "",                                      // PrivateBuild
    "Retune",                                // ProductName
    kRetuneVersion,                          // ProductVersion
    "",                                      // SpecialBuild
};

// Defined for the effect of its initialiser, which registers the resources at program start. The
// unnamed namespace keeps other files from referring to it, so a linker that took this code from a
// static library could leave it out, and nothing would be registered.
const bool kRegistered = [] {
    AfxRegisterDialog(IDD_RETUNE_DIALOG, kRetuneDialog);
    AfxRegisterDialogInit(IDD_RETUNE_DIALOG, kDialogInit);
    AfxRegisterIcon(IDR_MAINFRAME, retune_icon_xpm);
    AfxRegisterVersion(kVersion);
    return true;
}();

}  // namespace
