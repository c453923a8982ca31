// The timetable blocks of the import document written as bytes by us.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace travalen {

// The encodings whose bytes we write ourselves; any other goes through libxml2.
enum class BlockEncoding { Utf8, Latin1, Windows1252 };

// The encoding a declared name stands for, when it is one we write ourselves (names
// compared as libxml2 does, without regard to case, with its usual aliases).
std::optional<BlockEncoding> BlockEncodingOf(const std::string& declared);

// Appends `text8` (Windows-1252) to `out` as libxml2 writes the text of an element
// ("&", "<", ">" and carriage return escaped) or, with `attribute`, an attribute value
// (also the quote, tab and line feed), in `encoding`; a character the encoding cannot hold
// becomes a decimal character reference, as libxml2 writes it.
void AppendEscaped(std::string& out, std::string_view text8, BlockEncoding encoding,
                   bool attribute);

// Writes blocks straight into `out` in `encoding`.
class BlockBytesWriter {
 public:
  BlockBytesWriter(std::string& out, BlockEncoding encoding) : out_(out), encoding_(encoding) {}

  // <grupo_datos seq="…" registros="…">, registros left out when null.
  void Open(std::string_view seq, const std::size_t* registros);
  // <dato nombre_dato="…">text</dato>; an empty text gives <dato nombre_dato="…"></dato>.
  void Dato(const char* name, std::string_view text8);
  void Close();

 private:
  std::string& out_;
  BlockEncoding encoding_;
  // <dato nombre_dato="…"> of each name met, by its address: a block has a dozen names
  // and a region a million values.
  std::vector<std::pair<const char*, std::string>> openings_;
};

}  // namespace travalen
