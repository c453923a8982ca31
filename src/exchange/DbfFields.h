// The values of a dBase table's fields: one codec per field type, inside the table layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "exchange/DbfTable.h"
#include "exchange/Text8.h"

namespace travalen::dbf {

// What a field's stored bytes are. The type letter alone does not say it: FoxPro's 'I' and
// dBase level 7's 'I' are two different things, so the layout of the header decides too.
enum class ColumnKind {
  Character,      // 'C': text, padded with blanks
  Date,           // 'D': YYYYMMDD, read as text
  Number,         // 'N' and 'F': a decimal number as text, right-aligned
  Logical,        // 'L': 'T', 'F' (also 'Y', 'N'), or a blank while unset
  FoxProInteger,  // 'I' in FoxPro and the short layout: 4 bytes, little-endian
  Level7Integer,  // 'I' in level 7: big-endian with the sign bit turned over; not read
  NotRead,        // memo, binary, OLE, currency, autoincrement, timestamp, double...
};

// The kind of a field whose descriptor says `type`, in a level-7 header or another.
ColumnKind KindOfType(char type, bool level7);

struct Column {
  std::size_t offset = 0;  // within the record, after the deletion flag
  std::size_t width = 0;
  int decimals = 0;
  char type = 'C';  // the descriptor's letter, for messages
  ColumnKind kind = ColumnKind::Character;
};

// FoxPro's 'I' field: a 4-byte little-endian binary integer.
constexpr std::size_t kFoxProIntegerWidth = 4;

bool IsRead(const Column& column);
// What the public FieldDef shows: a field we do not read shows as text.
FieldKind PublicKind(const Column& column);
// The shape of a field we create.
Column ColumnFor(const FieldDef& def);
// What a field we do not read is, for the message that names it.
std::string TypeDescription(char type);

// Text fields are padded with blanks; some writers pad with NULs instead, which are never
// part of a text either.
std::string_view WithoutTrailingPadding(std::string_view text);
std::string_view WithoutPadding(std::string_view text);

// Reading, from the field's stored bytes (`raw`, the column's width). Every field reads as
// text (a Character field converted from `page` to Windows-1252); nothing from
// ReadInteger or ReadFloat means the stored text is no such number.
void ReadText(const Column& column, CodePage page, std::string_view raw, std::string& out);
std::optional<std::int32_t> ReadInteger(const Column& column, std::string_view raw);
std::optional<double> ReadFloat(const Column& column, std::string_view raw);
bool ReadLogical(const Column& column, std::string_view raw);

// Why a field refuses a value; the table words the message, naming itself and the field.
struct Refusal {
  enum class Why {
    Text,          // "no admite el texto «value»"
    Value,         // "no admite ese valor" (not finite)
    WholeNumbers,  // "solo admite números enteros"
    Numbers,       // "no admite números"
    Logicals,      // "no admite valores lógicos"
    TooWide,       // "el valor «value» no cabe en el campo"
  };
  Why why;
  std::string value;
};
// Writing: the bytes to store from the field's start, or why the field refuses the value.
using Encoded = std::variant<std::string, Refusal>;
Encoded EncodeText(const Column& column, CodePage page, const std::string& value);
Encoded EncodeInteger(const Column& column, std::int32_t value);
Encoded EncodeFloat(const Column& column, double value);
Encoded EncodeLogical(const Column& column, bool value);
// A field as Append begins it: blank, as dBase keeps an unset field (a binary integer has
// no blank and starts at 0). Only for a field we read.
std::string BlankValue(const Column& column);

// Little-endian numbers, as the header and FoxPro's integers keep them.
std::uint32_t ReadLe(std::string_view bytes, std::size_t offset, std::size_t size);
void WriteLe(std::string& bytes, std::size_t offset, std::uint32_t value, std::size_t size);

}  // namespace travalen::dbf
