/*
 * Pins the words and flags that the program attaches to cycle codes, link types and read rates.
 * Most tests walk a local table of codes with the expected results, including codes just outside
 * the valid ones; two go through the program's own cycle table instead, directly or through the
 * text made from it. List positions and cycle codes are separate numberings that agree only up to
 * 15, so a position must pass through CycleFromListIndex before it is used as a code.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/vocabulary.h"

// Positions 0 to 15 equal their codes; 16 and 17 stand for 235 and 255.
TEST(Vocabulary, CycleFromListIndex)
{
    const struct {
        int position;
        UpdateCycle code;
    } cases[] = {
        {0, 0},    {2, 2},   {4, 4},   {15, 15},   {16, 235},
        {17, 255}, {18, 18}, {-1, -1}, {235, 235},  // not positions: passed through
    };
    for (const auto& c : cases) EXPECT_EQ(CycleFromListIndex(c.position), c.code) << "position " << c.position;
}

TEST(Vocabulary, CycleText)
{
    // 16 and 17 are list positions but no codes, hence "N/A" here.
    const struct {
        UpdateCycle code;
        const char* text;
        const char* listText = nullptr;  // nullptr: the same
        bool listed = true;
    } cases[] = {
        {0, "When changed", "Upon Change"},
        {1, "250 ms"},
        {2, "500 ms"},
        {4, "2 s"},
        {10, "1 h"},
        {11, "User cycle 1"},
        {15, "User cycle 5"},
        {235, "Window cycle"},
        {255, "Picture cycle"},
        {16, "N/A", nullptr, false},
        {17, "N/A", nullptr, false},
        {234, "N/A", nullptr, false},
        {236, "N/A", nullptr, false},
        {254, "N/A", nullptr, false},
        {256, "N/A", nullptr, false},
        {-1, "N/A", nullptr, false},
        {INT32_MIN, "N/A", nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(CycleText(c.code), c.text) << "cycle " << c.code;
        EXPECT_STREQ(CycleListText(c.code), c.listText ? c.listText : c.text) << "cycle " << c.code;
        EXPECT_EQ(IsListedCycle(c.code), c.listed) << "cycle " << c.code;
    }
}

TEST(Vocabulary, LinkTypes)
{
    const struct {
        LinkType code;
        const char* text;
        bool tagLink;
    } cases[] = {
        {0, "No link", false},        {1, "Direct tag", true},
        {2, "Indirect tag", true},    {3, "C action", false},
        {4, "Dynamic dialog", false}, {5, "Direct connection", false},
        {6, "Dynamic dialog", false}, {7, "N/A", false},
        {-1, "N/A", false},           {257, "N/A", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(LinkTypeText(c.code), c.text) << "type " << c.code;
        EXPECT_EQ(IsTagLink(c.code), c.tagLink) << "type " << c.code;
        // Known means having a text; the std::string makes this compare characters, not pointers.
        EXPECT_EQ(IsKnownLinkType(c.code), std::string(c.text) != "N/A") << "type " << c.code;
    }
}

TEST(Vocabulary, ListTextsDifferFromInspectionOnlyForUponChange)
{
    for (const UpdateCycleEntry& cycle : kUpdateCycles) {
        if (cycle.code == 0)
            EXPECT_STRNE(cycle.listText, cycle.inspectionText);
        else
            EXPECT_STREQ(cycle.listText, cycle.inspectionText);
    }
    EXPECT_STREQ(kUpdateCycles[0].listText, "Upon Change");
}

// What a reader is told of the codes: made from the table, so that a cycle
// added to the lists is told too.
TEST(Vocabulary, TheListedCodesAreToldInRuns)
{
    // Consecutive codes join into one run, while 235 and 255 have no neighbours and stand alone.
    EXPECT_EQ(ListedCycleCodesText(), "0 to 15, 235, 255");
}

// The hourly number is divided by 3600 and shown without trailing zeros: 14400 gives 4, and 1
// gives 0.000277..., rounded to three significant digits.
TEST(Vocabulary, ReadsPerSecond)
{
    const struct {
        std::int64_t perHour;
        const char* text;
    } cases[] = {{0, "0"}, {14400, "4"}, {1800, "0.5"}, {1, "0.000278"}, {7200 * 3, "6"}, {-1800, "-0.5"}};
    for (const auto& c : cases) EXPECT_EQ(ReadsPerSecondText(c.perHour), c.text) << c.perHour;
}
