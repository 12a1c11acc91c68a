/*
 * Writes fields as CSV records and reads them back one byte at a time. Next keeps the state of a
 * record in its locals, while m_line and m_ended carry over between calls. Zero bytes, or an end
 * inside quotes, lead it to Tear or OnlyZerosFollow, which read on in the same FILE and so move
 * its position.
 */
#include "journal/csv.h"

// The text a"b,c is appended as "a""b,c", while empty text appends nothing.
void AppendCsvField(std::string& record, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        record += text;
        return;
    }
    record += '"';
    for (char c : text) {
        if (c == '"') record += '"';
        record += c;
    }
    record += '"';
}

std::string CsvRecord(const std::vector<std::string>& fields)
{
    std::string record;
    AppendCsvRecord(record, fields);
    return record;
}

bool CsvReader::Next(std::vector<std::string>* fields)
{
    fields->clear();
    if (m_ended) return false;
    m_recordLine = m_line;
    std::string field;
    bool quoted = false;  // inside a quoted field
    bool any = false;     // a byte of this record was read
    bool onLine = false;  // a byte of it was read since its last line end
    for (int c; (c = std::fgetc(m_file)) != EOF;) {
        if (c == '\0') {
            if (m_zeros == CsvZeros::kTear) {
                Tear(onLine);
                return false;
            }
            if (OnlyZerosFollow()) break;
        }
        any = onLine = true;
        if (quoted) {
            if (c == '"') {
                const int next = std::fgetc(m_file);
                if (next == '"') {
                    field += '"';
                    continue;
                }
                // The byte after a closing quote still has to be seen as a separator or line end
                // by the next pass.
                if (next != EOF) std::ungetc(next, m_file);
                quoted = false;
                continue;
            }
            if (c == '\n') {
                ++m_line;
                onLine = false;
            }
            field += static_cast<char>(c);
            continue;
        }
        // A quote opens a quoted field only at its start: in ab"c it is kept as a plain byte.
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == m_separator) {
            fields->push_back(std::move(field));
            // A moved-from string has no certain value, and the quote test needs an empty one.
            field.clear();
        } else if (c == '\n') {
            if (!field.empty() && field.back() == '\r') field.pop_back();
            fields->push_back(std::move(field));
            ++m_line;
            m_complete = true;
            return true;
        } else {
            field += static_cast<char>(c);
        }
    }
    // The end of the file. A record that lacks only its line end (as an
    // editor may leave the last one) is given, marked incomplete; one that
    // ends inside a quoted field is cut short and no record.
    m_complete = !any;
    if (!any) {
        m_ended = true;
        return false;
    }
    if (quoted) {
        Tear(onLine);
        return false;
    }
    if (!field.empty() && field.back() == '\r') field.pop_back();
    fields->push_back(std::move(field));
    return true;
}

void CsvReader::TearLast()
{
    m_tornLine = m_recordLine;
    m_tornLines = m_line - m_recordLine + 1;
}

void CsvReader::Tear(bool onLine)
{
    m_ended = true;
    long lines = m_line - m_recordLine;
    for (int c; (c = std::fgetc(m_file)) != EOF;) {
        if (c == '\n') {
            ++lines;
            onLine = false;
        } else if (c != '\0') {
            onLine = true;
        }
    }
    if (onLine) ++lines;
    m_complete = lines == 0;
    if (lines == 0) return;
    m_tornLine = m_recordLine;
    m_tornLines = lines;
}

bool CsvReader::OnlyZerosFollow()
{
    // Taken after the zero just read, so that on return Next stores that zero and goes on behind
    // it.
    const long at = std::ftell(m_file);
    for (int c; (c = std::fgetc(m_file)) != EOF;) {
        if (c != '\0') {
            std::fseek(m_file, at, SEEK_SET);
            return false;
        }
    }
    return true;
}
