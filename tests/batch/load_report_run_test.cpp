// The load report as the commands write it: only into a new file or an
// earlier load report, refused before anything is read; and rendered by a
// real headless browser, where it loads with nothing fetched or run and
// shows the numbers of summary --csv and of the dry run's counts, names full
// of markup and bytes outside ASCII included.
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "batch/load_report.h"
#include "engsim/tool/generate.h"
#include "tests/batch/batch_fixture.h"
#include "tests/environment.h"

namespace fs = std::filesystem;

namespace {

// The name holds markup characters, both kinds of quote and a two-byte UTF-8 letter. SetUp renames
// a generated picture to it, so it passes through the CSV, the dry run's lines and the browser.
const std::string kOdd = "Tank <i> & \"Pump's\" \xC3\xBC.PDL";

#ifndef _WIN32
// Takes the first folder of PATH that has an entry of this name, and gives an empty path when
// there is none, which SetUp turns into a skip. Existence is tested, not whether the file can be
// run.
fs::path FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, kListSeparator);)
        if (!folder.empty() && fs::exists(fs::path(folder) / program)) return fs::path(folder) / program;
    return {};
}
#endif

std::string Unescaped(std::string text)
{
    // The entity &amp; is replaced last: "&amp;lt;" must become the text "&lt;", and replacing
    // &amp; first would turn it into "<".
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}})
        text = std::regex_replace(text, std::regex(entity), c);
    return text;
}

// The cells of the table of every picture, by picture ("" for all).
std::map<std::string, std::vector<std::string>> PictureRows(const std::string& dom)
{
    // A name that came twice would overwrite its earlier row, so callers compare the size of the
    // map with the number of pictures they expect.
    std::map<std::string, std::vector<std::string>> rows;
    // The delimiter re is needed because the pattern itself holds )" and would end a plain raw
    // string. The dot matches no line break, so a row is found only when it stands on one line.
    const std::regex row(R"re(<tr class="(picture|all)">(.*?)</tr>)re");
    const std::regex cell(R"(<t[dh][^>]*>([^<]*)</t[dh]>)");
    for (std::sregex_iterator it(dom.begin(), dom.end(), row), end; it != end; ++it) {
        // Copied into a named string because the inner iterator keeps pointing into it while the
        // cells are read.
        const std::string cells = (*it)[2];
        std::vector<std::string> texts;
        for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c)
            texts.push_back(Unescaped((*c)[1]));
        // A row without a readable cell has no name; front() on the empty vector would be
        // undefined.
        if (texts.empty()) continue;
        // The row of totals gets the key "", the same key the CSV rates use for the whole project,
        // so the two maps can be compared entry by entry.
        const std::string name = (*it)[1] == "all" ? "" : texts.front();
        // From here index 0 is the first figure, not the name.
        texts.erase(texts.begin());
        rows[name] = texts;
    }
    return rows;
}

// One run of a command with --html: what stands at the target beforehand, and whether the command
// must write there (status 0) or refuse (status 2).
struct TargetCase {
    const char* name;
    std::vector<std::string> arguments;  // before --html
    const char* target;                  // below the test's folder
    std::string before;                  // what it holds; empty: no file
    int status;
    const char* said;  // after the target's path on standard error
};

// GoogleTest finds this through the argument's namespace and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

// Only the first line makes this a load report. The body names no picture, so finding A.PDL in the
// file afterwards shows that it was replaced.
const std::string kEarlier = std::string(kLoadReportFirstLine) + "\n<html><body>an earlier one</body></html>\n";
const char* const kNotAReport =
    ": the file exists and is no load report of retune-batch, the only files --html replaces; it is left as it is.";
const std::vector<std::string> kDryRun = {"change", "--from", "500 ms", "--to", "2 s", "--dry-run"};

// The table copies kDryRun and kEarlier, so it has to stay below them: objects of one source file
// are initialised in the order they are defined. For onto_a_picture, "before" is empty because
// MakePlant has already put that file there.
const TargetCase kTargetCases[] = {
    {"onto_a_picture", {"summary"}, "Plant/GraCS/A.PDL", "", 2, kNotAReport},
    {"onto_a_file_of_ones_own", kDryRun, "notes.html", "<!DOCTYPE html>\n<p>mine</p>\n", 2, kNotAReport},
    {"onto_a_doctor_report", {"summary"}, "report.txt", "retune-batch doctor: what Retune finds\n", 2, kNotAReport},
    // Refused before the file to apply is read: it does not even exist.
    {"apply_onto_a_file_of_ones_own", {"apply", "missing.csv", "--dry-run"}, "notes.html", "mine\n", 2, kNotAReport},
    {"into_the_project_folder", kDryRun, "Plant/load.html", "", 2, ": it lies inside the project's folder "},
    {"as_a_new_file", {"summary"}, "load.html", "", 0, ", a new file."},
    {"onto_an_earlier_load_report", kDryRun, "load.html", kEarlier, 0, ", in place of the earlier report there."},
};

class LoadReportTargetTest : public BatchTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(LoadReportTargetTest, WritesOnlyANewFileOrAnEarlierLoadReport)
{
    const TargetCase& c = GetParam();
    // The plant comes before the snapshot of the pictures, and before the target is looked at,
    // since two of the targets lie in its folder.
    MakePlant();
    const fs::path target = fs::path(m_folder) / c.target;
    // Binary keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before the command runs.
    if (!c.before.empty()) std::ofstream(target, std::ios::binary) << c.before;
    const std::map<std::string, std::string> pictures = PictureFiles();
    // A missing file reads as "", here and after the run, so one comparison serves both targets
    // that existed and those that did not.
    const std::string was = fs::exists(target) ? ReadFile(target) : "";
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--html", target.string()});

    const Result result = Batch(arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(target.string() + c.said), std::string::npos) << result.err;
    EXPECT_EQ(PictureFiles(), pictures);
    const std::string now = fs::exists(target) ? ReadFile(target) : "";
    // Refused: the target keeps its bytes, no PDLCSOpenEx call is recorded, and standard output
    // stays empty. The checks further down are for reports that were written.
    if (c.status == 2) {
        EXPECT_TRUE(now == was) << "the file was written";
        EXPECT_TRUE(Calls("PDLCSOpenEx").empty());
        EXPECT_EQ(result.out, "");
        return;
    }
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    EXPECT_EQ(now.rfind(std::string(kLoadReportFirstLine) + "\n", 0), 0u);
    EXPECT_NE(now.find("A.PDL"), std::string::npos);
    // No entry with .new in its path may be left beside the report. The whole path is searched, so
    // the test's own folder must not contain that text either.
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Targets, LoadReportTargetTest, testing::ValuesIn(kTargetCases), CaseName);

TEST_F(BatchTest, HtmlOfAChangeOnlyWithDryRun)
{
    MakePlant();
    const std::map<std::string, std::string> pictures = PictureFiles();
    const std::string target = m_folder + "/load.html";
    // Both commands that write to pictures are asked for a page without --dry-run. Each must exit
    // with 2, and afterwards there is neither a report nor a changed picture.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"change", "--from", "500 ms", "--to", "2 s", "--html", target},
          std::vector<std::string>{"apply", "a.csv", "--html", target}}) {
        const Result result = Batch(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("takes it only with --dry-run"), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(PictureFiles(), pictures);
}

class LoadReportBrowserTest : public BatchTest {
protected:
    void SetUp() override
    {
        // The base class goes first: the lines below build paths from m_folder.
        BatchTest::SetUp();
#ifdef _WIN32
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves out the test body as well.
        GTEST_SKIP() << "the browser test runs on Linux: Debian's chromium renders the report";
#else
        m_browser = FindOnPath("chromium");
        if (m_browser.empty()) GTEST_SKIP() << "no chromium on PATH (scripts/setup.sh debug installs it)";
#endif
        // The fixed seed repeats the same project in each run. The five pictures are what the
        // test's count of six rates rests on: five and the total.
        engsim::GenerateOptions generate;
        generate.pictures = 5;
        generate.objects = 10;
        generate.properties = 8;
        generate.seed = 7;
        generate.tagFraction = 0.6;
        std::string error;
        ASSERT_TRUE(engsim::GenerateProject(m_folder + "/generated", generate, &error)) << error;
        m_projectFile = m_folder + "/generated/Generated.mcp";
        SetVariable("ENGSIM_PROJECTS", m_projectFile);
        // Renamed before a command runs, so CSV, dry run and page meet the same name and the
        // number of pictures stays five.
        fs::rename(m_folder + "/generated/GraCS/Picture0002.PDL", m_folder + "/generated/GraCS/" + kOdd);
    }

    // The page as the browser built it; what the browser said goes to *log.
    std::string Rendered(const std::string& file, std::string* log)
    {
        // The profile lies in the test's folder, apart from a user's own. Logging to standard
        // error is what brings console messages into the log that ExpectSelfContained searches.
        std::vector<std::string> arguments = {"--headless",
                                              "--disable-gpu",
                                              "--no-first-run",
                                              "--disable-background-networking",
                                              "--disable-component-update",
                                              "--disable-sync",
                                              "--enable-logging=stderr",
                                              "--v=0",
                                              "--user-data-dir=" + m_folder + "/browser"};
#ifndef _WIN32
        if (geteuid() == 0) arguments.emplace_back("--no-sandbox");  // chromium refuses root otherwise
#endif
        // The browser prints the page as it has parsed it, so the rows read later prove that the
        // HTML was understood, not merely written.
        arguments.push_back("--dump-dom");
        arguments.push_back("file://" + fs::absolute(file).string());
        const fs::path out = fs::path(m_folder) / "dom.html";
        const fs::path err = fs::path(m_folder) / "browser.txt";
        const ExitStatus status = Spawn(m_browser, arguments, out, err, {});
        *log = ReadFile(err);
        // A function that returns a value cannot use ASSERT, so a failed browser is recorded here
        // and the output is still handed back.
        EXPECT_EQ(status, 0) << *log;
        return ReadFile(out);
    }

    // Nothing in the file that could reach outside it, and nothing that the
    // browser refused.
    void ExpectSelfContained(const std::string& file, const std::string& log)
    {
        const std::string html = ReadFile(file);
        EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\""),
                  std::string::npos);
        // The whole text is searched, names and command line included, so test data must not hold
        // these pieces either.
        for (const char* reach : {"<script", "<SCRIPT", "http:", "https:", "src="})
            EXPECT_EQ(html.find(reach), std::string::npos) << reach;
        EXPECT_EQ(log.find(":CONSOLE"), std::string::npos) << log;
        EXPECT_EQ(log.find("Content Security Policy"), std::string::npos) << log;
    }

    fs::path m_browser;
};

double Value(const std::string& rate)
{
    return std::stod(rate);
}

TEST_F(LoadReportBrowserTest, ShowsTheNumbersOfSummaryAndOfTheDryRun)
{
    const Result csv = Batch({"summary", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::map<std::string, std::string> rates;  // picture ("" for all) -> reads per second
    const Rows rows = CsvRows(csv.out);
    // Row 0 is the header. A row with an empty second column is taken as a picture's total, its
    // rate in column 6; an empty picture name stands for the project.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i][1].empty()) rates[rows[i][0]] = rows[i][6];
    ASSERT_EQ(rates.size(), 6u);
    ASSERT_EQ(rates.count(kOdd), 1u);

    const std::string summaryFile = m_folder + "/summary.html";
    const Result summary = Batch({"summary", "--html", summaryFile});
    ASSERT_EQ(summary.status, 0) << summary.err;
    std::string log;
    const std::string dom = Rendered(summaryFile, &log);
    ExpectSelfContained(summaryFile, log);
    const auto shown = PictureRows(dom);
    ASSERT_EQ(shown.size(), rates.size()) << dom;
    for (const auto& [picture, rate] : rates) {
        ASSERT_EQ(shown.count(picture), 1u) << picture;
        // Compared as text: the page must show the very digits of the CSV, not just a close
        // number.
        EXPECT_EQ(shown.at(picture).front(), rate) << picture;
    }
    // The picture named as it is, once each in the chart and the table.
    EXPECT_NE(dom.find("Tank &lt;i&gt; &amp; \"Pump's\" \xC3\xBC.PDL"), std::string::npos);

    const std::map<std::string, std::string> files = PictureFiles();
    const std::string dryFile = m_folder + "/dry-run.html";
    const Result dry = Batch({"change", "--from", "500 ms", "--to", "5 s", "--dry-run", "--html", dryFile});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(PictureFiles(), files);
    const std::string dryDom = Rendered(dryFile, &log);
    ExpectSelfContained(dryFile, log);
    const auto sides = PictureRows(dryDom);
    ASSERT_EQ(sides.size(), rates.size()) << dryDom;
    // before, after, taken off, share: pictures the change leaves alone are the same before and after.
    std::map<std::string, std::pair<std::string, std::string>> counted;
    // The groups are the picture, the rate before and the rate after. Lines of other shapes are
    // passed over.
    const std::regex line("^(.*): \\d+ links? would change, tag reads per second from (\\S+) to (\\S+)$");
    std::istringstream lines(dry.out);
    for (std::string text; std::getline(lines, text);)
        if (std::smatch match; std::regex_match(text, match, line)) counted[match[1]] = {match[2], match[3]};
    // Without a parsed line, the loop below would take each picture for unchanged and prove
    // little.
    ASSERT_FALSE(counted.empty()) << dry.out;
    double takenOff = 0;
    for (const auto& [picture, cells] : sides) {
        ASSERT_EQ(cells.size(), 9u) << picture;
        EXPECT_EQ(cells[0], rates.at(picture)) << picture;
        if (picture.empty()) continue;
        // A picture the dry run does not mention counts as unchanged, so it adds nothing to
        // takenOff.
        const auto [before, after] = counted.count(picture) ? counted.at(picture) : std::pair{cells[0], cells[0]};
        EXPECT_EQ(cells[0], before) << picture;
        EXPECT_EQ(cells[1], after) << picture;
        takenOff += Value(before) - Value(after);
    }
    const std::vector<std::string>& all = sides.at("");
    // Figures carry up to six decimals, as in 0.000278 for 1/3600, so each is off by at most
    // 0.0000005. Ten of them summed stay within 0.000005, below the tolerance.
    EXPECT_NEAR(Value(all[2]), takenOff, 1e-5);
    EXPECT_NEAR(Value(all[0]) - Value(all[1]), takenOff, 1e-5);
    // The share is printed with one decimal, so it may be off by 0.05. stod stops at the percent
    // sign's space.
    EXPECT_NEAR(std::stod(all[3]), 100 * takenOff / Value(all[0]), 0.05);
}

}  // namespace
