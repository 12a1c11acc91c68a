/*
 * Writes bytes as quoted, printable ASCII text and reads such text back. AppendQuoted and
 * ParseQuoted are counterparts, so what the first writes the second restores, except that a NUL
 * needs allowNul. Unescape is the lenient variant for text without quotes: it cannot fail and
 * leaves what it does not understand as it stands.
 */
#include "engsim/src/text.h"

namespace engsim {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (char c : bytes) {
        // char may be signed; without the cast, byte 0xE4 would be negative and miss the right hex
        // digits. It comes out as \xE4.
        auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string Quoted(std::string_view bytes)
{
    std::string out;
    AppendQuoted(out, bytes);
    return out;
}

// *pos must stand on the opening quote, which is skipped unchecked. On failure *pos stays where it
// was, *error is set and *bytes may hold the part read so far.
bool ParseQuoted(std::string_view text, size_t* pos, std::string* bytes, std::string* error, bool allowNul)
{
    size_t i = *pos + 1;
    bytes->clear();
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b == '"') {
            *pos = i + 1;
            return true;
        }
        if (b == '\\') {
            if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                *bytes += text[i + 1];
                i += 2;
                continue;
            }
            // Exactly two hex digits count: \x41 gives 4 * 16 + 1 = 65, and a digit after them is
            // plain text.
            if (i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
                int value = HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]);
                if (value == 0 && !allowNul) {
                    *error = "a text may not contain \\x00";
                    return false;
                }
                *bytes += static_cast<char>(value);
                i += 4;
                continue;
            }
            *error = "bad escape in a quoted text (use \\\", \\\\ or \\xHH)";
            return false;
        }
        if (b < 0x20 || b == 0x7F) {
            *error = "control character in a quoted text (write it as \\xHH)";
            return false;
        }
        *bytes += text[i++];
    }
    *error = "missing closing quote";
    return false;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The double backslash is tested first and skipped as a pair, so \\x41 gives the four
        // characters \x41 and not "A".
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 &&
                   HexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace engsim
