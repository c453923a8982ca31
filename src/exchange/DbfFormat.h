// The dBase file format, inside the table layer: the header of each level we read, and the
// header we write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/DbfFields.h"
#include "exchange/DbfTable.h"
#include "exchange/Text8.h"

namespace travalen::dbf {

// The header's length is a 16-bit number: no header is longer, whatever the file holds.
constexpr std::size_t kMaxHeaderLength = 0xFFFF;
// The fixed part of every header, and all a file shorter than it could hold.
constexpr std::size_t kHeaderPrefixSize = 32;
// Follows the last record; old dBase programs stop reading there.
constexpr char kEndOfFileMarker = 0x1A;
// The first byte of every record: a blank for a live row, '*' for a deleted one.
constexpr char kLiveRowFlag = ' ';
constexpr char kDeletedRowFlag = '*';
// The header's date (YY MM DD, YY from 1900) and then its row count (32-bit little-endian):
// bytes 1 to 7 are all a post rewrites in the header.
constexpr std::size_t kDateOffset = 1;
constexpr std::size_t kRecordCountOffset = 4;
constexpr std::size_t kDateAndCountSize = 7;

// What a header says, read and checked against the file.
struct Header {
  std::uint64_t rowCount = 0;  // stored rows, deleted ones too
  std::size_t headerLength = 0;
  std::size_t recordLength = 0;  // deletion flag included
  std::vector<FieldDef> fields;
  std::vector<Column> columns;
  // The code page of the Character fields; nothing when the language driver is one we do
  // not know, named in `languageDriver`.
  std::optional<CodePage> codePage = CodePage::Windows1252;
  std::string languageDriver;
};

// Reads the header at the start of `data` (the file's first bytes, up to kMaxHeaderLength)
// of a file of `fileSize` bytes. Throws TravalenError naming `file` when it is no level we
// read, is damaged, or declares more rows than the file holds.
Header ReadHeader(std::string_view data, std::uint64_t fileSize, const std::filesystem::path& file);

// The bytes of a new, empty dBase III table with these fields, the end-of-file marker
// included. Throws TravalenError naming `file` when the fields cannot make one.
std::string NewTableBytes(const std::filesystem::path& file, const std::vector<FieldDef>& fields);

// Today as the header keeps it: YY, MM, DD.
std::string HeaderDate();

}  // namespace travalen::dbf
