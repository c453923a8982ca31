// The field codecs: how each dBase field type reads and stores a value, one switch per
// direction on the field's kind.
#include "exchange/DbfFields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace travalen::dbf {
namespace {

// The physical shape of the field kinds we create.
// Integer: 'N' wide enough for every 32-bit integer with its sign ("-2147483648").
constexpr std::size_t kIntegerWidth = 11;
// Float: 'N' of 19 places, the widest numeric field dBase III allows, with 4 decimals:
// hours and minutes keep their fractions and 14 places remain before the point.
constexpr std::size_t kFloatWidth = 19;
constexpr int kFloatDecimals = 4;
// Logical: one byte, 'T' or 'F', or a blank while unset (never '?', which dBase III
// readers take for damage).
constexpr std::size_t kLogicalWidth = 1;

bool IsPadding(char c) { return c == ' ' || c == '\0'; }

std::int32_t BinaryInteger(std::string_view raw) {
  return static_cast<std::int32_t>(ReadLe(raw, 0, kFoxProIntegerWidth));
}

std::string BinaryIntegerBytes(std::int32_t value) {
  std::string bytes(kFoxProIntegerWidth, '\0');
  WriteLe(bytes, 0, static_cast<std::uint32_t>(value), kFoxProIntegerWidth);
  return bytes;
}

// A whole number as dBase writers store it: an optional sign and digits, also followed
// by a point and zeros only ("12", "-3", "12.0000"). Anything else is not one.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view digits = text.substr(0, point);
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::int64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// A decimal number, read the same in every locale (strtod would follow the user's
// decimal comma).
std::optional<double> ParseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string FormatFixed(double value, int decimals) {
  if (value == 0) value = 0;  // no "-0.0000"
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc()) return std::string(buffer.size(), '9');  // too wide for any field
  return std::string(buffer.data(), end);
}

std::string FormatShortest(double value) {
  if (value == 0) value = 0;
  std::array<char, 400> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return std::string(buffer.size(), '9');
  return std::string(buffer.data(), end);
}

// A number goes right-aligned into its field, as dBase keeps it; one that does not fit
// is refused rather than stored as asterisks.
Encoded RightAligned(const Column& column, const std::string& text) {
  if (text.size() > column.width) return Refusal{Refusal::Why::TooWide, text};
  return std::string(column.width - text.size(), ' ') + text;
}

// A number written into a text field, from its start.
Encoded LeftAligned(const Column& column, const std::string& text) {
  if (text.size() > column.width) return Refusal{Refusal::Why::TooWide, text};
  return text + std::string(column.width - text.size(), ' ');
}

bool IsTrue(std::string_view text) {
  return !text.empty() && std::string_view("TtYy").find(text.front()) != std::string_view::npos;
}

}  // namespace

ColumnKind KindOfType(char type, bool level7) {
  switch (type) {
    case 'C':
      return ColumnKind::Character;
    case 'D':
      return ColumnKind::Date;
    case 'N':
    case 'F':
      return ColumnKind::Number;
    case 'L':
      return ColumnKind::Logical;
    case 'I':
      return level7 ? ColumnKind::Level7Integer : ColumnKind::FoxProInteger;
    default:
      return ColumnKind::NotRead;
  }
}

bool IsRead(const Column& column) {
  return column.kind != ColumnKind::Level7Integer && column.kind != ColumnKind::NotRead;
}

FieldKind PublicKind(const Column& column) {
  switch (column.kind) {
    case ColumnKind::FoxProInteger:
      return FieldKind::Integer;
    case ColumnKind::Number:
      return column.decimals == 0 ? FieldKind::Integer : FieldKind::Float;
    case ColumnKind::Logical:
      return FieldKind::Logical;
    case ColumnKind::Character:
    case ColumnKind::Date:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      return FieldKind::Text;
  }
  return FieldKind::Text;
}

Column ColumnFor(const FieldDef& def) {
  switch (def.kind) {
    case FieldKind::Text:
      return {0, static_cast<std::size_t>(def.width), 0, 'C', ColumnKind::Character};
    case FieldKind::Integer:
      // Other programs' tables may be narrower ("DIA" numeric 2 in a solution table).
      return {0, def.width > 0 ? static_cast<std::size_t>(def.width) : kIntegerWidth, 0, 'N',
              ColumnKind::Number};
    case FieldKind::Float:
      return {0, kFloatWidth, kFloatDecimals, 'N', ColumnKind::Number};
    case FieldKind::Logical:
      return {0, kLogicalWidth, 0, 'L', ColumnKind::Logical};
  }
  return {};
}

std::string TypeDescription(char type) {
  switch (type) {
    case '@':
    case 'T':
      return "fecha y hora";
    case 'I':
      return "entero largo";
    case '+':
      return "autoincremento";
    case 'O':
    case 'B':
      return "número binario";
    case 'M':
      return "memo";
    case 'G':
      return "OLE";
    case 'Y':
      return "moneda";
    default:
      return "desconocido";
  }
}

std::string_view WithoutTrailingPadding(std::string_view text) {
  while (!text.empty() && IsPadding(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view WithoutPadding(std::string_view text) {
  text = WithoutTrailingPadding(text);
  while (!text.empty() && IsPadding(text.front())) text.remove_prefix(1);
  return text;
}

void ReadText(const Column& column, CodePage page, std::string_view raw, std::string& out) {
  switch (column.kind) {
    case ColumnKind::FoxProInteger:
      out = std::to_string(BinaryInteger(raw));
      return;
    case ColumnKind::Number:
      // A number's leading blanks only align it in its field; they are not part of it.
      out.assign(WithoutPadding(raw));
      return;
    case ColumnKind::Character:
      out.assign(WithoutTrailingPadding(raw));
      if (page != CodePage::Windows1252) out = ToCp1252(out, page);
      return;
    case ColumnKind::Date:
    case ColumnKind::Logical:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      out.assign(WithoutTrailingPadding(raw));
      return;
  }
}

namespace {

// A number field read as a number: FoxPro's binary integer as it stands, a blank
// logical as 0, anything else as its text, blank being 0, through `parse`.
template <typename Number, typename Parse>
std::optional<Number> ReadNumber(const Column& column, std::string_view raw, Parse parse) {
  switch (column.kind) {
    case ColumnKind::FoxProInteger:
      return BinaryInteger(raw);
    case ColumnKind::Logical:
      if (WithoutPadding(raw).empty()) return 0;
      return std::nullopt;
    case ColumnKind::Character:
    case ColumnKind::Date:
    case ColumnKind::Number:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      break;
  }
  const std::string_view text = WithoutPadding(raw);
  if (text.empty()) return 0;
  return parse(text);
}

}  // namespace

std::optional<std::int32_t> ReadInteger(const Column& column, std::string_view raw) {
  return ReadNumber<std::int32_t>(column, raw,
                                  [](std::string_view text) { return ParseWholeNumber(text); });
}

std::optional<double> ReadFloat(const Column& column, std::string_view raw) {
  return ReadNumber<double>(column, raw, [](std::string_view text) { return ParseNumber(text); });
}

bool ReadLogical(const Column& column, std::string_view raw) {
  switch (column.kind) {
    case ColumnKind::FoxProInteger:
      return false;  // digits and a sign: never true
    case ColumnKind::Number:
      return IsTrue(WithoutPadding(raw));
    case ColumnKind::Character:
    case ColumnKind::Date:
    case ColumnKind::Logical:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      return IsTrue(WithoutTrailingPadding(raw));
  }
  return false;
}

Encoded EncodeText(const Column& column, CodePage page, const std::string& value) {
  const std::string_view stripped = WithoutPadding(value);
  switch (column.kind) {
    case ColumnKind::FoxProInteger: {
      // A number given as text: checked, so that the field holds a number or nothing.
      if (stripped.empty()) return BinaryIntegerBytes(0);
      const std::optional<std::int32_t> number = ParseWholeNumber(stripped);
      if (!number) return Refusal{Refusal::Why::Text, value};
      return BinaryIntegerBytes(*number);
    }
    case ColumnKind::Number: {
      if (stripped.empty()) return std::string(column.width, ' ');
      // Stored as the number it is, in the field's own format.
      if (column.decimals == 0) {
        const std::optional<std::int32_t> number = ParseWholeNumber(stripped);
        if (!number) return Refusal{Refusal::Why::Text, value};
        return RightAligned(column, std::to_string(*number));
      }
      const std::optional<double> number = ParseNumber(stripped);
      if (!number) return Refusal{Refusal::Why::Text, value};
      return RightAligned(column, FormatFixed(*number, column.decimals));
    }
    case ColumnKind::Logical:
      if (stripped.empty()) return std::string(" ");
      if (std::string_view("TtYy").find(stripped.front()) != std::string_view::npos) return "T";
      if (std::string_view("FfNn").find(stripped.front()) != std::string_view::npos) return "F";
      return Refusal{Refusal::Why::Text, value};
    case ColumnKind::Character:
    case ColumnKind::Date:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      break;
  }
  // A text longer than its field is cut to the field's width.
  std::string bytes = value.substr(0, column.width);
  if (column.kind == ColumnKind::Character && page != CodePage::Windows1252)
    bytes = FromCp1252(bytes, page);
  bytes.resize(column.width, ' ');
  return bytes;
}

Encoded EncodeInteger(const Column& column, std::int32_t value) {
  switch (column.kind) {
    case ColumnKind::FoxProInteger:
      return BinaryIntegerBytes(value);
    case ColumnKind::Number:
      return RightAligned(column, FormatFixed(value, column.decimals));
    case ColumnKind::Logical:
      return Refusal{Refusal::Why::Numbers, {}};
    case ColumnKind::Character:
    case ColumnKind::Date:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      return LeftAligned(column, std::to_string(value));
  }
  return Refusal{Refusal::Why::Numbers, {}};
}

Encoded EncodeFloat(const Column& column, double value) {
  if (!std::isfinite(value)) return Refusal{Refusal::Why::Value, {}};
  switch (column.kind) {
    case ColumnKind::FoxProInteger:
      if (value != std::trunc(value) || value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max()) {
        return Refusal{Refusal::Why::WholeNumbers, {}};
      }
      return BinaryIntegerBytes(static_cast<std::int32_t>(value));
    case ColumnKind::Number:
      return RightAligned(column, FormatFixed(value, column.decimals));
    case ColumnKind::Logical:
      return Refusal{Refusal::Why::Numbers, {}};
    case ColumnKind::Character:
    case ColumnKind::Date:
    case ColumnKind::Level7Integer:
    case ColumnKind::NotRead:
      return LeftAligned(column, FormatShortest(value));
  }
  return Refusal{Refusal::Why::Numbers, {}};
}

Encoded EncodeLogical(const Column& column, bool value) {
  if (column.kind != ColumnKind::Logical) return Refusal{Refusal::Why::Logicals, {}};
  return std::string(value ? "T" : "F");
}

std::string BlankValue(const Column& column) {
  if (column.kind == ColumnKind::FoxProInteger) return BinaryIntegerBytes(0);
  return std::string(column.width, ' ');
}

std::uint32_t ReadLe(std::string_view bytes, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

void WriteLe(std::string& bytes, std::size_t offset, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace travalen::dbf
