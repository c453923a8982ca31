// Timetable blocks written by us with libxml2's escaping.
#include "seneca/TimetableBytes.h"

#include <array>
#include <cstring>

#include "exchange/Clipper.h"
#include "exchange/Text8.h"

namespace travalen {

namespace {

// What one 8-bit byte becomes in the document, for every byte: built once per encoding
// and use, since a region's result is a million values.
using ByteTable = std::array<std::string, 256>;

ByteTable MakeTable(BlockEncoding encoding, bool attribute) {
  ByteTable table;
  for (int byte = 0; byte < 256; ++byte) {
    std::string& out = table[static_cast<std::size_t>(byte)];
    // The five bytes Windows-1252 leaves undefined read as "?", as everywhere else.
    const char32_t code = Cp1252CodePoint(static_cast<unsigned char>(byte)).value_or(U'?');
    switch (code) {
      case U'&':
        out = "&amp;";
        continue;
      case U'<':
        out = "&lt;";
        continue;
      case U'>':
        out = "&gt;";
        continue;
      case U'\r':
        out = "&#13;";
        continue;
      default:
        break;
    }
    if (attribute && code == U'"')
      out = "&quot;";
    else if (attribute && code == U'\n')
      out = "&#10;";
    else if (attribute && code == U'\t')
      out = "&#9;";
    else if (code < 0x80)
      out = std::string(1, static_cast<char>(code));
    else if (encoding == BlockEncoding::Utf8)
      AppendUtf8(out, code);
    else if (encoding == BlockEncoding::Windows1252)
      out = std::string(1, static_cast<char>(byte));
    else if (code < 0x100)
      out = std::string(1, static_cast<char>(code));
    else
      out = "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
  }
  return table;
}

const ByteTable& TableFor(BlockEncoding encoding, bool attribute) {
  static const std::array<ByteTable, 6> tables = {
      MakeTable(BlockEncoding::Utf8, false),        MakeTable(BlockEncoding::Utf8, true),
      MakeTable(BlockEncoding::Latin1, false),      MakeTable(BlockEncoding::Latin1, true),
      MakeTable(BlockEncoding::Windows1252, false), MakeTable(BlockEncoding::Windows1252, true),
  };
  return tables[static_cast<std::size_t>(encoding) * 2 + (attribute ? 1 : 0)];
}

// Bytes that stand for themselves in text and attribute alike, in every encoding.
bool IsPlain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '&' && byte != '<' && byte != '>' && byte != '"';
}

}  // namespace

std::optional<BlockEncoding> BlockEncodingOf(const std::string& declared) {
  const std::string name = UpperAsciiOnly(declared);
  if (name == "UTF-8" || name == "UTF8") return BlockEncoding::Utf8;
  if (name == "ISO-8859-1" || name == "ISO-LATIN-1") return BlockEncoding::Latin1;
  if (name == "WINDOWS-1252" || name == "CP1252") return BlockEncoding::Windows1252;
  return std::nullopt;
}

void AppendEscaped(std::string& out, std::string_view text8, BlockEncoding encoding,
                   bool attribute) {
  const ByteTable& table = TableFor(encoding, attribute);
  std::size_t plain = 0;  // where the bytes that stand for themselves began
  for (std::size_t i = 0; i < text8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text8[i]);
    if (IsPlain(byte)) continue;
    out.append(text8, plain, i - plain);
    out += table[byte];
    plain = i + 1;
  }
  out.append(text8, plain);
}

void BlockBytesWriter::Open(std::string_view seq, const std::size_t* registros) {
  out_ += "<grupo_datos seq=\"";
  AppendEscaped(out_, seq, encoding_, true);
  if (registros != nullptr) {
    out_ += "\" registros=\"";
    out_ += std::to_string(*registros);
  }
  out_ += "\">";
}

void BlockBytesWriter::Dato(const char* name, std::string_view text8) {
  auto opening = openings_.begin();
  while (opening != openings_.end() && opening->first != name) ++opening;
  if (opening == openings_.end()) {
    std::string text = "<dato nombre_dato=\"";
    AppendEscaped(text, name, encoding_, true);
    text += "\">";
    opening = openings_.emplace(openings_.end(), name, std::move(text));
  }
  out_ += opening->second;
  AppendEscaped(out_, text8, encoding_, false);
  out_ += "</dato>";
}

void BlockBytesWriter::Close() { out_ += "</grupo_datos>"; }

}  // namespace travalen
