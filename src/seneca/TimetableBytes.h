// The timetable blocks of the import document written as bytes by us, and the record of
// what was written that the saved file is checked against.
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

// Every block opened and closed and every value written, in order, with their 8-bit texts:
// a few bytes beyond the texts themselves per value, so that a region's million values can
// be kept until the saved file has been read back.
class TimetableRecord {
 public:
  enum class Kind { Open, Dato, Close };
  // One step: for Open the block's "seq" and its "registros" (empty when it has none), for
  // Dato the value's name and its 8-bit text.
  struct Item {
    Kind kind = Kind::Close;
    std::string_view name;
    std::string_view text;
    bool hasRegistros = false;
  };

  void Open(std::string_view seq, const std::size_t* registros);
  void Dato(std::string_view name, std::string_view text8);
  void Close();

  // Moves `at` (0 at first) past the next item and gives it; false after the last one.
  bool Next(std::size_t& at, Item& item) const;
  bool Empty() const { return steps_.empty(); }
  // Forgets every item, keeping the storage for the next block.
  void Clear() { steps_.clear(); }

 private:
  std::string steps_;  // kind, then NUL-ended texts: XML text never holds a NUL
};

// Writes blocks straight into `out` in `encoding`, recording each step.
class BlockBytesWriter {
 public:
  BlockBytesWriter(std::string& out, BlockEncoding encoding, TimetableRecord& record)
      : out_(out), encoding_(encoding), record_(record) {}

  // <grupo_datos seq="…" registros="…">, registros left out when null.
  void Open(std::string_view seq, const std::size_t* registros);
  // <dato nombre_dato="…">text</dato>; an empty text gives <dato nombre_dato="…"></dato>.
  void Dato(const char* name, std::string_view text8);
  void Close();

 private:
  std::string& out_;
  BlockEncoding encoding_;
  TimetableRecord& record_;
  // <dato nombre_dato="…"> of each name met, by its address: a block has a dozen names
  // and a region a million values.
  std::vector<std::pair<const char*, std::string>> openings_;
};

}  // namespace travalen
