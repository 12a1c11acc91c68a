// retune-batch links: the links chosen, as CSV that keeps their bytes; a
// choice that matches nothing; the account of a run that only reads; output
// into a full device.
#include <algorithm>
#include <filesystem>

#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

struct LinksCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> listed;  // picture/object/property, in the dialog's order
};

void PrintTo(const LinksCase& c, std::ostream* out)
{
    *out << c.name;
}

// The cases also pin down how names are matched. Pictures ignore letter case and take patterns
// ("b.pdl", "?.pdl"), and several --picture options add up. Properties are compared exactly:
// "Speed" takes neither "speed" nor "Speed " with its blank at the end. A cycle is given by its
// text in any letter case or by its code. Without --all-links, Color of Pump is left out.
const LinksCase kLinksCases[] = {
    {"tag_links",
     {},
     {"A.PDL/Motor/Speed", "A.PDL/Motor/Torque", "A.PDL/Ventil_\xE4, \"quoted\"\nnext line/Speed", "B.PDL/Fan/Speed",
      "B.PDL/Pump/Flow", "B.PDL/Pump/Level", "B.PDL/Pump/Speed", "B.PDL/Pump/speed", "B.PDL/Pump/Speed "}},
    {"all_links_of_an_object",
     {"--all-links", "--picture", "b.pdl", "--object", "Pump"},
     {"B.PDL/Pump/Color", "B.PDL/Pump/Flow", "B.PDL/Pump/Level", "B.PDL/Pump/Speed", "B.PDL/Pump/speed",
      "B.PDL/Pump/Speed "}},
    {"property_and_cycle",
     {"--property", "Speed", "--cycle", "500 MS", "--picture", "?.pdl"},
     {"A.PDL/Motor/Speed", "A.PDL/Ventil_\xE4, \"quoted\"\nnext line/Speed", "B.PDL/Fan/Speed", "B.PDL/Pump/Speed"}},
    {"cycle_by_code", {"--cycle", "3"}, {"B.PDL/Pump/Level"}},
    {"two_patterns",
     {"--picture", "C*", "--picture", "a*", "--object", "Motor"},
     {"A.PDL/Motor/Speed", "A.PDL/Motor/Torque"}},
};

class LinksTest : public BatchTest, public testing::WithParamInterface<LinksCase> {};

// Standard output must be nothing but CSV and standard error nothing but the project's line, so
// the output can be sent to a file and read as it is. The addresses are compared as a list, which
// checks their order too.
TEST_P(LinksTest, ListsTheChosenLinksAsCsv)
{
    const LinksCase& c = GetParam();
    MakePlant();
    std::vector<std::string> arguments = {"links"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = Batch(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, ProjectLine());  // nothing of a progress display in a file
    const Rows rows = CsvRows(result.out);
    ASSERT_FALSE(rows.empty()) << result.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"picture", "object", "property", "link type", "link type text",
                                                 "cycle", "cycle text", "tag name"}));
    EXPECT_EQ(Addresses(rows), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Choices, LinksTest, testing::ValuesIn(kLinksCases), CaseName);

// A picture whose file name has no form in the system's code page (where
// names are bytes without one, any name has): the dialog and retune-batch
// reach it alike, by a name the libraries take, never as question marks.
TEST_F(BatchTest, APictureNamedOutsideTheCodePageIsReachedByBoth)
{
    MakePlant();
    const fs::path graCS = fs::path(m_projectFile).parent_path() / "GraCS";
    fs::rename(graCS / "B.PDL", graCS / fs::path(u8"\u041D\u0430\u0441\u043E\u0441.PDL"));  // "Pump"
    std::string name;  // as the system's search gives it
    CFileFind finder;
    // FindNextFile has to be called before the name can be read, and its result says whether
    // another file follows. The last file is therefore still handled in the pass that ends the
    // loop.
    for (BOOL more = finder.FindFile((graCS.string() + AfxFolderSeparator() + "*.PDL").c_str()); more;) {
        more = finder.FindNextFile();
        const CString found = finder.GetFileName();
        // The renamed picture is known by not being one of the other two, because the search may
        // give its name in another form than the one it was renamed to.
        if (found != "A.PDL" && found != "C.PDL") name = found.str();
    }
    ASSERT_FALSE(name.empty());
    if (AfxIsNameWithoutForm(name.c_str()))
        GTEST_SKIP() << "the file system gives the name no short form: it is only listed, and choosing it says why";
    EXPECT_EQ(name.find('?'), std::string::npos) << name;

    Start();
    const std::vector<std::string> pictures = Ui().Items(IDC_PICTURE);
    EXPECT_NE(std::find(pictures.begin(), pictures.end(), name), pictures.end()) << name;
    Ui().Choose(IDC_PICTURE, name);
    EXPECT_EQ(Ui().Items(IDC_OBJECTS), (std::vector<std::string>{"Fan", "Idle", "Pump"}));
    EXPECT_TRUE(afxtest::MessageBoxes().empty()) << afxtest::MessageBoxText();
    Ui().CloseWindow();

    const Result links = Batch({"links", "--picture", name});
    EXPECT_EQ(links.status, 0) << links.err;
    const Rows rows = CsvRows(links.out);
    // The header and the six tag links of the former B.PDL: one of Fan and five of Pump. Idle
    // appears in the dialog's list of objects but has no tag link to list here.
    ASSERT_EQ(rows.size(), 7u) << links.out;
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], name);
}

TEST_F(BatchTest, CsvKeepsTheBytesAndQuotesAsCsvRequires)
{
    MakePlant();
    const Result result = Batch({"links", "--picture", "A.PDL", "--property", "Speed"});
    EXPECT_NE(result.out.find("A.PDL,Motor,Speed,1,Direct tag,2,500 ms,A/Motor.Speed\r\n"), std::string::npos)
        << result.out;
    // The field is quoted for its comma, quotation marks and line end, with the marks inside
    // doubled. The line end within the field stays a lone LF, while the record ends with CR LF.
    // The byte E4 alone calls for no quoting, as the tag name shows.
    EXPECT_NE(result.out.find(
                  "A.PDL,\"Ventil_\xE4, \"\"quoted\"\"\nnext line\",Speed,1,Direct tag,2,500 ms,A/Ventil\xE4\r\n"),
              std::string::npos)
        << result.out;
    // Plain CSV that any reader takes: the code page is said beside it, on standard error.
    EXPECT_EQ(result.out.rfind("picture,object,property,", 0), 0u) << result.out;
    EXPECT_EQ(result.err, ProjectLine());
}

// A choice that matches nothing is said, with the names that differ from it
// only in letter case, and is no success.
struct MissedChoiceCase {
    // The arguments hold the whole command line with its command, since both links and change are
    // tried. The text in said may stand anywhere on standard error.
    const char* name;
    std::vector<std::string> arguments;
    const char* said;
};

void PrintTo(const MissedChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

// The hint about letter case appears only where such a name exists: "level" has "Level" beside it,
// "Nope" has nothing. Flow does exist on Pump, so the case with Fan shows that a property is
// looked for only on the chosen object.
const MissedChoiceCase kMissedChoiceCases[] = {
    {"object", {"links", "--object", "Nope"}, "No object of the chosen pictures is named \"Nope\"."},
    {"object_in_other_case",
     {"change", "--from", "2", "--to", "4", "--object", "pump"},
     "No object of the chosen pictures is named \"pump\"; letter case counts, and there is \"Pump\"."},
    {"property_in_other_case",
     {"links", "--property", "level"},
     "No property of the chosen pictures is named \"level\"; letter case counts, and there is \"Level\"."},
    {"property_of_the_object",
     {"links", "--object", "Fan", "--property", "Flow"},
     "No property of that object of the chosen pictures is named \"Flow\"."},
    {"picture", {"change", "--from", "2", "--to", "4", "--picture", "Z*"}, "No picture of the project matches \"Z*\"."},
};

class MissedChoiceTest : public BatchTest, public testing::WithParamInterface<MissedChoiceCase> {};

TEST_P(MissedChoiceTest, IsSaidAndGivesStatusOne)
{
    const MissedChoiceCase& c = GetParam();
    MakePlant();
    const std::string before = Dump();
    const Result result = Batch(c.arguments);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    // Some of the cases are change commands, and a choice that matches nothing must leave the
    // project as it was.
    EXPECT_EQ(Dump(), before);
}

INSTANTIATE_TEST_SUITE_P(Choices, MissedChoiceTest, testing::ValuesIn(kMissedChoiceCases), CaseName);

TEST_F(BatchTest, TheAccountOfLinksAndOfADryRunSpeaksOfWhatTheyDo)
{
    MakePlant();
    // The failure stays set for both runs. It makes links end with status 1, and the dry run then
    // counts 7 links, the 8 with 500 ms less the one that could not be read.
    FailCalls("PDLCSGetLink:A.PDL:Motor:Torque");
    const Result links = Batch({"links"});
    EXPECT_EQ(links.status, 1);
    EXPECT_NE(links.err.find("Links that could not be read: 1\n"), std::string::npos) << links.err;
    EXPECT_EQ(links.err.find("Links changed"), std::string::npos) << links.err;
    EXPECT_EQ(links.err.find("keep the cycle they had"), std::string::npos) << links.err;
    const Result dry = Batch({"change", "--from", "500 ms", "--to", "2 s", "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.err.find("Links that would change: 7\n"), std::string::npos) << dry.err;
}

TEST_F(BatchTest, EveryCycleTextOfTheCsvIsTakenBack)
{
    MakeProject(R"(
project "Plant.mcp"
picture "A.PDL"
  object "Pump"
    property "Speed" type 1 cycle 0 tag "A.Speed"
    property "Flow" type 1 cycle 235 tag "A.Flow"
)");
    const Rows rows = CsvRows(Batch({"links"}).out);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Field 6 is the cycle's text as the CSV shows it. Each of the two links has a cycle of
        // its own, so feeding the text back must find exactly the link it came from.
        const Result again = Batch({"links", "--cycle", rows[i][6]});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Addresses(CsvRows(again.out)), (std::vector<std::string>{"A.PDL/Pump/" + rows[i][2]}));
    }
}

#ifndef _WIN32
TEST_F(BatchTest, LinksIntoAFullDeviceIsAFailure)
{
    MakePlant();
    Result result;
    const std::string err = Journal("err.txt");
    // Started with Spawn because standard output has to go to /dev/full, where each write fails
    // for lack of space. Standard error goes to a file, from which the message is read. The device
    // does not exist on Windows, hence the condition around the test.
    result.status = Spawn(LibraryFolder() / "retune-batch", {"links"}, "/dev/full", err, {});
    result.err = ReadFile(err);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("The output could not be written (No space left on device)"), std::string::npos)
        << result.err;
}
#endif
