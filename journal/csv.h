// CSV as RFC 4180 writes it: records end in CR LF; a field that holds a
// comma, a quote, a CR or a LF is quoted, its quotes doubled. Every other
// byte stays as it is: names keep the bytes the engineering system gave.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Appends the text to a record as a field: quoted when it must be.
void AppendCsvField(std::string& record, std::string_view text);
// Appends the fields, joined by commas and ended by CR LF.
template <class Fields>
void AppendCsvRecord(std::string& record, const Fields& fields)
{
    bool first = true;
    for (const auto& field : fields) {
        if (!first) record += ',';
        AppendCsvField(record, field);
        first = false;
    }
    record += "\r\n";
}
// The fields as one record.
std::string CsvRecord(const std::vector<std::string>& fields);

// What a zero byte means in the file read.
enum class CsvZeros {
    // Zeros that run to the end of the file are no part of it; a zero
    // before other bytes is a byte of its field.
    kTrailing,
    // From the first zero on, the rest of the file is a torn tail: a page of
    // the file that never reached the disk reads as zeros, and nothing after
    // it can be trusted to be whole.
    kTear,
};

// Reads records from a file, as written above or ended by a bare LF.
class CsvReader {
public:
    // `separator`: a comma, or a semicolon as spreadsheets write CSV where the
    // comma is the decimal sign.
    explicit CsvReader(FILE* file, char separator = ',', CsvZeros zeros = CsvZeros::kTrailing)
        : m_file(file), m_separator(separator), m_zeros(zeros)
    {}

    // The next record. At the end of the file, a last record without its
    // line end is given too; LastComplete then tells whether the record read
    // last ended in a line end (FALSE also after the bytes of a record cut
    // short inside a quoted field, which is not given). Nothing is given
    // after a torn tail.
    bool Next(std::vector<std::string>* fields);
    bool LastComplete() const { return m_complete; }
    // The line on which the record read last begins, counted from 1.
    long Line() const { return m_recordLine; }

    // The torn tail, once Next has met it: the line it begins on (0 when
    // there is none) and how many lines it spans. Zeros alone after a whole
    // record are no tear: nothing was cut.
    long TornLine() const { return m_tornLine; }
    long TornLines() const { return m_tornLines; }
    // Takes the last record given, which lacked its line end, as torn.
    void TearLast();

private:
    bool OnlyZerosFollow();
    // Passes over the rest of the file as a torn tail from the record begun;
    // `onLine`: bytes of it were read since its last line end.
    void Tear(bool onLine);

    FILE* m_file;
    char m_separator;
    CsvZeros m_zeros;
    long m_line = 1;
    long m_recordLine = 0;
    bool m_complete = true;
    bool m_ended = false;  // the end of the file, or a torn tail, was met
    long m_tornLine = 0;
    long m_tornLines = 0;
};
