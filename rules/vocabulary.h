// The codes Retune reads from and writes into a property's link, and the
// texts by which the dialog shows them. Codes are only ever compared for
// equality.
#pragma once

#include <cstdint>
#include <span>

using UpdateCycle = std::int32_t;
using LinkType = std::int32_t;
using ChangeScope = std::int32_t;
using PropertyFilter = std::int32_t;

// The "In" choice: how far a change reaches. The code is the list position.
inline constexpr ChangeScope SCOPE_OBJECT = 0;
inline constexpr ChangeScope SCOPE_PICTURE = 1;
inline constexpr ChangeScope SCOPE_PROJECT = 2;

// The "For" choice: which properties a change considers.
inline constexpr PropertyFilter FILTER_SELECTED_PROPERTY = 0;
inline constexpr PropertyFilter FILTER_ALL_PROPERTIES = 1;

struct UpdateCycleEntry {
    UpdateCycle code;
    const char* listText;        // in the "From" and "To" lists
    const char* inspectionText;  // in the link display
    std::int32_t readsPerHour;   // a fixed cycle's tag reads; 0: no fixed period (upon change, user, window, picture)
};

// In the order of their positions in the "From" and "To" lists.
inline constexpr UpdateCycleEntry kUpdateCycles[] = {
    {0, "Upon Change", "When changed", 0},
    {1, "250 ms", "250 ms", 14400},
    {2, "500 ms", "500 ms", 7200},
    {3, "1 s", "1 s", 3600},
    {4, "2 s", "2 s", 1800},
    {5, "5 s", "5 s", 720},
    {6, "10 s", "10 s", 360},
    {7, "1 min", "1 min", 60},
    {8, "5 min", "5 min", 12},
    {9, "10 min", "10 min", 6},
    {10, "1 h", "1 h", 1},
    {11, "User cycle 1", "User cycle 1", 0},
    {12, "User cycle 2", "User cycle 2", 0},
    {13, "User cycle 3", "User cycle 3", 0},
    {14, "User cycle 4", "User cycle 4", 0},
    {15, "User cycle 5", "User cycle 5", 0},
    {235, "Window cycle", "Window cycle", 0},
    {255, "Picture cycle", "Picture cycle", 0},
};

struct LinkTypeEntry {
    LinkType code;
    const char* text;
    bool tagLink;  // only tag links have their cycle rewritten
};

inline constexpr LinkTypeEntry kLinkTypes[] = {
    {0, "No link", false},        {1, "Direct tag", true},         {2, "Indirect tag", true},    {3, "C action", false},
    {4, "Dynamic dialog", false}, {5, "Direct connection", false}, {6, "Dynamic dialog", false},
};

// In code order, which is their list order.
inline constexpr const char* kChangeScopeTexts[] = {"Object", "Picture", "PROJECT"};
inline constexpr const char* kPropertyFilterTexts[] = {"Selected Property", "All Properties"};

inline constexpr const char* kUnknownCodeText = "N/A";

UpdateCycle CycleFromListIndex(std::int32_t position);
const char* CycleText(UpdateCycle cycle);
// The cycle's text in the "From" and "To" lists, as --from and --to take it.
const char* CycleListText(UpdateCycle cycle);
// Whether the code is one of the lists' cycles, or one of the known link types.
bool IsListedCycle(UpdateCycle cycle);
bool IsKnownLinkType(LinkType type);
const char* LinkTypeText(LinkType type);
bool IsTagLink(LinkType type);
// The reads per hour that a link asks for while its picture is open: those
// of its fixed cycle for a tag link, none for any other link or cycle.
std::int64_t TagReadsPerHour(LinkType type, UpdateCycle cycle);
