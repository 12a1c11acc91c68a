// The load report's HTML as text, on every system: names escaped for the
// charset it declares, nothing that would reach outside the file, the
// numbers written, and the chart folded for a large project.
#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/load_report.h"
#include "tests/retune/fixture.h"

namespace {

// A text, the code page its bytes are in, and the HTML expected for it. Code page 0 is treated as
// UTF-8.
struct TextCase {
    const char* name;
    std::string text;
    unsigned codePage;
    std::string html;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

// Under UTF-8, bytes that form no valid character are written out one by one as a visible \xNN: C0
// AF is an overlong slash, ED A0 80 a surrogate. Under 1252 high bytes pass as they are, but
// control characters are written out there too. An &amp; in the input becomes &amp;amp;, so the
// page shows the text as it stood.
const TextCase kTextCases[] = {
    {"markup", "<b a=\"1\" b='2'>&amp;", 0, "&lt;b a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;amp;"},
    {"utf8_whole", "Pumpe \xC3\xBC \xE2\x82\xAC \xF0\x9F\x94\xA5", 0, "Pumpe \xC3\xBC \xE2\x82\xAC \xF0\x9F\x94\xA5"},
    {"utf8_cut", "a\xC3", 0, "a\\xC3"},
    {"utf8_stray_continuation", "\x80z", 0, "\\x80z"},
    {"utf8_overlong", "\xC0\xAF\xE0\x80\xAF", 0, "\\xC0\\xAF\\xE0\\x80\\xAF"},
    {"utf8_surrogate", "\xED\xA0\x80", 0, "\\xED\\xA0\\x80"},
    {"utf8_code_page", "\xC3\xBC\xFF", 65001, "\xC3\xBC\\xFF"},
    {"code_page_bytes_pass", "Ventil_\xE4 \xFF", 1252, "Ventil_\xE4 \xFF"},
    {"controls", "a\nb\tc\x7F", 1252, "a\\x0Ab\\x09c\\x7F"},
};

class HtmlTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(HtmlTextTest, EscapesWhatTheCharsetCannotSay)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(HtmlText(c.text, c.codePage), c.html);
}

INSTANTIATE_TEST_SUITE_P(Names, HtmlTextTest, testing::ValuesIn(kTextCases), CaseName);

// Both 0 and 65001 mean UTF-8. The 125x pages are named by number, while 932 has a name of its
// own, so a number cannot simply be pasted behind "windows-".
TEST(HtmlCharset, NamesTheCodePageAsBrowsersKnowIt)
{
    EXPECT_EQ(HtmlCharset(0), "utf-8");
    EXPECT_EQ(HtmlCharset(65001), "utf-8");
    EXPECT_EQ(HtmlCharset(1252), "windows-1252");
    EXPECT_EQ(HtmlCharset(1250), "windows-1250");
    EXPECT_EQ(HtmlCharset(932), "shift_jis");
}

const std::string kOdd = "Tank <1> & \"Pump's\" \xC3\xBC.PDL";

// Builds the two pictures the HTML tests share. Each has its name, its links before and its links
// after; an entry is {{cycle code, link type}, number of links}. Both sides are filled in either
// mode, and compares decides whether the page sets them side by side.
LoadReport Report(bool compares)
{
    LoadReport report;
    report.project = "/p/<Plant> & \"Co\".mcp";
    report.time = "2027-01-05 00:00:00 UTC";
    report.command = "summary --html \"a<b>.html\"";
    report.compares = compares;
    // 250 ms: 4 reads a second; 1 h: 1/3600; no fixed rate and no tag link: no reads.
    report.pictures.push_back({"Light.PDL", {{{10, 1}, 1}, {{0, 1}, 2}}, {{{10, 1}, 1}, {{0, 1}, 2}}});
    // Before, two tag links of type 1 at 250 ms give 2 * 4 = 8 reads a second; after, the same two
    // at 1 s give 2. The five links of type 3 are C actions and add no reads. This heavier picture
    // is added second, so the page must sort to show it first.
    report.pictures.push_back({kOdd,
                               {{{1, 1}, 2}, {{1, 3}, 5}, {{11, 2}, 1}, {{235, 1}, 1}, {{99, 1}, 1}},
                               {{{3, 1}, 2}, {{1, 3}, 5}, {{11, 2}, 1}, {{235, 1}, 1}, {{99, 1}, 1}}});
    return report;
}

// What a browser would fetch or run: nothing may be there.
void ExpectSelfContained(const std::string& html)
{
    // The forbidden pieces are lower case, so they are searched in a lowered copy; <SCRIPT or
    // HTTP: would be found too.
    std::string lower = html;
    // The unsigned char parameter matters: tolower is undefined for negative values, which the
    // bytes outside ASCII would give with a signed char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(html.rfind(std::string(kLoadReportFirstLine) + "\n", 0), 0u);
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                        "'unsafe-inline'; img-src data:\">"),
              std::string::npos);
    // "src=" does not hit the policy's own "img-src data:", where a space follows. The two
    // adjacent literals join into "onload=".
    for (const char* reach : {"<script", "http:", "https:", "src=", "url(http", "@import", "<link", "<img",
                              "on"
                              "load="})
        EXPECT_EQ(lower.find(reach), std::string::npos) << reach;
    // Every url() is one of the file's own patterns.
    const std::regex url(R"(url\(([^)]*)\))");
    for (std::sregex_iterator it(html.begin(), html.end(), url), end; it != end; ++it)
        EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("#c\\d+"))) << (*it)[0];
}

TEST(LoadReportHtml, EscapesNamesAndWritesTheNumbers)
{
    const std::string html = LoadReportHtml(Report(false), 0);
    ExpectSelfContained(html);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The raw name may stand nowhere in the page, neither in the table nor in the chart. The next
    // checks find its escaped form.
    EXPECT_EQ(html.find(kOdd), std::string::npos);
    EXPECT_EQ(html.find("<Plant>"), std::string::npos);
    EXPECT_NE(html.find("Tank &lt;1&gt; &amp; &quot;Pump&#39;s&quot; \xC3\xBC.PDL"), std::string::npos);
    EXPECT_NE(html.find("/p/&lt;Plant&gt; &amp; &quot;Co&quot;.mcp"), std::string::npos);
    // The heavier picture first, then the lighter; the rates as reads per second.
    const std::string odd = "<tr class=\"picture\"><td class=\"name\">Tank &lt;1&gt; &amp; &quot;Pump&#39;s&quot; "
                            "\xC3\xBC.PDL</td><td class=\"n rate\">8</td>";
    const std::size_t heavy = html.find(odd);
    const std::size_t light = html.find("<tr class=\"picture\"><td class=\"name\">Light.PDL</td><td class=\"n "
                                        "rate\">0.000278</td>");
    // Both rows must exist before their places are compared: npos is the largest value, so a
    // missing light row would pass as coming later.
    ASSERT_NE(heavy, std::string::npos);
    ASSERT_NE(light, std::string::npos);
    EXPECT_LT(heavy, light);
    // The total is 8 + 1/3600, printed as 8.000278.
    EXPECT_NE(html.find("<b class=\"rate\">8.000278</b> tag reads per second in 2 pictures"), std::string::npos);
    // Without a fixed rate, counted: upon change 2, user cycles 1, window 1, other codes 1.
    EXPECT_NE(html.find("<tr class=\"all\"><th>all pictures</th><td class=\"n rate\">8.000278</td><td class=\"n "
                        "unrated\">2</td><td class=\"n unrated\">1</td><td class=\"n unrated\">1</td><td class=\"n "
                        "unrated\">0</td><td class=\"n unrated\">1</td></tr>"),
              std::string::npos);
    // The totals by link type: C action links counted, never rated.
    EXPECT_NE(html.find("<tr><td class=\"n\">3</td><td>C action</td><td class=\"n links\">5</td><td class=\"n "
                        "rate\"></td></tr>"),
              std::string::npos);
}

TEST(LoadReportHtml, SetsBeforeAndAfterSideBySide)
{
    const std::string html = LoadReportHtml(Report(true), 1252);
    ExpectSelfContained(html);
    EXPECT_NE(html.find("<meta charset=\"windows-1252\">"), std::string::npos);
    // 250 ms to 1 s: from 8 reads a second to 2, 75 % off.
    EXPECT_NE(html.find("\xC3\xBC.PDL</td><td class=\"n rate\">8</td><td class=\"n rate\">2</td><td class=\"n "
                        "rate\">6</td><td class=\"n share\">75.0 %</td>"),
              std::string::npos);
    // The total falls by 8.000278 - 2.000278 = 6, and 6 / 8.000278 is 74.998 %, shown as 75.0 %.
    EXPECT_NE(html.find("<tr class=\"all\"><th>all pictures</th><td class=\"n rate\">8.000278</td><td class=\"n "
                        "rate\">2.000278</td><td class=\"n rate\">6</td><td class=\"n share\">75.0 %</td>"),
              std::string::npos);
    // Beside them, C actions at 250 ms: counted, never rated.
    EXPECT_NE(html.find("<tr><td class=\"n\">1</td><td>250 ms</td><td class=\"n links\">7</td><td class=\"n "
                        "links\">5</td><td class=\"n rate\">8</td><td class=\"n rate\"></td></tr>"),
              std::string::npos);
}

TEST(LoadReportHtml, ChartsTheHeaviestPicturesAndTablesThemAll)
{
    LoadReport report;
    report.project = "P.mcp";
    // Picture number i has i + 1 links at 1 s and so i + 1 reads a second. No two weigh the same,
    // and the heaviest come last in the input, which makes the expected order certain.
    for (std::size_t i = 0; i < kChartedPictures + 50; ++i)
        report.pictures.push_back({"P" + std::to_string(i) + ".PDL", {{{3, 1}, static_cast<long>(i + 1)}}, {}});
    const std::string html = LoadReportHtml(report, 0);
    // Counts how often a piece occurs, going on one character after each hit.
    const auto count = [&](const std::string& what) {
        long n = 0;
        for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<tr class=\"picture\">"), static_cast<long>(kChartedPictures + 50));
    EXPECT_EQ(count("<svg width=\"300\""), static_cast<long>(kChartedPictures));
    // The figures 200 and 250, like P49 and P50 below, follow from kChartedPictures being 200; a
    // new limit needs them changed as well.
    EXPECT_NE(html.find("The 200 heaviest of 250 pictures"), std::string::npos);
    // The lightest 50 are left out of the chart: P0 to P49.
    const std::size_t table = html.find("<table class=\"pictures\">");
    // The first hit in the whole page is also the first hit from the table on, so P49 does not
    // appear in the chart above it. P50, with 51 reads, is the lightest picture charted and is
    // found before the table.
    EXPECT_EQ(html.find("<td class=\"name\">P49.PDL</td>"), html.find("<td class=\"name\">P49.PDL</td>", table));
    EXPECT_LT(html.find("<td class=\"name\">P50.PDL</td>"), table);
}

}  // namespace
