// retune-batch summary: links and tag reads per second by picture, cycle and
// link type, counted apart where no rate is fixed, against the dump of a
// generated project.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "engsim/tool/generate.h"
#include "tests/batch/batch_fixture.h"

namespace fs = std::filesystem;

// Every kind of cycle for tag links, links that are no tag links, codes that
// Retune has no text for, and properties without a link.
const char* const kRates = R"(
project "Rates.mcp"
picture "R.PDL"
  object "O"
    property "fast" type 1 cycle 1 tag "T.fast"
    property "slow" type 2 cycle 10 tag "T.slow"
    property "upon" type 1 cycle 0 tag "T.upon"
    property "user" type 2 cycle 11 tag "T.user"
    property "window" type 1 cycle 235 tag "T.window"
    property "picture" type 1 cycle 255 tag "T.picture"
    property "odd" type 1 cycle 99 tag "T.odd"
    property "dialog4" type 4 cycle 1 tag "D4"
    property "dialog6" type 6 cycle 1 tag "D6"
    property "script" type 3 cycle 1 tag ""
    property "none" type 0 cycle 0 tag ""
    property "bare"
picture "S.PDL"
  object "Q"
    property "fast" type 2 cycle 1 tag "S.fast"
)";

// Three runs over one project: the full table, a filtered CSV and a dry change. The counts hang
// together: R.PDL has twelve properties but ten links, as "none" and "bare" carry no link, and
// "S.PDL" adds the eleventh. A blank rate means that the row has links but no fixed rate to add
// up.
TEST_F(BatchTest, SummaryCountsApartWhatHasNoFixedRateAndChangesNothing)
{
    MakeProject(kRates);
    // Taken before the first run, as the later comparison needs the state of the files from before
    // any command.
    const std::map<std::string, std::string> files = PictureFiles();
    const Result table = Batch({"summary"});
    EXPECT_EQ(table.status, 0) << table.err;
    // The line about the project goes to the error stream even on success, so the output holds
    // nothing but the table.
    EXPECT_EQ(table.err, ProjectLine());
    // 250 ms asks 4 reads a second, 1 h one an hour: 4 + 1/3600.
    EXPECT_EQ(table.out, "picture       cycle          link type           links  reads per second\n"
                         "R.PDL         When changed   Direct tag              1\n"
                         "R.PDL         250 ms         Direct tag              1                 4\n"
                         "R.PDL         250 ms         C action                1\n"
                         "R.PDL         250 ms         Dynamic dialog (4)      1\n"
                         "R.PDL         250 ms         Dynamic dialog (6)      1\n"
                         "R.PDL         1 h            Indirect tag            1          0.000278\n"
                         "R.PDL         User cycle 1   Indirect tag            1\n"
                         "R.PDL         Window cycle   Direct tag              1\n"
                         "R.PDL         Picture cycle  Direct tag              1\n"
                         "R.PDL         N/A (99)       Direct tag              1\n"
                         "R.PDL         all                                   10          4.000278\n"
                         "S.PDL         250 ms         Indirect tag            1                 4\n"
                         "S.PDL         all                                    1                 4\n"
                         "all pictures  When changed   Direct tag              1\n"
                         "all pictures  250 ms         Direct tag              1                 4\n"
                         "all pictures  250 ms         Indirect tag            1                 4\n"
                         "all pictures  250 ms         C action                1\n"
                         "all pictures  250 ms         Dynamic dialog (4)      1\n"
                         "all pictures  250 ms         Dynamic dialog (6)      1\n"
                         "all pictures  1 h            Indirect tag            1          0.000278\n"
                         "all pictures  User cycle 1   Indirect tag            1\n"
                         "all pictures  Window cycle   Direct tag              1\n"
                         "all pictures  Picture cycle  Direct tag              1\n"
                         "all pictures  N/A (99)       Direct tag              1\n"
                         "all pictures  all                                   11          8.000278\n");

    // The pattern is in lower case and still takes S.PDL. The closing rows, whose picture field is
    // empty, sum up the chosen pictures only: 1 link, not the 11 of the project. An empty cycle
    // marks a row of totals.
    const Result csv = Batch({"summary", "--csv", "--picture", "s*"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "picture,cycle,cycle text,link type,link type text,links,reads per second\r\n"
                       "S.PDL,1,250 ms,2,Indirect tag,1,4\r\n"
                       "S.PDL,,,,,1,4\r\n"
                       ",1,250 ms,2,Indirect tag,1,4\r\n"
                       ",,,,,1,4\r\n");

    // Read only: nothing written, every picture opened closed again.
    EXPECT_EQ(PictureFiles(), files);
    // Checked ahead of the dry run below, so these calls come from the two summaries alone.
    EXPECT_TRUE(Calls("PDLCSSetLink").empty());
    EXPECT_TRUE(Calls("PDLCSSave").empty());
    EXPECT_EQ(Calls("PDLCSOpenEx").size(), Calls("PDLCSClose").size());

    // The rate before the change must equal the summary's total for R.PDL. Four of its links have
    // cycle 1, but only the direct tag "fast" counts as a change; the C action and the two dialogs
    // stay. It goes from 4 reads a second to 2, so 4.000278 becomes 2.000278.
    const Result dry = Batch({"change", "--from", "250 ms", "--to", "500 ms", "--dry-run", "--picture", "R.PDL"});
    EXPECT_EQ(dry.out, "R.PDL: 1 link would change, tag reads per second from 4.000278 to 2.000278\n"
                       "In all: 1 link would change in 1 of 1 pictures.\n");
}

// The arguments and the pattern must choose the same pictures: the command sees only the former,
// the expected counts only the latter.
struct SummaryCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* pictures;  // the pictures counted, as a pattern of the dump's names
};

// googletest finds this overload by the type of the parameter and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const SummaryCase& c, std::ostream* out)
{
    *out << c.name;
}

// The second case shows that repeated --picture options add up and ignore case: one picks
// Picture0002.PDL, the other Picture0003.PDL, out of four pictures.
const SummaryCase kSummaryCases[] = {
    {"project", {}, "Picture\\d+\\.PDL"},
    {"two_patterns", {"--picture", "picture0002.pdl", "--picture", "*3.PDL"}, "Picture000[23]\\.PDL"},
};

class SummaryTest : public BatchTest, public testing::WithParamInterface<SummaryCase> {};

// The counts and rates of a generated project against those made here from
// the stand-in's own dump of it.
TEST_P(SummaryTest, CountsAsTheDumpOfAGeneratedProject)
{
    const SummaryCase& c = GetParam();
    engsim::GenerateOptions generate;
    generate.pictures = 4;
    generate.objects = 12;
    generate.properties = 9;
    generate.seed = 11;
    std::string error;
    ASSERT_TRUE(engsim::GenerateProject(m_folder + "/generated", generate, &error)) << error;
    m_projectFile = m_folder + "/generated/Generated.mcp";
    SetVariable("ENGSIM_PROJECTS", m_projectFile);

    // picture, cycle, link type -> links; picture -> reads per hour.
    const std::map<int, long> readsPerHour = {{1, 14400}, {2, 7200}, {3, 3600}, {4, 1800}, {5, 720},
                                              {6, 360},   {7, 60},   {8, 12},   {9, 6},    {10, 1}};
    // Keys are picture, cycle and link type, such as "Picture0002.PDL,1,2"; for all pictures
    // together the name is empty, as in ",1,2". This is the form the CSV rows are brought into
    // further down.
    std::map<std::string, long> expected;
    // Whole reads per hour keep the sums exact until the one division at the end. A picture gets
    // an entry only through a tag link with a fixed rate.
    std::map<std::string, long> expectedReads;
    std::string picture;
    std::istringstream dump(Dump());
    // Matched against the full name, so a pattern that fits only part of a name does not count
    // that picture.
    const std::regex counted(c.pictures);
    for (std::string line; std::getline(dump, line);) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^picture \"(.*)\"$"))) {
            // An empty name means that the current picture is not counted: its property lines are
            // passed over until the next picture line.
            picture = std::regex_match(match[1].str(), counted) ? match[1].str() : "";
        } else if (!picture.empty() &&
                   std::regex_search(line, match,
                                     std::regex(R"re(^ +property ".*" type (\d+) cycle (\d+) tag "(.*)"$)re"))) {
            const int type = std::stoi(match[1]);
            const int cycle = std::stoi(match[2]);
            // Type 0, cycle 0 and no tag together are a property without a link, which the summary
            // leaves out. If one of the three differs, the property is counted.
            if (type == 0 && cycle == 0 && match[3].str().empty()) continue;
            // Each link counts twice, once for its picture and once under the empty name that
            // stands for all pictures.
            for (const std::string& where : {picture, std::string()}) {
                ++expected[where + "," + match[2].str() + "," + match[1].str()];
                // The link is counted above in any case; only direct and indirect tags with a
                // cycle in the table add reads. Cycle 0 or a C action therefore raises the count
                // but not the rate.
                if ((type == 1 || type == 2) && readsPerHour.count(cycle))
                    expectedReads[where] += readsPerHour.at(cycle);
            }
        }
    }
    // If the patterns above stopped fitting the dump, nothing would be expected and the loop over
    // the rates would check nothing.
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> arguments = {"summary", "--csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = Batch(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, long> counts;
    std::map<std::string, long> totals;
    std::map<std::string, std::string> rates;
    const Rows rows = CsvRows(result.out);
    ASSERT_FALSE(rows.empty());
    // Row 0 is the heading.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string>& row = rows[i];
        ASSERT_EQ(row.size(), 7u);
        // Rows of totals have no cycle. The rate stays text, so that its format is checked and not
        // just its value.
        if (row[1].empty()) {
            totals[row[0]] = std::stol(row[5]);
            rates[row[0]] = row[6];
        } else {
            // Only the codes go into the key; the texts in columns 2 and 4 are left out, as the
            // dump has no such texts.
            counts[row[0] + "," + row[1] + "," + row[3]] = std::stol(row[5]);
        }
    }
    EXPECT_EQ(counts, expected);
    for (const auto& [where, reads] : expectedReads) {
        char rate[32];
        // Six decimals, then the trailing zeros go: 14401 reads an hour give 4.000278, while 28800
        // give 8.000000 and in the end 8.
        std::snprintf(rate, sizeof rate, "%.6f", static_cast<double>(reads) / 3600);
        std::string shown = rate;
        // The decimal point stops the search, so zeros of the whole part survive: 10.000000
        // becomes "10." here and "10" after the next line.
        shown.erase(shown.find_last_not_of('0') + 1);
        if (shown.back() == '.') shown.pop_back();
        EXPECT_EQ(rates[where], shown) << where;
        long links = 0;
        // The total must be the sum of the picture's own rows. For all pictures the prefix is a
        // lone comma, which no key with a picture name starts with.
        for (const auto& [key, count] : expected)
            if (key.rfind(where + ",", 0) == 0 && std::count(key.begin(), key.end(), ',') == 2) links += count;
        EXPECT_EQ(totals[where], links) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SummaryTest, testing::ValuesIn(kSummaryCases), CaseName);
