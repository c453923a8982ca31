// The dBase header: the layout of each level we read, what it is checked against, and the
// header we write. We write plain dBase III, the one every dBase, FoxPro, GIS and office
// reader opens, and read what dBase III, IV, 5 and level 7 and (Visual) FoxPro write.
#include "exchange/DbfFormat.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen::dbf {
namespace {

namespace fs = std::filesystem;

// Each field descriptor we write takes 32 bytes.
constexpr std::size_t kFieldDescriptorSize = 32;
// Ends the list of field descriptors.
constexpr char kHeaderTerminator = 0x0D;
// dBase III without memo file: the most widely understood version byte.
constexpr unsigned char kDbaseIIIVersion = 0x03;

// How a level lays out its header. The version byte names the level, and a table is read
// only in the layout of the level its byte names: read in another, a table gives fields
// that are not there, and the person hears of a missing field instead of the real cause.
struct HeaderLayout {
  std::size_t prefixSize;      // the fixed part, before the field descriptors
  std::size_t descriptorSize;  // one field descriptor
  std::size_t nameBytes;       // the field's name, NUL-padded, at the descriptor's start
  std::size_t typeOffset;      // within a descriptor
  std::size_t widthOffset;
  std::size_t decimalsOffset;
  bool level7;  // whose 'I' is not FoxPro's (see ColumnKind)
};

// dBase III, IV and 5 and every FoxPro: a 32-byte prefix, 32-byte descriptors with names
// of up to 11 bytes. Their records all have the same layout; they differ in what follows
// the terminator (Visual FoxPro puts 263 more bytes there), which the header length skips.
constexpr HeaderLayout kShortLayout{32, 32, 11, 11, 16, 17, false};
constexpr std::array<unsigned char, 13> kShortLayoutVersions = {
    0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};

// dBase level 7 (0x04, and 0x8C with a memo file): a 68-byte prefix with the language
// driver's name at 32-63, 48-byte descriptors with names of up to 31 characters, and
// after the terminator a block of field properties that the header length skips.
constexpr HeaderLayout kLevel7Layout{68, 48, 32, 32, 33, 34, true};
constexpr std::array<unsigned char, 2> kLevel7Versions = {0x04, 0x8C};
constexpr std::size_t kLevel7DriverOffset = 32;
constexpr std::size_t kLevel7DriverBytes = 32;

const HeaderLayout* LayoutOf(unsigned char version) {
  auto among = [version](const auto& versions) {
    return std::find(versions.begin(), versions.end(), version) != versions.end();
  };
  if (among(kLevel7Versions)) return &kLevel7Layout;
  if (among(kShortLayoutVersions)) return &kShortLayout;
  return nullptr;
}

// Header offsets.
constexpr std::size_t kHeaderLengthOffset = 8;   // 16-bit little-endian, descriptors included
constexpr std::size_t kRecordLengthOffset = 10;  // 16-bit little-endian, deletion flag included
constexpr std::size_t kLanguageDriverOffset = 29;
// Language driver 0x57 is Windows ANSI (code page 1252): readers take the code page from
// it instead of guessing, and every text we store is Windows-1252.
constexpr unsigned char kLanguageDriverCp1252 = 0x57;

// The most rows and row bytes a table we read may declare: 1 GiB of rows, and 64 Mi rows
// (half a gigabyte of row index beside them).
constexpr std::uint64_t kMaxRowBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxRows = std::uint64_t{1} << 26;

// dBase III limits on what we create.
// dBase means the name's 11th byte for a NUL and allows 10 characters, but the exchange
// tables have "OFERTAMATRI": a name may fill all 11 bytes, which readers take up to the
// first NUL or the 11th byte (dbfread, GDAL and our own reader do).
constexpr std::size_t kMaxFieldNameLength = kShortLayout.nameBytes;
constexpr std::size_t kMaxFieldCount = 128;     // dBase III's most fields per table
constexpr int kMaxTextWidth = 254;              // dBase III's widest character field
constexpr std::size_t kMaxRecordLength = 4000;  // dBase III's longest record

// The code page a level-7 language driver names. Its names are the code page's digits
// after "DB" and then the language ("DB437US0", "DB850ES0"), or "DBWIN" for Windows ANSI
// ("DBWINUS0", "DBWINWE0"). A table that names none was read as Windows-1252 before
// drivers were read at all, and still is.
std::optional<CodePage> CodePageOfDriver(const std::string& driver) {
  if (driver.empty()) return CodePage::Windows1252;
  const std::string upper = UpperAsciiOnly(driver.substr(0, 5));
  if (upper == "DBWIN") return CodePage::Windows1252;
  if (upper == "DB437") return CodePage::Dos437;
  if (upper == "DB850") return CodePage::Dos850;
  return std::nullopt;
}

bool IsValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > kMaxFieldNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string HexByte(unsigned char value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'0', 'x', kHex[value >> 4], kHex[value & 0xF]};
}

[[noreturn]] void Damaged(const fs::path& file, const std::string& what) {
  throw TravalenError("El archivo de tabla «" + PathUtf8(file) + "» está dañado: " + what +
                      ". Vuelva a generarlo con el programa que lo escribió.");
}

// A header that is no level we know: an unknown version byte, or a header that does not
// have the shape of the level its byte names (damaged, or another level's table with a
// wrong byte). Either way it is refused, never read in a layout that is not its own.
[[noreturn]] void UnknownLevel(const fs::path& file, unsigned char version,
                               const std::string& what) {
  throw TravalenError("El archivo «" + PathUtf8(file) +
                      "» no es una tabla dBase que Travalen sepa leer (versión " +
                      HexByte(version) + (what.empty() ? "" : ": " + what) +
                      "). Si es una tabla, vuelva a generarla con el programa que la escribió.");
}

}  // namespace

// The program runs on one thread, so the standard localtime is safe here.
std::string HeaderDate() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  std::string date(3, '\0');
  if (local != nullptr) {
    date[0] = static_cast<char>(std::clamp(local->tm_year, 0, 255));
    date[1] = static_cast<char>(local->tm_mon + 1);
    date[2] = static_cast<char>(local->tm_mday);
  }
  return date;
}

Header ReadHeader(std::string_view data, std::uint64_t fileSize, const fs::path& file) {
  if (data.size() < kHeaderPrefixSize) {
    Damaged(file, "la cabecera ocupa menos de 32 bytes (el archivo tiene " +
                      std::to_string(data.size()) + ")");
  }
  const auto version = static_cast<unsigned char>(data[0]);
  const HeaderLayout* layout = LayoutOf(version);
  if (layout == nullptr) UnknownLevel(file, version, "");
  Header header;
  header.rowCount = ReadLe(data, kRecordCountOffset, 4);
  header.headerLength = ReadLe(data, kHeaderLengthOffset, 2);
  header.recordLength = ReadLe(data, kRecordLengthOffset, 2);
  auto misshapen = [&](const std::string& what) { UnknownLevel(file, version, what); };
  if (header.headerLength < layout->prefixSize + layout->descriptorSize) {
    misshapen("la cabecera dice ocupar " + std::to_string(header.headerLength) +
              " bytes, menos que un solo campo");
  }
  if (header.headerLength > fileSize) {
    Damaged(file, "la cabecera dice ocupar " + std::to_string(header.headerLength) +
                      " bytes y el archivo tiene " + std::to_string(fileSize));
  }
  if (header.recordLength == 0) misshapen("la longitud de fila es cero");

  if (layout->level7) {
    std::string driver(data.substr(kLevel7DriverOffset, kLevel7DriverBytes));
    driver.resize(std::min(driver.find('\0'), driver.size()));
    header.languageDriver = WithoutPadding(driver);
    header.codePage = CodePageOfDriver(header.languageDriver);
  }

  // Field descriptors run from the end of the fixed part to the terminator; the header
  // length is trusted for where the rows begin (Visual FoxPro's backlink and level 7's
  // field properties lie between).
  std::size_t used = 1;
  std::size_t at = layout->prefixSize;
  for (; at + layout->descriptorSize <= header.headerLength && data[at] != kHeaderTerminator;
       at += layout->descriptorSize) {
    const std::string_view descriptor = data.substr(at, layout->descriptorSize);
    FieldDef def;
    def.name = std::string(descriptor.substr(0, layout->nameBytes));
    def.name.resize(std::min(def.name.find('\0'), def.name.size()));
    Column column;
    column.type = UpperAscii(descriptor[layout->typeOffset]);
    column.kind = KindOfType(column.type, layout->level7);
    column.width = static_cast<unsigned char>(descriptor[layout->widthOffset]);
    column.decimals = static_cast<unsigned char>(descriptor[layout->decimalsOffset]);
    column.offset = used - 1;
    if (column.kind == ColumnKind::FoxProInteger && column.width != kFoxProIntegerWidth) {
      misshapen("el campo entero " + Quoted(def.name) + " no ocupa 4 bytes");
    }
    used += column.width;
    if (used > header.recordLength) {
      misshapen("los campos ocupan más que la longitud de fila (" +
                std::to_string(header.recordLength) + " bytes)");
    }
    def.kind = PublicKind(column);
    def.width = static_cast<int>(column.width);
    header.fields.push_back(std::move(def));
    header.columns.push_back(column);
  }
  // The terminator stands right after the last descriptor of the level the version byte
  // names; a header of another shape is not that level, whatever its first byte says.
  if (at >= header.headerLength || data[at] != kHeaderTerminator) {
    misshapen("la lista de campos no acaba donde ese nivel la acaba");
  }
  if (header.fields.empty()) misshapen("no tiene ningún campo");
  if (used != header.recordLength) {
    misshapen("los campos ocupan " + std::to_string(used) + " bytes por fila y la cabecera dice " +
              std::to_string(header.recordLength));
  }

  // The rows the header declares must be in the file before any room is made for them:
  // a count that was damaged (or forged) would otherwise ask for gigabytes.
  const std::uint64_t needed = header.headerLength + header.rowCount * header.recordLength;
  if (fileSize < needed) {
    const std::uint64_t present = (fileSize - header.headerLength) / header.recordLength;
    Damaged(file, "el archivo termina antes de tiempo (truncado: se esperaban " +
                      std::to_string(header.rowCount) + " filas y contiene " +
                      std::to_string(present) + ")");
  }
  // Every row is held in memory. A header declaring more than these bounds was damaged or
  // forged (a whole region's teachers fill a few megabytes), and however the file came to
  // hold so many bytes (a sparse file holds any number), reading it would only exhaust the
  // memory.
  if (header.rowCount > kMaxRows || header.rowCount * header.recordLength > kMaxRowBytes) {
    throw TravalenError("La tabla «" + PathUtf8(file) + "» dice tener " +
                        std::to_string(header.rowCount) + " filas de " +
                        std::to_string(header.recordLength) +
                        " bytes, muchas más de las que tiene una tabla de horarios, y Travalen "
                        "no la lee. Compruebe que es la tabla correcta o vuelva a generarla con "
                        "el programa que la escribió.");
  }
  return header;
}

std::string NewTableBytes(const fs::path& file, const std::vector<FieldDef>& fields) {
  auto refuse = [&](const std::string& what) {
    throw TravalenError("No se puede crear la tabla «" + PathUtf8(file) + "»: " + what + ".");
  };
  if (fields.empty()) refuse("no tiene campos");
  if (fields.size() > kMaxFieldCount) refuse("tiene más de 128 campos");

  // The header: the fixed part, one descriptor per field, the terminator.
  const std::size_t headerLength = kHeaderPrefixSize + kFieldDescriptorSize * fields.size() + 1;
  std::string bytes(headerLength, '\0');
  std::size_t recordLength = 1;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& def = fields[i];
    if (!IsValidFieldName(def.name)) {
      refuse("el nombre de campo " + Quoted(def.name) +
             " no vale (de 1 a 11 letras, cifras o «_»)");
    }
    const std::string upper = UpperAsciiOnly(def.name);
    if (std::find(seen.begin(), seen.end(), upper) != seen.end()) {
      refuse("el campo " + Quoted(def.name) + " aparece dos veces");
    }
    seen.push_back(upper);
    if (def.kind == FieldKind::Text && (def.width < 1 || def.width > kMaxTextWidth)) {
      refuse("el campo " + Quoted(def.name) + " debe tener de 1 a 254 caracteres");
    }
    const Column column = ColumnFor(def);
    const std::size_t at = kHeaderPrefixSize + kFieldDescriptorSize * i;
    std::copy(def.name.begin(), def.name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes[at + kShortLayout.typeOffset] = column.type;
    bytes[at + kShortLayout.widthOffset] = static_cast<char>(column.width);
    bytes[at + kShortLayout.decimalsOffset] = static_cast<char>(column.decimals);
    recordLength += column.width;
  }
  if (recordLength > kMaxRecordLength) refuse("sus filas ocupan más de 4000 bytes");
  bytes[0] = static_cast<char>(kDbaseIIIVersion);
  const std::string date = HeaderDate();
  std::copy(date.begin(), date.end(), bytes.begin() + kDateOffset);
  WriteLe(bytes, kRecordCountOffset, 0, 4);
  WriteLe(bytes, kHeaderLengthOffset, static_cast<std::uint32_t>(headerLength), 2);
  WriteLe(bytes, kRecordLengthOffset, static_cast<std::uint32_t>(recordLength), 2);
  bytes[kLanguageDriverOffset] = static_cast<char>(kLanguageDriverCp1252);
  bytes[headerLength - 1] = kHeaderTerminator;
  bytes += kEndOfFileMarker;
  return bytes;
}

}  // namespace travalen::dbf
