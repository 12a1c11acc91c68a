// The file that apply takes, as spreadsheets and editors save it: its text
// (UTF-8 with or without a mark, the code page, UTF-16 refused), a line
// "sep=;", and files that hold nothing or are no file at all.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/apply_file.h"
#include "tests/framework/temporaryfolder.h"

namespace {

const std::string kHeader = "picture;object;property;cycle;new cycle\r\n";
const std::string kMark = "\xEF\xBB\xBF";

// A text of ASCII letters in UTF-16.
std::string Utf16(const std::string& text, bool little, bool mark)
{
    std::string bytes = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : text) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

// The advice a UTF-16 file gets: the code page is named where names have one.
std::string Utf16Refused(const std::string& form)
{
    const UINT codePage = TextCodePage();
    return "The file is UTF-16 (" + form + "), which apply does not read: save it as CSV UTF-8" +
           (codePage ? ", or as CSV in code page " + std::to_string(codePage) + " of the engineering system's names"
                     : "") +
           ".";
}

// A UTF-8 name as the engineering system names it: in its code page where it has one.
std::string InSystemCodePage(const std::string& utf8)
{
    std::string converted;
    EXPECT_TRUE(TextInCodePage(utf8, kUtf8CodePage, TextCodePage(), &converted)) << utf8;
    return converted;
}

struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> said;  // what is wrong; empty: the rows are read
    ApplyFileText taken = ApplyFileText::kAscii;
    std::vector<std::string> objects = {};  // of the rows read, as the file spells them
    std::vector<long> lines = {};           // where each row begins
};

std::vector<FileCase> FileCases()
{
    const std::string sepLineRefused = "Line 2: the line after \"sep=;\" names no columns \"picture\", \"object\", "
                                       "\"property\", \"cycle\" and \"new cycle\" (separated by semicolons, as line 1 "
                                       "says), as \"links\" writes them with a column \"new cycle\" added";
    // A character whose first byte ends one read and whose second begins the next.
    const std::string before = kHeader + "B.PDL;";
    const std::string longName = std::string(64 * 1024 - 1 - before.size(), 'x') + "\xC3\xBC";
    return {
        {"ascii",
         "picture,object,property,cycle,new cycle\nB.PDL,Pump,Speed,500 ms,2 s\n",
         {},
         ApplyFileText::kAscii,
         {"Pump"},
         {2}},
        {"utf8_without_mark",
         kHeader + "B.PDL;K\xC3\xBChler;Speed;500 ms;2 s\r\nB.PDL;Pump;Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kUtf8,
         {"K\xC3\xBChler", "Pump"},
         {2, 3}},
        {"utf8_with_mark",
         kMark + kHeader + "B.PDL;K\xC3\xBChler;Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kUtf8Mark,
         {"K\xC3\xBChler"},
         {2}},
        {"utf8_across_two_reads",
         before + longName + ";Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kUtf8,
         {longName},
         {2}},
        {"code_page",
         kHeader + "B.PDL;K\xFChler;Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kCodePage,
         {"K\xFChler"},
         {2}},
        // UTF-8 but for its last byte: no UTF-8, so every name is taken in the code page.
        {"utf8_cut_at_the_end",
         kHeader + "B.PDL;K\xC3\xBChler;Speed;500 ms;2 s;\xC3",
         {},
         ApplyFileText::kCodePage,
         {"K\xC3\xBChler"},
         {2}},
        {"overlong_form",
         kHeader + "B.PDL;\xC0\xAF;Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kCodePage,
         {"\xC0\xAF"},
         {2}},
        {"surrogate",
         kHeader + "B.PDL;\xED\xA0\x80;Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kCodePage,
         {"\xED\xA0\x80"},
         {2}},
        {"sep_line",
         "sep=;\r\n" + kHeader + "B.PDL;Pump;Speed;500 ms;2 s\r\n",
         {},
         ApplyFileText::kAscii,
         {"Pump"},
         {3}},
        {"sep_line_upper_case_with_empty_cells_after_a_mark",
         kMark + "SEP=,,,\npicture,object,property,cycle,new cycle\nB.PDL,Pump,Speed,500 ms,2 s\n",
         {},
         ApplyFileText::kUtf8Mark,
         {"Pump"},
         {3}},
        {"sep_line_of_another_separator",
         "sep=|\r\npicture|object|property|cycle|new cycle\r\n",
         {"Line 1: \"sep=|\" names a separator that apply does not take: columns are separated by commas or by "
          "semicolons"}},
        {"sep_line_not_followed", "sep=;\r\npicture,object,property,cycle,new cycle\r\n", {sepLineRefused}},
        {"sep_line_alone", "sep=;", {sepLineRefused}},
        {"empty", "", {"The file is empty: it should hold the CSV of \"links\" with a column \"new cycle\" added."}},
        {"only_a_mark",
         kMark,
         {"The file is empty: it should hold the CSV of \"links\" with a column \"new cycle\" added."}},
        {"utf16_little_endian_with_mark",
         Utf16(kHeader, true, true),
         {Utf16Refused("little-endian, with a byte-order mark")}},
        {"utf16_big_endian_with_mark",
         Utf16(kHeader, false, true),
         {Utf16Refused("big-endian, with a byte-order mark")}},
        {"utf16_little_endian",
         Utf16(kHeader, true, false),
         {Utf16Refused("little-endian, without a byte-order mark")}},
        {"utf16_big_endian", Utf16(kHeader, false, false), {Utf16Refused("big-endian, without a byte-order mark")}},
        // A zero byte here and there is a name that holds one, not UTF-16.
        {"a_zero_in_a_name",
         kHeader + std::string("B.PDL;Pu\0mp;Speed;500 ms;2 s\r\n", 29),
         {"Line 2: the object name holds a NUL"}},
    };
}

}  // namespace

TEST(ReadApplyFile, TakesTheFileAsItsTextAndFirstLineSay)
{
    const TemporaryFolder temp;
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.name);
        const std::string file = temp.FilePath(std::string(c.name) + ".csv");
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::vector<ApplyRow> rows;
        long without = -1;
        ApplyFileText taken{};
        EXPECT_EQ(ReadApplyFile(file, &rows, &without, &taken), c.said);
        if (!c.said.empty()) continue;
        EXPECT_EQ(taken, c.taken);
        std::vector<std::string> objects;
        std::vector<long> lines;
        for (const ApplyRow& row : rows) {
            objects.push_back(row.object);
            lines.push_back(row.line);
        }
        std::vector<std::string> expected = c.objects;
        if (taken == ApplyFileText::kUtf8 || taken == ApplyFileText::kUtf8Mark)
            for (std::string& name : expected) name = InSystemCodePage(name);
        EXPECT_EQ(objects, expected);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(without, 0);
    }
}

// Where names have code page 1252, a UTF-8 umlaut is matched as that code page spells it.
TEST(ReadApplyFile, TurnsUtf8NamesIntoTheSystemsCodePage)
{
    if (TextCodePage() != 1252) GTEST_SKIP() << "the system's code page is " << TextCodePage();
    const TemporaryFolder temp;
    const std::string file = temp.FilePath("sheet.csv");
    std::ofstream(file, std::ios::binary) << kHeader + "K\xC3\xBChler.PDL;L\xC3\xBC"
                                                       "fter;Speed;500 ms;2 s\r\n";
    std::vector<ApplyRow> rows;
    long without = 0;
    ApplyFileText taken{};
    ASSERT_EQ(ReadApplyFile(file, &rows, &without, &taken), std::vector<std::string>{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].picture, "K\xFChler.PDL");
    EXPECT_EQ(rows[0].object, "L\xFC"
                              "fter");
}

TEST(ReadApplyFile, NamesWhatIsNoFileToRead)
{
    const TemporaryFolder temp;
    const std::string folder = temp.FilePath("sheets");
    std::filesystem::create_directory(folder);
    const std::string missing = temp.FilePath("missing.csv");
    std::vector<ApplyRow> rows;
    long without = 0;
    ApplyFileText taken{};
    EXPECT_EQ(ReadApplyFile(folder, &rows, &without, &taken),
              std::vector<std::string>{"The file cannot be opened: " + folder + ": it is a folder"});
    EXPECT_EQ(ReadApplyFile(missing, &rows, &without, &taken),
              std::vector<std::string>{"The file cannot be opened: " + missing + ": " + std::strerror(ENOENT)});
    EXPECT_TRUE(rows.empty());
}

// What a dry run says of the file's text: how it was read and what becomes
// of its names, where they have a code page and where they are bytes.
TEST(ApplyFileTextLine, SaysHowTheFileWasReadAndWhatBecomesOfItsNames)
{
    struct Case {
        ApplyFileText taken;
        UINT codePage;
        const char* said;
    };
    const Case cases[] = {
        {ApplyFileText::kAscii, 1252, "Read in code page 1252, the engineering system's (the file is plain ASCII)."},
        {ApplyFileText::kUtf8Mark, 1252,
         "Read as UTF-8 (it begins with a byte-order mark); its names are turned into code page 1252, the "
         "engineering system's."},
        {ApplyFileText::kUtf8, 932,
         "Read as UTF-8 (no byte-order mark, valid UTF-8 throughout); its names are turned into code page 932, the "
         "engineering system's."},
        {ApplyFileText::kCodePage, 1252,
         "Read in code page 1252, the engineering system's (no byte-order mark, and not UTF-8)."},
        {ApplyFileText::kAscii, 0,
         "Read as plain ASCII; names here have no code page: they are matched byte for byte."},
        {ApplyFileText::kUtf8Mark, 0,
         "Read as UTF-8 (it begins with a byte-order mark); names here have no code page: they are matched byte for "
         "byte."},
        {ApplyFileText::kUtf8, 0,
         "Read as UTF-8 (no byte-order mark, valid UTF-8 throughout); names here have no code page: they are matched "
         "byte for byte."},
        {ApplyFileText::kCodePage, 0,
         "Read as bytes (no byte-order mark, and not UTF-8); names here have no code page: they are matched byte for "
         "byte."},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyFileTextLine(c.taken, c.codePage), c.said);
}
