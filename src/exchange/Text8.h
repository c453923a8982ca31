// Conversion between UTF-8 (XML, GUI, messages) and the 8-bit text the tables hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace travalen {

// The core keeps every text as Windows-1252 bytes; these convert at the edges only.
// A character that Windows-1252 cannot hold becomes one "?"; so do the five byte
// values Windows-1252 leaves undefined when going back to UTF-8. The table is our own,
// so every platform converts alike, byte for byte.
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view cp1252);
// An 8-bit text for a message, between « and », as UTF-8.
std::string Quoted(std::string_view text8);

// One character each way: the Unicode code point of a Windows-1252 byte (nothing for the
// five undefined bytes), and the byte of a code point (nothing when Windows-1252 has none).
std::optional<char32_t> Cp1252CodePoint(unsigned char byte);
std::optional<unsigned char> Cp1252Byte(char32_t code);
// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates). A file that
// is not is taken to be Windows-1252, what Windows programs write by default.
bool IsWellFormedUtf8(std::string_view bytes);

// Decodes the UTF-8 character at `pos` and moves `pos` past it: past as many bytes as its
// first byte announces (at most to the end), or one for a stray byte. Nothing for a stray,
// cut-off, overlong or surrogate sequence or one beyond U+10FFFF. `pos` must be inside.
std::optional<char32_t> NextUtf8(std::string_view bytes, std::size_t& pos);

// The 8-bit code pages a dBase table may be written in (its language driver says which).
enum class CodePage { Windows1252, Dos437, Dos850 };
// Another code page's bytes as Windows-1252, byte for byte: a character Windows-1252 lacks
// (the DOS box-drawing and Greek letters) becomes "?".
std::string ToCp1252(std::string_view bytes, CodePage from);
// Windows-1252 bytes in another code page: a character that page lacks becomes "?".
std::string FromCp1252(std::string_view cp1252, CodePage to);

// Appends the UTF-8 bytes of one Unicode code point (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace travalen
