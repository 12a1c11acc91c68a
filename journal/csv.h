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

// Reads records from a file, as written above or ended by a bare LF. Zeros
// that run to the end of the file are no part of it: a journal holds them
// past its last record when its run ended before the journal was closed.
class CsvReader {
public:
    // `separator`: a comma, or a semicolon as spreadsheets write CSV where the
    // comma is the decimal sign.
    explicit CsvReader(FILE* file, char separator = ',') : m_file(file), m_separator(separator) {}

    // The next record. At the end of the file, a last record without its
    // line end is given too; LastComplete then tells whether the record read
    // last ended in a line end (FALSE also after the bytes of a record cut
    // short inside a quoted field, which is not given).
    bool Next(std::vector<std::string>* fields);
    bool LastComplete() const { return m_complete; }
    // The line on which the record read last begins, counted from 1.
    long Line() const { return m_recordLine; }

private:
    bool OnlyZerosFollow();

    FILE* m_file;
    char m_separator;
    long m_line = 1;
    long m_recordLine = 0;
    bool m_complete = true;
};
