// Resource and control numbers.
#pragma once

// Numbers that tie the dialog's template and its initialisation data to the same controls, and the
// icon to its registration. Labels share IDC_STATIC, so that number cannot tell one from another.
inline constexpr unsigned IDD_RETUNE_DIALOG = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;  // the program's icon

inline constexpr int IDC_OBJECTS = 1001;
inline constexpr int IDC_PROPERTIES = 1002;
inline constexpr int IDC_CHANGE = 1003;
inline constexpr int IDC_PROJECT_PATH = 1008;
inline constexpr int IDC_PROGRESS = 1009;
inline constexpr int IDC_PICTURE = 1010;
inline constexpr int IDC_FROM_CYCLE = 1014;
inline constexpr int IDC_TO_CYCLE = 1015;
inline constexpr int IDC_SCOPE = 1016;
inline constexpr int IDC_PROPERTY_FILTER = 1017;
inline constexpr int IDC_LINK_TYPE = 1019;
inline constexpr int IDC_CYCLE_TYPE = 1020;
inline constexpr int IDC_TAG_NAME = 1021;
inline constexpr int IDC_STATIC = -1;
