// Texts shown unambiguously: in double quotes, with \" \\ and \xHH for every
// byte below 0x20 or from 0x7F on. Used by the trace, the error texts and the
// project text, so that a name reads the same everywhere.
#pragma once

#include <string>
#include <string_view>

namespace engsim {

void AppendQuoted(std::string& out, std::string_view bytes);
std::string Quoted(std::string_view bytes);

// Reads a quoted text starting at text[*pos] == '"' and moves *pos past its
// closing quote. Bytes from 0x80 on may also stand unescaped. Names never
// hold a NUL; the content of a file may (allowNul).
bool ParseQuoted(std::string_view text, size_t* pos, std::string* bytes, std::string* error, bool allowNul = false);

// Resolves \xHH and \\ in an unquoted text (the parts of ENGSIM_FAIL rules).
std::string Unescape(std::string_view text);

}  // namespace engsim
