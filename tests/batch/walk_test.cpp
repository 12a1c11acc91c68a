// The one walk that every command of retune-batch takes over the pictures,
// seen through the commands that change links: a picture that cannot be
// opened is counted as a picture, never as links, and the others are still
// walked, saved and closed.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/batch/batch_fixture.h"

namespace {

struct WalkCase {
    const char* name;
    std::vector<std::string> arguments;  // FILE: the file the case makes
    const char* file;                    // the rows to apply; nullptr: the journal of a change
    const char* done;                    // the account's line of what it did in A.PDL, which opens
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << c.name;
}

const WalkCase kWalkCases[] = {
    {"change", {"change", "--from", "500 ms", "--to", "2 s"}, nullptr, "Links changed: 3\n"},
    {"apply",
     {"apply", "FILE"},
     "picture,object,property,cycle,new cycle\r\n"
     "A.PDL,Motor,Speed,500 ms,2 s\r\n"
     "B.PDL,Pump,Speed,500 ms,2 s\r\n"
     "B.PDL,Fan,Speed,500 ms,2 s\r\n",
     "Links changed: 1\n"},
    {"undo", {"undo", "FILE"}, nullptr, "Links put back: 3\n"},
};

class UnopenedPictureTest : public BatchTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(UnopenedPictureTest, IsCountedAsAPictureAndTheRestIsWalked)
{
    const WalkCase& c = GetParam();
    MakePlant();
    const std::string file = Journal("input.csv");
    if (c.file) {
        std::ofstream(file, std::ios::binary) << c.file;
    } else if (c.arguments[0] == "undo") {
        ASSERT_EQ(Batch({"change", "--from", "500 ms", "--to", "2 s", "--journal", file}).status, 0);
    }
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments)
        if (argument == "FILE") argument = file;
    ClearTrace();
    FailCalls("PDLCSOpenEx:B.PDL");
    const Result run = Batch(arguments);
    FailCalls("");
    EXPECT_EQ(run.status, 1) << run.err;
    for (const char* line : {"Links that could not be read or written: 0\n", "Pictures that could not be opened: 1\n",
                             "In the pictures: B.PDL\n", c.done})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
    EXPECT_EQ(run.err.find("Other failed steps"), std::string::npos) << run.err;
    // Nothing more was tried in B.PDL, and A.PDL was saved.
    for (const std::string& call : Calls())
        EXPECT_TRUE(call.find("B.PDL") == std::string::npos || call.rfind("PDLCSOpenEx", 0) == 0) << call;
    const std::vector<std::string> saves = Calls("PDLCSSave");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_NE(saves[0].find("A.PDL"), std::string::npos) << saves[0];
}

INSTANTIATE_TEST_SUITE_P(Commands, UnopenedPictureTest, testing::ValuesIn(kWalkCases), CaseName);

}  // namespace
