// How undo decides one link of a journal: put back only what is still as the
// change left it; what is back already is done; anything else is left.
#include <gtest/gtest.h>

#include <string>

#include "rules/undo_rule.h"

namespace {

struct UndoCase {
    const char* name;
    LinkNow now;
    RecordedChange recorded;
    UndoDecision decision;
};

void PrintTo(const UndoCase& c, std::ostream* out)
{
    *out << c.name;
}

const RecordedChange k500To2 = {1, "Pump.Speed", 2, 4};

const UndoCase kUndoCases[] = {
    {"as_the_change_left_it", {1, "Pump.Speed", 4}, k500To2, UndoDecision::kPutBack},
    {"back_at_its_old_cycle", {1, "Pump.Speed", 2}, k500To2, UndoDecision::kAlreadyBack},
    {"at_a_third_cycle", {1, "Pump.Speed", 3}, k500To2, UndoDecision::kChangedSince},
    {"another_link_type", {2, "Pump.Speed", 4}, k500To2, UndoDecision::kChangedSince},
    {"another_tag", {1, "Pump.Flow", 4}, k500To2, UndoDecision::kChangedSince},
    {"a_tag_that_differs_in_case", {1, "pump.speed", 4}, k500To2, UndoDecision::kChangedSince},
    {"the_link_removed", {0, "", 0}, k500To2, UndoDecision::kGone},
    // Upon change (0) is a cycle like any other, not the absence of a link.
    {"changed_to_upon_change", {1, "Pump.Speed", 0}, {1, "Pump.Speed", 2, 0}, UndoDecision::kPutBack},
    {"changed_from_upon_change_and_back", {1, "Pump.Speed", 0}, {1, "Pump.Speed", 0, 4}, UndoDecision::kAlreadyBack},
    {"an_empty_tag_name_kept", {2, "", 4}, {2, "", 2, 4}, UndoDecision::kPutBack},
    {"a_change_to_the_same_cycle", {1, "Pump.Speed", 2}, {1, "Pump.Speed", 2, 2}, UndoDecision::kPutBack},
};

class UndoRuleTest : public testing::TestWithParam<UndoCase> {};

TEST_P(UndoRuleTest, PutsBackOnlyWhatIsStillAsTheChangeLeftIt)
{
    const UndoCase& c = GetParam();
    EXPECT_EQ(DecideUndo(c.now, c.recorded), c.decision);
}

INSTANTIATE_TEST_SUITE_P(Links, UndoRuleTest, testing::ValuesIn(kUndoCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
