// A dBase table file: create, open, read rows by index, append, edit and post rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/TableStorage.h"

namespace travalen {

enum class FieldKind { Text, Integer, Float, Logical };

struct FieldDef {
  // Up to 11 bytes in the tables we create (the whole name slot; see DbfTable.cpp); a
  // dBase level 7 table of another program may have names of up to 31.
  std::string name;
  FieldKind kind = FieldKind::Text;
  // Text: the width. Integer: the width when above 0, else wide enough for any 32-bit
  // value. Float and logical have fixed widths. A field of a kind we do not read (a
  // memo, a level-7 long integer or timestamp...) shows as text here, and naming it in a
  // read or a write is an error.
  int width = 0;
};

// Finds `name` in `dir` without regard to letter case; ".DBF" is added when the name has
// no extension ("SOLUC" finds "soluc.dbf", "CursosT" finds "CURSOST.DBF").
std::optional<std::filesystem::path> FindTableFile(const std::filesystem::path& dir,
                                                   const std::string& name);

// Deletes `dir`/NAME.DBF and then `dir`/NAME.MDX when they exist (the outcome is not
// examined), then writes an empty table named exactly `fileName` ("PROFT.DBF") with
// these fields in this order. Throws TravalenError when the file cannot be written.
void CreateTable(const std::filesystem::path& dir, const std::string& fileName,
                 const std::vector<FieldDef>& fields, const StorageFactory& storage = {});

// A table read into memory: Open reads the header and every row and lets the file go; the
// file is opened again for writing at the first post and kept until Close. Rows are
// numbered 0..RowCount()-1 over the rows that are not deleted, in stored order. Texts are
// 8-bit (Windows-1252) bytes; a level-7 table's texts are converted from the code page its
// language driver names (437 or 850) and back, and an unknown driver is an error naming it
// when a text field is read or written.
//
// Reading: a text field reads without its trailing blanks (leading blanks kept); a
// numeric field read as integer gives 0 when blank; any field we read reads as text.
// Fields we do not read (memo, binary, and the level-7 long integer, autoincrement,
// timestamp and double) are an error naming the table, the field and its type when
// a read or a write names them; a table that has them but never needs them opens.
// Writing: Append() begins a blank row (every field spaces, as dBase keeps an unset
// field) and EditRow() begins changing a stored one; Set* change the pending row and
// Post() writes it, leaving a valid dBase file on disk. Appending or editing while a row
// is pending posts that row first. A text longer than its field is cut to the field's
// width. Every error (a damaged or foreign file, a field the table lacks, a write that
// fails) is a TravalenError naming the file.
class DbfTable {
 public:
  // Opens a table file written by us or by another program (dBase III, IV, 5 and level 7,
  // FoxPro). Reads the header and the rows it declares, never what lies beyond them; a
  // header declaring more rows than the file holds, or than any table has, is refused.
  // Writes go through `storage` (the file itself when none is given).
  static DbfTable Open(const std::filesystem::path& file, const StorageFactory& storage = {});
  // Opens `name` in `dir`, found without regard to letter case (see FindTableFile).
  static DbfTable OpenIn(const std::filesystem::path& dir, const std::string& name,
                         const StorageFactory& storage = {});

  DbfTable(DbfTable&&) noexcept;
  DbfTable& operator=(DbfTable&&) noexcept;
  ~DbfTable();

  const std::filesystem::path& Path() const;
  const std::vector<FieldDef>& Fields() const;
  bool HasField(const std::string& name) const;
  // Index of a field by name (case-insensitive, as dBase names are); throws when absent
  // or of a kind we do not read.
  int FieldIndex(const std::string& name) const;

  // Row access by index, for the scans and the indexes the steps build.
  std::size_t RowCount() const;
  std::string TextAt(std::size_t row, int field) const;
  // The same text into `out`, reusing its storage: for loops over a region's rows.
  void TextInto(std::size_t row, int field, std::string& out) const;
  std::int32_t IntegerAt(std::size_t row, int field) const;
  double FloatAt(std::size_t row, int field) const;
  bool LogicalAt(std::size_t row, int field) const;
  // The raw stored bytes of a field, blanks and all.
  std::string RawAt(std::size_t row, int field) const;

  void Append();
  // Begins changing row `row` (numbered as above); throws when there is no such row.
  void EditRow(std::size_t row);
  bool Pending() const;
  void SetText(const std::string& field, const std::string& value);
  void SetInteger(const std::string& field, std::int32_t value);
  void SetFloat(const std::string& field, double value);
  void SetLogical(const std::string& field, bool value);
  void Post();
  void Cancel();  // drops the pending row
  // Posts a pending row; the table is closed when the object goes.
  void Close();

 private:
  struct Impl;
  explicit DbfTable(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace travalen
