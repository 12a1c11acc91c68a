// Which links a change rewrites: tag links, direct or indirect, at the cycle
// the change is from; nothing else.
#include <gtest/gtest.h>

#include <string>

#include "rules/link_step.h"

namespace {

struct RuleCase {
    const char* name;
    LinkType type;
    UpdateCycle cycle;      // the link's
    UpdateCycle fromCycle;  // the change's
    bool changes;
};

void PrintTo(const RuleCase& c, std::ostream* out)
{
    *out << c.name;
}

const RuleCase kRuleCases[] = {
    {"direct_tag_at_the_from_cycle", 1, 2, 2, true},
    {"indirect_tag_at_the_from_cycle", 2, 2, 2, true},
    {"tag_link_upon_change", 1, 0, 0, true},
    {"tag_link_at_the_window_cycle", 2, 235, 235, true},
    {"tag_link_at_the_picture_cycle", 1, 255, 255, true},
    {"tag_link_at_a_user_cycle", 2, 15, 15, true},
    {"direct_tag_at_another_cycle", 1, 3, 2, false},
    {"indirect_tag_at_another_cycle", 2, 0, 2, false},
    {"tag_link_at_a_cycle_near_the_from_cycle", 1, 236, 235, false},
    {"no_link", 0, 2, 2, false},
    {"c_action", 3, 2, 2, false},
    {"dynamic_dialog_4", 4, 2, 2, false},
    {"direct_connection", 5, 2, 2, false},
    {"dynamic_dialog_6", 6, 2, 2, false},
    {"unknown_type_7", 7, 2, 2, false},
    {"unknown_type_minus_1", -1, 2, 2, false},
    {"unknown_type_257", 257, 2, 2, false},  // 1 in its low byte
    {"unknown_cycle_99", 1, 99, 2, false},
    {"unknown_cycle_258", 2, 258, 2, false},  // 2 in its low byte
    {"unknown_cycle_minus_1", 1, -1, 255, false},
};

class ChangeRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(ChangeRuleTest, RewritesTagLinksAtTheFromCycleOnly)
{
    const RuleCase& c = GetParam();
    EXPECT_EQ(IsLinkToChange(c.type, c.cycle, c.fromCycle), c.changes);
}

INSTANTIATE_TEST_SUITE_P(Links, ChangeRuleTest, testing::ValuesIn(kRuleCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Each cycle of the "From" list takes both kinds of tag link at it, and
// neither kind at any other cycle of the list.
TEST(ChangeRule, EachCycleOfTheListsTakesTagLinksAtItAlone)
{
    for (const UpdateCycleEntry& from : kUpdateCycles)
        for (const UpdateCycleEntry& cycle : kUpdateCycles)
            for (const LinkType type : {1, 2})
                EXPECT_EQ(IsLinkToChange(type, cycle.code, from.code), cycle.code == from.code)
                    << "type " << type << ", cycle " << cycle.code << ", from " << from.code;
}

}  // namespace
