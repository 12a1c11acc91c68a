// The CSV reader: records as RFC 4180 writes them, and what zeros mean.
#include "journal/csv.h"

#include "tests/journal/support.h"

namespace {

struct CsvCase {
    const char* name;
    std::string text;
    CsvZeros zeros;
    std::vector<std::vector<std::string>> records;
    // False when the text ends in an unended record or a torn tail. A lone CR does not count as a
    // line end, so "c,d\r" gives false.
    bool lastComplete;
    long tornLine;  // 0: no torn tail
    long tornLines;
};

// Googletest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const CsvCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr CsvZeros kTrailing = CsvZeros::kTrailing;
constexpr CsvZeros kTear = CsvZeros::kTear;
const std::string kZeros(300, '\0');

const CsvCase kCsvCases[] = {
    {"crlf_and_lf", "a,b\r\nc,d\n", kTear, {{"a", "b"}, {"c", "d"}}, true, 0, 0},
    {"quoted", "\"a,\"\"b\"\"\r\nc\",d\r\n", kTear, {{"a,\"b\"\r\nc", "d"}}, true, 0, 0},
    {"last_without_line_end", "a,b\r\nc,d", kTear, {{"a", "b"}, {"c", "d"}}, false, 0, 0},
    {"last_with_only_cr", "a,b\r\nc,d\r", kTear, {{"a", "b"}, {"c", "d"}}, false, 0, 0},
    {"cut_in_a_quoted_field", "a,b\r\nc,\"d", kTear, {{"a", "b"}}, false, 2, 1},
    {"cut_in_a_quoted_field_of_two_lines", "a,b\r\nc,\"d\r\ne", kTear, {{"a", "b"}}, false, 2, 2},
    {"empty_fields", ",,\r\n", kTear, {{"", "", ""}}, true, 0, 0},
    {"semicolons", "a;b\r\n", kTear, {{"a;b"}}, true, 0, 0},
    // A run that ended before its journal was closed leaves zeros past its
    // last record: nothing was cut.
    {"zeros_to_the_end", "a,b\r\nc,d\r\n" + kZeros, kTear, {{"a", "b"}, {"c", "d"}}, true, 0, 0},
    {"zeros_to_the_end_trailing", "a,b\r\nc,d\r\n" + kZeros, kTrailing, {{"a", "b"}, {"c", "d"}}, true, 0, 0},
    {"cut_short_before_zeros", "a,b\r\nc,d" + kZeros, kTear, {{"a", "b"}}, false, 2, 1},
    {"cut_short_before_zeros_trailing", "a,b\r\nc,d" + kZeros, kTrailing, {{"a", "b"}, {"c", "d"}}, false, 0, 0},
    // A page that never reached the disk: whole lines after it are no
    // more to be trusted than the bytes it lost.
    {"zeros_then_whole_lines", "a,b\r\n" + kZeros + "c,d\r\ne,f\r\n", kTear, {{"a", "b"}}, false, 2, 2},
    {"zeros_within_a_record", "a,b\r\nc," + kZeros + "d\r\ne,f", kTear, {{"a", "b"}}, false, 2, 2},
    {"zeros_in_a_quoted_field", "\"a\nb" + kZeros + "c\"\r\n", kTear, {}, false, 1, 2},
    {"zeros_then_a_lone_line_end", "a,b\r\n" + kZeros + "\n", kTear, {{"a", "b"}}, false, 2, 1},
    {"a_zero_within", std::string("a,\0b\r\n", 6), kTear, {}, false, 1, 1},
    {"a_zero_within_trailing", std::string("a,\0b\r\n", 6), kTrailing, {{"a", std::string("\0b", 2)}}, true, 0, 0},
};

class CsvReaderTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderTest, ReadsTheRecords)
{
    const CsvCase& c = GetParam();
    const TestFolder folder;
    const std::string file = folder.File("t.csv");
    WriteFile(file, c.text);
    // Binary mode, since text mode on Windows would turn CRLF into LF before the reader saw it.
    FILE* in = std::fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    CsvReader reader(in, ',', c.zeros);
    std::vector<std::vector<std::string>> records;
    // Stays true if no record comes, so for a text torn in its first record only the check after
    // the loop can make it false.
    bool lastComplete = true;
    for (std::vector<std::string> fields; reader.Next(&fields);) {
        records.push_back(fields);
        lastComplete = reader.LastComplete();
    }
    // The Next that ended the loop may have met a torn tail after a complete record, so the flag
    // is asked once more.
    if (!reader.LastComplete()) lastComplete = false;
    std::vector<std::string> more;
    EXPECT_FALSE(reader.Next(&more)) << "a record after the end";
    // Closed only after the last Next; the torn counts below must not need the open file.
    std::fclose(in);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lastComplete, c.lastComplete);
    EXPECT_EQ(reader.TornLine(), c.tornLine);
    EXPECT_EQ(reader.TornLines(), c.tornLines);
}

// Googletest needs the generated names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Texts, CsvReaderTest, testing::ValuesIn(kCsvCases), CaseName);

}  // namespace
