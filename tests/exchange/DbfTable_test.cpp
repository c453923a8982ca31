// The dBase table layer: writing, reading other writers' tables, damage, edits and posts.
#include "exchange/DbfTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "RawTables.h"
#include "TestSupport.h"
#include "exchange/Schemas.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen {
namespace {

namespace fs = std::filesystem;
using test::BuildLevel7Table;
using test::BuildTable;
using test::LeBytes;
using test::RawField;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Copies the path's UTF-8 bytes into a plain std::string. The messages checked below embed the
// path in this form, so `find` can match it byte for byte.
std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Lets expected table bytes be written as readable UTF-8 literals. A table holds Windows-1252, so
// "ñ" becomes one byte here instead of two.
std::string Cp(const char* utf8) { return Utf8ToCp1252(utf8); }

// Runs `action` and gives the message of the TravalenError it throws ("" when none).
template <typename Action>
std::string ErrorOf(Action&& action) {
  // Only TravalenError is caught. Any other exception escapes and fails the test. An action that
  // returns normally gives "", so `EXPECT_NE(ErrorOf(...), "")` asserts that something threw.
  try {
    action();
  } catch (const TravalenError& error) {
    return error.what();
  }
  return "";
}

// A set makes the comparison independent of directory order. It still compares names with their
// exact case, which is what the index-deleting test relies on.
std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(PathText(entry.path().filename()));
  }
  return names;
}

// Reads `size` bytes at `at` as a little-endian unsigned number. For example, bytes 0xC1 0x00 at
// offset 8 give 193. The unsigned char cast keeps bytes of 0x80 and above from sign-extending. The
// caller keeps `at + size` within `bytes`.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// One field of each kind, plus UNSET, which no test ever sets so its blank form can be checked.
// Width 0 for the numeric and logical kinds leaves the width to the library; the descriptor test
// shows it picks 11, 19 with 4 decimals, and 1.
const std::vector<FieldDef> kEveryKind = {
    {"T", FieldKind::Text, 5},    {"N", FieldKind::Integer, 0},  {"F", FieldKind::Float, 0},
    {"L", FieldKind::Logical, 0}, {"UNSET", FieldKind::Text, 3},
};

// A freshly created table holds only the header and the end-of-file marker.
TEST(DbfTable, CreatesADbaseIIITableReadersTakeForWindows1252) {
  TempDir dir;
  CreateTable(dir.path(), "KINDS.DBF", kEveryKind);
  const std::string bytes = ReadFile(dir / "KINDS.DBF");
  // The header is a 32-byte fixed part, 32 bytes per descriptor and one terminator byte: 32 + 5 *
  // 32 + 1 = 193.
  const std::size_t headerLength = 32 + 32 * kEveryKind.size() + 1;
  // One deletion-flag byte precedes the fields, whose widths are 5 + 11 + 19 + 1 + 3, so each
  // record is 40 bytes.
  const std::size_t recordLength = 1 + 5 + 11 + 19 + 1 + 3;
  // ASSERT rather than EXPECT, because the checks below index into `bytes` and would run past it
  // on a wrong size. 194 = the 193-byte header plus the end marker, with no records.
  ASSERT_EQ(bytes.size(), headerLength + 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
  EXPECT_GT(bytes[2], 0);  // month of the last update
  // Offsets 4, 8 and 10 hold the record count (4 bytes), the header length and the record length
  // (2 bytes each).
  EXPECT_EQ(Le(bytes, 4, 4), 0u);
  EXPECT_EQ(Le(bytes, 8, 2), headerLength);
  EXPECT_EQ(Le(bytes, 10, 2), recordLength);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x57);
  // The last header byte is the descriptor terminator, right before where records start.
  EXPECT_EQ(bytes[headerLength - 1], '\x0D');
  EXPECT_EQ(bytes.back(), '\x1A');
  // Descriptors: name, type, width, decimals.
  const struct {
    const char* name;
    char type;
    int width;
    int decimals;
  } expected[] = {{"T", 'C', 5, 0},
                  {"N", 'N', 11, 0},
                  {"F", 'N', 19, 4},
                  {"L", 'L', 1, 0},
                  {"UNSET", 'C', 3, 0}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // Descriptor i starts at 32 + 32 * i. The name sits NUL-padded at its start, so `c_str()`
    // stops at the first NUL. Offset 11 holds the type, 16 the width and 17 the decimals.
    const std::string descriptor = bytes.substr(32 + 32 * i, 32);
    EXPECT_EQ(std::string(descriptor.c_str()), expected[i].name);
    EXPECT_EQ(descriptor[11], expected[i].type);
    EXPECT_EQ(descriptor[16], expected[i].width);
    EXPECT_EQ(descriptor[17], expected[i].decimals);
  }
}

TEST(DbfTable, EveryKindReadsBackAsWritten) {
  TempDir dir;
  CreateTable(dir.path(), "KINDS.DBF", kEveryKind);
  {
    DbfTable table = DbfTable::Open(dir / "KINDS.DBF");
    table.Append();
    // The value is 10 characters long, so the 5-wide field keeps "  abc". Only trailing blanks are
    // dropped, so leading ones survive.
    table.SetText("T", "  abcdefgh");  // leading blanks stay; cut to 5
    // "-2147483648" is 11 characters, exactly the width an Integer field gets, so the most
    // negative int still fits.
    table.SetInteger("N", INT_MIN);
    table.SetFloat("F", -1234.5);
    table.SetLogical("L", true);
    table.Post();
    table.Append();
    // TextAt drops the trailing blanks on reading. RawAt (checked below) still shows the field
    // padded to its width.
    table.SetText("T", Cp("ñé  "));  // trailing blanks go
    table.SetInteger("N", INT_MAX);
    table.SetFloat("F", 4.25);
    table.SetLogical("L", false);
    table.Post();
    // An explicit Post writes even an untouched row, here as all blanks. An untouched row left
    // pending and then replaced by Append or Close is dropped instead, as the posting test shows.
    table.Append();  // nothing set: every field blank
    table.Post();
    // Closing posts and writes everything before the same file is opened again below.
    table.Close();
  }
  // Opened const to show that every reading method works on a const table.
  const DbfTable table = DbfTable::Open(dir / "KINDS.DBF");
  ASSERT_EQ(table.RowCount(), 3u);
  const int t = table.FieldIndex("t");  // names without regard to case
  const int n = table.FieldIndex("N");
  const int f = table.FieldIndex("F");
  const int l = table.FieldIndex("L");
  const int unset = table.FieldIndex("UNSET");

  EXPECT_EQ(table.TextAt(0, t), "  abc");
  EXPECT_EQ(table.IntegerAt(0, n), INT_MIN);
  EXPECT_EQ(table.RawAt(0, n), "-2147483648");
  EXPECT_DOUBLE_EQ(table.FloatAt(0, f), -1234.5);
  // Floats are right-aligned in 19 columns with 4 decimals. "-1234.5000" is 10 characters, so 9
  // blanks precede it.
  EXPECT_EQ(table.RawAt(0, f), "         -1234.5000");
  EXPECT_TRUE(table.LogicalAt(0, l));
  EXPECT_EQ(table.RawAt(0, l), "T");

  EXPECT_EQ(table.TextAt(1, t), Cp("ñé"));
  EXPECT_EQ(table.RawAt(1, t), Cp("ñé   "));
  EXPECT_EQ(table.IntegerAt(1, n), INT_MAX);
  // 10 digits in an 11-wide field leave one leading blank. TextAt returns the number without that
  // blank.
  EXPECT_EQ(table.RawAt(1, n), " 2147483647");
  EXPECT_EQ(table.TextAt(1, n), "2147483647");  // a number's alignment is not its text
  EXPECT_DOUBLE_EQ(table.FloatAt(1, f), 4.25);
  EXPECT_FALSE(table.LogicalAt(1, l));
  EXPECT_EQ(table.RawAt(1, l), "F");

  // In the blank row each field's raw bytes are blanks of its own width, and its text is empty.
  for (int field : {t, n, f, l, unset}) {
    const std::string raw = table.RawAt(2, field);
    EXPECT_EQ(raw, std::string(raw.size(), ' ')) << "field " << field;
    EXPECT_EQ(table.TextAt(2, field), "");
  }
  // Blank numeric fields read as 0 and a blank logical reads as false, rather than throwing.
  EXPECT_EQ(table.IntegerAt(2, n), 0);
  EXPECT_EQ(table.FloatAt(2, f), 0.0);
  EXPECT_FALSE(table.LogicalAt(2, l));
  EXPECT_EQ(table.RawAt(0, unset), "   ");

  // The whole file: header, three records, the end-of-file marker, nothing else.
  const std::string bytes = ReadFile(dir / "KINDS.DBF");
  // The count at offset 4 is rewritten as rows are posted. The size is 193 + 3 * 40 + 1 = 314:
  // nothing after the end marker.
  EXPECT_EQ(Le(bytes, 4, 4), 3u);
  EXPECT_EQ(bytes.size(), 32 + 32 * 5 + 1 + 3 * (1 + 5 + 11 + 19 + 1 + 3) + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
}

TEST(DbfTable, ValuesTooWideAreRefusedNotStarred) {
  TempDir dir;
  CreateTable(dir.path(), "W.DBF", {{"SHORT", FieldKind::Text, 3}, {"F", FieldKind::Float, 0}});
  DbfTable table = DbfTable::Open(dir / "W.DBF");
  table.Append();
  // 12345 needs 5 characters but SHORT is 3 wide. The value is refused with an error naming both
  // value and field, rather than being cut or filled with asterisks.
  const std::string tooWideText = ErrorOf([&] { table.SetInteger("SHORT", 12345); });
  EXPECT_NE(tooWideText.find("12345"), std::string::npos) << tooWideText;
  EXPECT_NE(tooWideText.find("SHORT"), std::string::npos) << tooWideText;
  // 1e20 has 21 digits before the point, beyond the 19 columns that hold 4 decimals and the point.
  EXPECT_NE(ErrorOf([&] { table.SetFloat("F", 1e20); }), "");
  // 14 digits + "." + 4 decimals = 19 characters, exactly the field width.
  table.SetFloat("F", 99999999999999.0);  // 14 places before the point still fit
  table.Post();
  EXPECT_EQ(table.RawAt(0, 1), "99999999999999.0000");
  // The refused SetInteger left SHORT untouched, so it was posted blank.
  EXPECT_EQ(table.RawAt(0, 0), "   ");
}

TEST(DbfTable, CreateDeletesTheOldTableAndItsIndexAndKeepsTheNamesSpelling) {
  TempDir dir;
  // A table with rows and a stale production index from an older run.
  CreateExchangeTable(dir.path(), "PROFT.DBF");
  {
    // OpenIn takes the table name without extension and finds the file in the directory.
    DbfTable table = DbfTable::OpenIn(dir.path(), "PROFT");
    table.Append();
    table.SetText("ABREV", "OLD");
    table.Post();
  }
  // Two spellings of the same stale index, and an index of another table that must survive.
  WriteFile(dir / "PROFT.MDX", "stale index");
  WriteFile(dir / "proft.mdx", "stale index, other spelling");
  WriteFile(dir / "AULAT.MDX", "another table's index");

  // Recreating PROFT deletes both PROFT.MDX and proft.mdx and leaves AULAT.MDX. The rows written
  // above are gone too.
  CreateExchangeTable(dir.path(), "PROFT.DBF");
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"AULAT.MDX", "PROFT.DBF"}));
  // A lower-case name still finds the upper-case file.
  EXPECT_EQ(DbfTable::OpenIn(dir.path(), "proft").RowCount(), 0u);

  // Without an index to delete, creating is no different.
  CreateExchangeTable(dir.path(), "PROFT.DBF");
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"AULAT.MDX", "PROFT.DBF"}));

  // A lower-case table of an older program is replaced, not kept beside ours.
  WriteFile(dir / "aulat.dbf", "old");
  // Creating AULAT from a lower-case name removes the older aulat.dbf and also AULAT.MDX. Only
  // AULAT.DBF is left, in upper case.
  CreateExchangeTable(dir.path(), "aulat.dbf");
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"AULAT.DBF", "PROFT.DBF"}));
}

TEST(DbfTable, FindsTablesWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir / "soluc.dbf", "x");
  WriteFile(dir / "CURSOST.DBF", "x");
  WriteFile(dir / "SENEMATERIAS.DBF", "x");
  // A directory with a table's name must not be taken for a table; the FOLDER lookup below expects
  // nothing.
  fs::create_directory(dir / "FOLDER.DBF");
  EXPECT_EQ(FindTableFile(dir.path(), "SOLUC"), dir / "soluc.dbf");
  EXPECT_EQ(FindTableFile(dir.path(), "CursosT"), dir / "CURSOST.DBF");
  // A name given with its extension is found as well.
  EXPECT_EQ(FindTableFile(dir.path(), "SENEMATERIAS.DBF"), dir / "SENEMATERIAS.DBF");
  EXPECT_EQ(FindTableFile(dir.path(), "FOLDER"), std::nullopt);
  EXPECT_EQ(FindTableFile(dir.path(), "PROFT"), std::nullopt);
  // A missing directory gives nullopt, not an exception.
  EXPECT_EQ(FindTableFile(dir / "missing", "SOLUC"), std::nullopt);
  // Opening by name when no file matches throws a message naming both the table and the directory
  // searched.
  const std::string missing = ErrorOf([&] { DbfTable::OpenIn(dir.path(), "PROFT"); });
  EXPECT_NE(missing.find("PROFT"), std::string::npos) << missing;
  EXPECT_NE(missing.find(PathText(dir.path())), std::string::npos) << missing;
}

// Velmora's solution table as a FoxPro writer leaves it: 263 bytes after the
// terminator, a deleted row, numbers in 'N' fields, a binary integer, a lower-case name.
TEST(DbfTable, ReadsAFoxProTableOfAnotherProgram) {
  TempDir dir;
  // 'I' is a 4-byte binary integer. Each record is 1 + 10 + 2 + 3 + 6 + 4 + 6 = 32 bytes, and the
  // records below are built to match.
  const std::vector<RawField> fields = {{"PROF", 'C', 10, 0}, {"DIA", 'N', 2, 0},
                                        {"HORA", 'N', 3, 0},  {"ASIG", 'C', 6, 0},
                                        {"NUM", 'I', 4, 0},   {"PESO", 'N', 6, 2}};
  const std::vector<std::string> records = {
      std::string(" ") + "ABC       " + " 3" + "  2" + "MAT   " + LeBytes(7, 4) + "  1.50",
      std::string("*") + "DELETED   " + " 9" + "  9" + "XXX   " + LeBytes(9, 4) + "  9.00",
      std::string(" ") + Cp("ÑÚÑ") + "       " + "  " + "   " + "LEN   " +
          LeBytes(static_cast<std::uint32_t>(-5), 4) + "      ",
  };
  // BuildTable's last argument is the count of bytes left between the descriptor terminator and
  // the first record.
  WriteFile(dir / "soluc.dbf", BuildTable(0x30, fields, records, 263));

  DbfTable table = DbfTable::OpenIn(dir.path(), "SOLUC");
  EXPECT_EQ(table.Path(), dir / "soluc.dbf");
  // The deleted record is skipped, so live rows are numbered 0 and 1 with no gap.
  ASSERT_EQ(table.RowCount(), 2u);
  ASSERT_EQ(table.Fields().size(), fields.size());
  EXPECT_EQ(table.Fields()[1].name, "DIA");
  // 'N' with no decimals reads as Integer, 'I' also as Integer, and 'N' with 2 decimals as Float.
  EXPECT_EQ(table.Fields()[1].kind, FieldKind::Integer);
  EXPECT_EQ(table.Fields()[4].kind, FieldKind::Integer);
  EXPECT_EQ(table.Fields()[5].kind, FieldKind::Float);

  const int prof = table.FieldIndex("PROF");
  const int dia = table.FieldIndex("DIA");
  const int hora = table.FieldIndex("HORA");
  const int num = table.FieldIndex("NUM");
  const int peso = table.FieldIndex("PESO");
  EXPECT_EQ(table.TextAt(0, prof), "ABC");
  EXPECT_EQ(table.IntegerAt(0, dia), 3);
  EXPECT_EQ(table.TextAt(0, dia), "3");
  EXPECT_EQ(table.IntegerAt(0, hora), 2);
  EXPECT_EQ(table.IntegerAt(0, num), 7);
  // A binary integer's text is its decimal form, not its raw bytes.
  EXPECT_EQ(table.TextAt(0, num), "7");
  EXPECT_DOUBLE_EQ(table.FloatAt(0, peso), 1.5);
  // The deleted row is not there.
  EXPECT_EQ(table.TextAt(1, prof), Cp("ÑÚÑ"));
  EXPECT_EQ(table.IntegerAt(1, dia), 0);  // blank reads as 0
  EXPECT_EQ(table.TextAt(1, dia), "");
  // The 4 bytes of uint32(-5) read back as -5, so binary integers are taken as signed two's
  // complement.
  EXPECT_EQ(table.IntegerAt(1, num), -5);
  EXPECT_EQ(table.FloatAt(1, peso), 0.0);
}

TEST(DbfTable, ReadsTheVersionsOfDbaseAndFoxPro) {
  for (unsigned char version :
       {0x03, 0x83, 0x8B, 0x8E, 0x43, 0x63, 0xCB, 0x30, 0x31, 0x32, 0xF5, 0xFB, 0x02}) {
    SCOPED_TRACE(static_cast<int>(version));
    TempDir dir;
    // Only versions 0x30 to 0x32 get the 263-byte area after the terminator. The reader must skip
    // it for those and not for the rest.
    const std::size_t backlink = (version >= 0x30 && version <= 0x32) ? 263 : 0;
    // " abc" is the blank deletion flag followed by the 3-wide field.
    WriteFile(dir / "T.DBF", BuildTable(version, {{"A", 'C', 3, 0}}, {" abc"}, backlink));
    const DbfTable table = DbfTable::Open(dir / "T.DBF");
    ASSERT_EQ(table.RowCount(), 1u);
    EXPECT_EQ(table.TextAt(0, 0), "abc");
  }
}

// A level-7 table as a database engine set to that level writes it: long names, the
// language driver's name, a field properties block, and kinds we do not read (an
// autoincrement, a timestamp, a long integer, a double) beside those we do.
const std::vector<RawField> kLevel7Fields = {{"PROFESOR_DEL_HORARIO", 'C', 10, 0},
                                             {"DIA", 'N', 2, 0},
                                             {"PESO", 'F', 6, 2},
                                             {"FIJO", 'L', 1, 0},
                                             {"DESDE", 'D', 8, 0},
                                             {"ID", '+', 4, 0},
                                             {"CAMBIADO", '@', 8, 0},
                                             {"LARGO", 'I', 4, 0},
                                             {"DOBLE", 'O', 8, 0}};

// The binary kinds as level 7 stores them: big-endian with the sign bit turned over.
std::string Level7Record(char flag, const std::string& text10, const std::string& dia,
                         const std::string& peso, char fijo, const std::string& desde,
                         unsigned char id) {
  // Fields are concatenated in kLevel7Fields order: 1 + 10 + 2 + 6 + 1 + 8 + 4 + 8 + 4 + 8 = 52
  // bytes. The ID bytes vary with `id`; the three binary fields after it are the same in every
  // record.
  return flag + text10 + dia + peso + fijo + desde + std::string("\x80\0\0", 3) +
         static_cast<char>(id) + std::string("\x42\xCC\x3E\x9F\x2E\x9A\x40\x00", 8) +
         std::string("\x80\0\0\x07", 4) + std::string("\xC0\x09\x21\xFB\x54\x44\x2D\x18", 8);
}

// Three records with the middle one deleted. Row 1 of the table is therefore the third physical
// record.
std::string Level7Bytes(unsigned char version) {
  return BuildLevel7Table(
      version, kLevel7Fields,
      {Level7Record(' ', "ABC       ", " 3", "  1.50", 'T', "20240917", 1),
       Level7Record('*', "DELETED   ", " 9", "  9.00", 'F', "20240918", 2),
       Level7Record(' ', Cp("ÑÚÑ") + "       ", "  ", "      ", ' ', "        ", 3)});
}

TEST(DbfTable, ReadsALevel7TableOfAnotherProgram) {
  for (unsigned char version : {0x04, 0x8C}) {
    SCOPED_TRACE(static_cast<int>(version));
    TempDir dir;
    WriteFile(dir / "soluc.dbf", Level7Bytes(version));

    // OpenIn finds the lower-case file from an upper-case name.
    const DbfTable table = DbfTable::OpenIn(dir.path(), "SOLUC");
    ASSERT_EQ(table.RowCount(), 2u);
    ASSERT_EQ(table.Fields().size(), kLevel7Fields.size());
    // A name longer than 11 characters comes back whole from a level-7 descriptor.
    EXPECT_EQ(table.Fields()[0].name, "PROFESOR_DEL_HORARIO");
    EXPECT_EQ(table.Fields()[1].kind, FieldKind::Integer);
    EXPECT_EQ(table.Fields()[2].kind, FieldKind::Float);
    EXPECT_EQ(table.Fields()[3].kind, FieldKind::Logical);
    // A 'D' date field is read as Text, so its 8 stored characters come back as they are.
    EXPECT_EQ(table.Fields()[4].kind, FieldKind::Text);
    // A field of a kind that is not read still exists by name. Only using it fails, as the next
    // test checks.
    EXPECT_TRUE(table.HasField("CAMBIADO"));

    // A long name is also looked up without regard to case.
    const int prof = table.FieldIndex("profesor_del_horario");
    const int dia = table.FieldIndex("DIA");
    const int peso = table.FieldIndex("PESO");
    const int fijo = table.FieldIndex("FIJO");
    const int desde = table.FieldIndex("DESDE");
    EXPECT_EQ(table.TextAt(0, prof), "ABC");
    EXPECT_EQ(table.IntegerAt(0, dia), 3);
    EXPECT_DOUBLE_EQ(table.FloatAt(0, peso), 1.5);
    EXPECT_TRUE(table.LogicalAt(0, fijo));
    EXPECT_EQ(table.TextAt(0, desde), "20240917");
    // The deleted row is not there.
    EXPECT_EQ(table.TextAt(1, prof), Cp("ÑÚÑ"));
    EXPECT_EQ(table.IntegerAt(1, dia), 0);
    EXPECT_EQ(table.FloatAt(1, peso), 0.0);
    EXPECT_FALSE(table.LogicalAt(1, fijo));
    EXPECT_EQ(table.TextAt(1, desde), "");
  }
}

// A level-7 table's text is in the code page its language driver names; inside the program
// it is Windows-1252, and what Windows-1252 lacks (the DOS box drawing) is a "?". A driver
// we do not know is named when a text is read or written, and its numbers stay readable.
TEST(DbfTable, Level7TextsAreReadAndWrittenInTheirLanguageDriversCodePage) {
  const std::vector<RawField> fields = {{"NOMBRE", 'C', 4, 0}, {"DIA", 'N', 2, 0}};
  // Builds a level-7 table, then overwrites the 32 bytes at offset 32 with the driver name padded
  // with NULs. `replace` returns a reference to `bytes`, and the lambda returns a copy of it.
  auto tableWith = [&](const std::string& driver, const std::string& stored) {
    std::string bytes = BuildLevel7Table(0x04, fields, {" " + stored + " 3"});
    std::string name = driver;
    name.resize(32, '\0');
    return bytes.replace(32, 32, name);
  };
  const struct {
    const char* driver;
    std::string stored;   // the field's bytes in the driver's code page
    std::string read;     // as Windows-1252
    std::string written;  // Cp("Ñú€ ") stored back in that code page
  } cases[] = {
      {"DB437ES1", "\xA5\x82\xA0\xB0", Cp("Ñéá?"), "\xA5\xA3? "},
      {"DB437US0", "\x9B\xE1\xF8\xE0", Cp("¢ß°?"), "\xA5\xA3? "},
      {"DB850ES0", "\xA5\xE9\xB5\xB0", Cp("ÑÚÁ?"), "\xA5\xA3? "},
      {"db850de0", "\x9D\xD5\xE7\xE1", Cp("Ø?þß"), "\xA5\xA3? "},
      {"DBWINUS0", Cp("ÑÚÁ€"), Cp("ÑÚÁ€"), Cp("Ñú€ ")},
      {"", Cp("ÑÚÁ€"), Cp("ÑÚÁ€"), Cp("Ñú€ ")},
  };
  TempDir dir;
  const fs::path file = dir / "SOLUC.DBF";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    WriteFile(file, tableWith(c.driver, c.stored));
    DbfTable table = DbfTable::Open(file);
    // TextAt converts from the driver's code page to Windows-1252, while RawAt returns the stored
    // bytes unconverted. Each row of cases checks both.
    EXPECT_EQ(table.TextAt(0, 0), c.read);
    EXPECT_EQ(table.RawAt(0, 0), c.stored);
    // Close posts this appended row, so the reopened table has it as row 1.
    table.Append();
    // Three characters go into a 4-wide field, so the written bytes end in a blank. Where the
    // driver's page lacks a character, the stored byte is "?".
    table.SetText("NOMBRE", Cp("Ñú€"));
    table.Close();
    const DbfTable again = DbfTable::Open(file);
    EXPECT_EQ(again.RawAt(1, 0), c.written);
  }

  // An unknown driver does not stop the table from opening. Only texts are refused.
  WriteFile(file, tableWith("DB866RU0", "\xA5\xE9\xB5\xB0"));
  DbfTable unknown = DbfTable::Open(file);
  // Numbers read without the driver's code page, so DIA still gives 3.
  EXPECT_EQ(unknown.IntegerAt(0, 1), 3);
  const std::string expected = "La tabla «" + PathText(file) +
                               "» está escrita con el controlador de idioma «DB866RU0», que "
                               "Travalen no sabe leer.";
  // `rfind(expected, 0) == 0` means the message starts with `expected`. Anything after it is free.
  EXPECT_EQ(ErrorOf([&] { unknown.TextAt(0, 0); }).rfind(expected, 0), 0u);
  unknown.Append();
  EXPECT_EQ(ErrorOf([&] { unknown.SetText("NOMBRE", "x"); }).rfind(expected, 0), 0u);
  // Setting a number needs no code page, so it is written and read back below despite the unknown
  // driver.
  unknown.SetInteger("DIA", 4);
  unknown.Close();
  EXPECT_EQ(DbfTable::Open(file).IntegerAt(1, 1), 4);
}

TEST(DbfTable, AFieldOfAKindWeDoNotReadIsNamedWhenUsedAndIgnoredOtherwise) {
  TempDir dir;
  const fs::path level7 = dir / "SOLUC.DBF";
  WriteFile(level7, Level7Bytes(0x04));
  const fs::path memo = dir / "NOTAS.DBF";
  // The record is the flag, "abc" and the 10-wide memo field: 1 + 3 + 10 bytes.
  WriteFile(memo,
            BuildTable(0x83, {{"A", 'C', 3, 0}, {"NOTAS", 'M', 10, 0}}, {" abc         1"}, 0));
  const struct {
    const fs::path* file;
    const char* field;
    const char* type;
    const char* description;
  } cases[] = {
      {&level7, "ID", "+", "autoincremento"},  {&level7, "CAMBIADO", "@", "fecha y hora"},
      {&level7, "LARGO", "I", "entero largo"}, {&level7, "DOBLE", "O", "número binario"},
      {&memo, "NOTAS", "M", "memo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    DbfTable table = DbfTable::Open(*c.file);
    // Scans for the field's position by name. Each case names a field the table has, so the scan
    // stops.
    int position = 0;
    while (table.Fields()[static_cast<std::size_t>(position)].name != c.field) ++position;
    const std::string expected = "La tabla «" + PathText(*c.file) + "» tiene el campo «" + c.field +
                                 "» de tipo «" + c.type + "» (" + c.description +
                                 "), que Travalen no sabe leer.";
    // Edit a row so SetText has a pending row. Without one it would fail for having nothing
    // pending, not for the field's kind.
    table.EditRow(0);
    // Lookup, both reads and a write must each fail with the message naming the field's kind. Only
    // the prefix is compared.
    for (const std::string& message :
         {ErrorOf([&] { table.FieldIndex(c.field); }), ErrorOf([&] { table.TextAt(0, position); }),
          ErrorOf([&] { table.RawAt(0, position); }),
          ErrorOf([&] { table.SetText(c.field, "1"); })}) {
      EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
    }
    // Drops the edit so nothing is written for this case.
    table.Cancel();
  }

  // A new row would need values of those kinds; editing keeps the stored ones.
  const std::string before = ReadFile(level7);
  {
    DbfTable table = DbfTable::Open(level7);
    // Append is refused on a table with an autoincrement field, since a new row would need a value
    // of that kind.
    EXPECT_NE(ErrorOf([&] { table.Append(); }).find("«ID» de tipo «+»"), std::string::npos);
    // Editing an existing row is allowed: the stored bytes of the kinds not read are kept as they
    // are.
    table.EditRow(1);
    table.SetText("DIA", "4");
    table.Post();
  }
  const DbfTable table = DbfTable::Open(level7);
  EXPECT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.IntegerAt(1, table.FieldIndex("DIA")), 4);
  std::string after = ReadFile(level7);
  ASSERT_EQ(after.size(), before.size());
  // Locates DIA of row 1 in the file. Row 1 is the third physical record because of the deleted
  // one, so the offset is header length + 2 * record length + 1 flag byte + 10 bytes of the first
  // field.
  const std::size_t dia = Le(before, 8, 2) + 2 * Le(before, 10, 2) + 1 + 10;
  EXPECT_EQ(after.substr(dia, 2), " 4");
  after.replace(dia, 2, before.substr(dia, 2));
  // Bytes 1 to 3 change on every post, so they are copied back before the whole files are
  // compared.
  after.replace(1, 3, before.substr(1, 3));  // the date of the last update
  // Apart from DIA and the date the file is unchanged, including every byte of the kinds not read.
  EXPECT_EQ(after, before);
}

TEST(DbfTable, AHeaderOfNoLevelWeKnowIsRefusedWithItsVersionByte) {
  const std::vector<RawField> shortFields = {
      {"PROF", 'C', 10, 0}, {"DIA", 'N', 2, 0}, {"HORA", 'N', 2, 0}, {"ASIG", 'C', 10, 0}};
  const std::string dbase3 = BuildTable(0x03, shortFields, {" GLA        1 1MAT       "}, 0);
  const std::string level7 = Level7Bytes(0x04);
  // Copies the table and overwrites only the version byte at offset 0. Each case below pairs a
  // layout with a version byte of another level.
  auto relabelled = [](std::string bytes, unsigned char version) {
    bytes[0] = static_cast<char>(version);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* version;
  } cases[] = {
      {"a version byte of no level", relabelled(dbase3, 0x05), "0x05"},
      {"level 7 labelled FoxPro 2 with memo", relabelled(level7, 0xF5), "0xF5"},
      {"level 7 labelled dBase III", relabelled(level7, 0x03), "0x03"},
      {"level 7 labelled FoxPro", relabelled(level7, 0x30), "0x30"},
      {"dBase III labelled level 7", relabelled(dbase3, 0x04), "0x04"},
      {"dBase III labelled level 7 with memo", relabelled(dbase3, 0x8C), "0x8C"},
  };
  TempDir dir;
  const fs::path file = dir / "SOLUC.DBF";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.bytes);
    // The refusal names the file and gives the version byte in hexadecimal.
    const std::string message = ErrorOf([&] { DbfTable::Open(file); });
    EXPECT_NE(message.find("«" + PathText(file) +
                           "» no es una tabla dBase que Travalen sepa leer "
                           "(versión " +
                           c.version),
              std::string::npos)
        << message;
  }
}

#ifndef _WIN32
// The largest the process has been, in bytes.
std::uint64_t PeakMemory() {
  // The multiplication by 1024 takes ru_maxrss as kilobytes.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// A table whose file goes on for gigabytes after its last row: the header says where the
// rows end, and nothing after them is read. The file is sparse, so it costs no disk.
TEST(DbfTable, ReadsTheRowsTheHeaderDeclaresAndNotThePaddingAfterThem) {
  constexpr std::size_t kRows = 718;
  // 3 GiB, far more than the rows written before the file is extended.
  constexpr std::uint64_t kFileSize = std::uint64_t{3} << 30;
  TempDir dir;
  CreateExchangeTable(dir.path(), "PERIODOS.DBF");
  const fs::path file = dir / "PERIODOS.DBF";
  {
    DbfTable table = DbfTable::Open(file);
    for (std::size_t row = 0; row < kRows; ++row) {
      table.Append();
      table.SetText("CURSOANNO", std::to_string(row));
    }
    table.Close();
  }
  // Extending the file adds zero bytes after the end marker without writing them to disk.
  fs::resize_file(file, kFileSize);

  // The peak never falls, so the difference measures only what Open itself added. Reading the 3
  // GiB of padding would raise it far above 64 MiB.
  const std::uint64_t before = PeakMemory();
  DbfTable table = DbfTable::Open(file);
  const std::uint64_t grown = PeakMemory() - before;
  EXPECT_LT(grown, std::uint64_t{64} << 20) << "the padding was read";
  ASSERT_EQ(table.RowCount(), kRows);
  EXPECT_EQ(table.TextAt(kRows - 1, 0), std::to_string(kRows - 1));
  // A row appended goes after the declared ones, as to any table.
  table.Append();
  table.SetText("CURSOANNO", "new");
  table.Close();
  EXPECT_EQ(DbfTable::Open(file).TextAt(kRows, 0), "new");
}
#endif

TEST(DbfTable, DamagedTablesAreRefusedNamingTheFile) {
  // The header is 32 + 2 * 32 + 1 = 97 bytes. Two 6-byte records (flag, 3, 2) and the end marker
  // make the file 110 bytes.
  const std::string good =
      BuildTable(0x03, {{"A", 'C', 3, 0}, {"B", 'N', 2, 0}}, {" abc 1", " def 2"}, 0);
  // Copies `good` and overwrites bytes starting at `at`. Each case damages one header value.
  auto with = [&](std::size_t at, std::string bytes) {
    std::string damaged = good;
    damaged.replace(at, bytes.size(), bytes);
    return damaged;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"empty", "", "menos de 32 bytes"},
      {"short header", good.substr(0, 20), "menos de 32 bytes"},
      {"unknown version", with(0, "\x05"), "no es una tabla dBase"},
      {"header beyond the file", with(8, LeBytes(5000, 2)), "el archivo tiene"},
      {"header shorter than one field", with(8, LeBytes(40, 2)), "menos que un solo campo"},
      {"no record length", with(10, LeBytes(0, 2)), "longitud de fila es cero"},
      {"fields wider than a record", with(10, LeBytes(4, 2)), "más que la longitud de fila"},
      {"no fields", with(32, "\x0D"), "no tiene ningún campo"},
      {"binary integer not 4 bytes", with(32 + 11, "I"), "no ocupa 4 bytes"},
      {"truncated", good.substr(0, good.size() - 5),
       "(truncado: se esperaban 2 filas y contiene 1)"},
      {"more rows than the file", with(4, LeBytes(1000000, 4)),
       "(truncado: se esperaban 1000000 filas y contiene 2)"},
  };
  TempDir dir;
  const fs::path file = dir / "PROFT.DBF";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, c.bytes);
    const std::string message = ErrorOf([&] { DbfTable::Open(file); });
    EXPECT_NE(message.find("«" + PathText(file) + "»"), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
  // The loop ended on the last case, so the file still declares 1000000 rows; the whole message is
  // checked once.
  EXPECT_EQ(ErrorOf([&] { DbfTable::Open(file); }),
            "El archivo de tabla «" + PathText(file) +
                "» está dañado: el archivo termina antes de tiempo (truncado: se esperaban "
                "1000000 filas y contiene 2). Vuelva a generarlo con el programa que lo "
                "escribió.");
  // A file that does not exist is also refused with its name.
  EXPECT_NE(ErrorOf([&] { DbfTable::Open(dir / "NONE.DBF"); }).find("NONE.DBF"), std::string::npos);
}

// A header may declare more rows than any table holds in a file that holds them all (a
// sparse file costs no disk): such a table is refused by name before any room is made for
// its rows, never with the memory exhausted.
TEST(DbfTable, AHeaderDeclaringFarMoreRowsThanATableHasIsRefusedByName) {
  const struct {
    const char* what;
    int width;
    std::uint32_t rows;
  } cases[] = {
      {"8 GiB of two-byte rows", 1, 0xFFFFFFFFu},
      {"more rows than any table", 1, (1u << 26) + 1},
      {"more than a gigabyte of rows", 254, (1u << 30) / 255 + 1},
  };
  TempDir dir;
  const fs::path file = dir / "SOLUC.DBF";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = BuildTable(0x03, {{"A", 'C', c.width, 0}}, {}, 0);
    // The end marker comes after the rows. Removing it lets resize_file put the declared rows
    // right after the header.
    bytes.pop_back();  // the end-of-file marker: the rows come first
    bytes.replace(4, 4, LeBytes(c.rows, 4));
    WriteFile(file, bytes);
    // Computed in 64 bits, since 0xFFFFFFFF rows of 2 bytes overflow 32 bits.
    const std::uint64_t rowBytes = std::uint64_t{c.rows} * static_cast<std::uint64_t>(c.width + 1);
    fs::resize_file(file, bytes.size() + rowBytes);
    // The whole message is compared, so the refusal must come from the row count, not from a
    // truncation or memory error.
    EXPECT_EQ(ErrorOf([&] { DbfTable::Open(file); }),
              "La tabla «" + PathText(file) + "» dice tener " + std::to_string(c.rows) +
                  " filas de " + std::to_string(c.width + 1) +
                  " bytes, muchas más de las que tiene una tabla de horarios, y Travalen no la "
                  "lee. Compruebe que es la tabla correcta o vuelva a generarla con el programa "
                  "que la escribió.");
  }
}

// Whatever a damaged file holds, opening and reading it ends in a table or a
// TravalenError, never in a read outside the file (run under the sanitizers).
TEST(DbfTable, NoCutOrOverwrittenHeaderByteReadsOutsideTheFile) {
  // FoxPro records of 1 + 3 + 4 + 4 + 1 = 13 bytes, with a 263-byte area after the terminator, and
  // one live and one deleted row.
  const std::string foxPro =
      BuildTable(0x30, {{"A", 'C', 3, 0}, {"N", 'N', 4, 1}, {"I", 'I', 4, 0}, {"L", 'L', 1, 0}},
                 {" abc 1.5" + LeBytes(3, 4) + "T", "*xyz  12" + LeBytes(4, 4) + "F"}, 263);
  const std::string level7 =
      BuildLevel7Table(0x04,
                       {{"LONG_FIELD_NAME", 'C', 3, 0},
                        {"N", 'N', 4, 1},
                        {"ID", '+', 4, 0},
                        {"L", 'L', 1, 0},
                        {"DESDE", 'D', 8, 0}},
                       {" abc 1.5" + std::string("\x80\0\0\x01", 4) + "T20240917",
                        "*xyz  12" + std::string("\x80\0\0\x02", 4) + "F        "});
  TempDir dir;
  const fs::path file = dir / "F.DBF";
  // Calls every reader on every cell. A per-cell error is swallowed so the remaining cells are
  // still tried on the same damaged file.
  auto readAll = [&](const std::string& bytes) {
    // A new file each time: emptying one that holds data makes the file system flush it
    // on close, which costs this loop most of its time.
    fs::remove(file);
    WriteFile(file, bytes);
    try {
      const DbfTable table = DbfTable::Open(file);
      for (std::size_t row = 0; row < table.RowCount(); ++row) {
        for (int field = 0; field < static_cast<int>(table.Fields().size()); ++field) {
          try {
            table.RawAt(row, field);
            table.TextAt(row, field);
            table.LogicalAt(row, field);
            table.IntegerAt(row, field);
            table.FloatAt(row, field);
          } catch (const TravalenError&) {
          }
        }
      }
    } catch (const TravalenError&) {
    }
  };
  // Each byte of the fixed part, the descriptors and the terminator.
  const std::pair<std::string, std::size_t> goods[] = {{foxPro, 32 + 4 * 32 + 1},
                                                       {level7, 68 + 5 * 48 + 1}};
  // `descriptorsEnd` is where the records start: 32 + 4 * 32 + 1 = 161 for FoxPro, and a 68-byte
  // fixed part plus 48 bytes per descriptor for level 7.
  for (const auto& [good, descriptorsEnd] : goods) {
    // Every prefix of the file, from empty to one byte short.
    for (std::size_t size = 0; size < good.size(); ++size) readAll(good.substr(0, size));
    for (std::size_t at = 0; at < descriptorsEnd; ++at) {
      // Each of these five values goes into each header byte in turn. The list includes the
      // terminator value 0x0D.
      for (char value : {'\0', '\x01', '\x0D', '\x7F', '\xFF'}) {
        std::string damaged = good;
        damaged[at] = value;
        readAll(damaged);
      }
    }
  }
}

// SOLUC's DIA and HORA may come as text from other writers; they must still be numbers.
TEST(DbfTable, IntegersAreReadFromTextOrNumbersAndAnythingElseIsNamed) {
  TempDir dir;
  // A 20-wide text field holds each stored string whole; the longest case is 20 digits.
  CreateTable(dir.path(), "SOLUC.DBF", {{"DIA", FieldKind::Text, 20}});
  // The rejections mark the bounds: "12.0000" is an integer but "12.5" is not, and "2147483648" is
  // one past INT_MAX.
  const struct {
    const char* stored;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"12", 12},
      {"  12  ", 12},
      {"-3", -3},
      {"+4", 4},
      {"12.0000", 12},
      {"", 0},
      {"007", 7},
      {"-2147483648", INT_MIN},
      {"x", std::nullopt},
      {"12.5", std::nullopt},
      {"1 2", std::nullopt},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {".0", std::nullopt},
      {"-", std::nullopt},
      {"1e3", std::nullopt},
  };
  {
    DbfTable table = DbfTable::Open(dir / "SOLUC.DBF");
    // Each Append posts the previous row and Close posts the last. Row i therefore holds case i.
    for (const auto& c : cases) {
      table.Append();
      table.SetText("DIA", c.stored);
    }
    table.Close();
  }
  const DbfTable table = DbfTable::Open(dir / "SOLUC.DBF");
  ASSERT_EQ(table.RowCount(), std::size(cases));
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    SCOPED_TRACE(cases[row].stored);
    if (cases[row].expected) {
      EXPECT_EQ(table.IntegerAt(row, 0), *cases[row].expected);
    } else {
      const std::string message = ErrorOf([&] { table.IntegerAt(row, 0); });
      // The message names the table without extension, counts rows from 1 and quotes the stored
      // text.
      EXPECT_EQ(message, "En la tabla SOLUC, fila " + std::to_string(row + 1) +
                             ", el campo DIA no es un número entero: «" +
                             std::string(cases[row].stored) + "»");
    }
  }
}

TEST(DbfTable, AFieldTheTableLacksIsNamed) {
  TempDir dir;
  CreateExchangeTable(dir.path(), "PROFT.DBF");
  DbfTable table = DbfTable::Open(dir / "PROFT.DBF");
  // HasField ignores case. X_EMPLEADOS differs from the real field by one letter, so it is absent.
  EXPECT_TRUE(table.HasField("x_empleado"));
  EXPECT_FALSE(table.HasField("X_EMPLEADOS"));
  // A pending row is needed so SetText reaches the field lookup and fails there.
  table.Append();
  for (const std::string& message : {ErrorOf([&] { table.FieldIndex("X_EMPLEADOS"); }),
                                     ErrorOf([&] { table.SetText("X_EMPLEADOS", "A"); })}) {
    EXPECT_EQ(message,
              "La tabla «" + PathText(dir / "PROFT.DBF") + "» no tiene el campo «X_EMPLEADOS».");
  }
}

TEST(DbfTable, PendingRowsArePostedByAppendEditAndClose) {
  TempDir dir;
  CreateExchangeTable(dir.path(), "PERIODOS.DBF");
  {
    DbfTable table = DbfTable::OpenIn(dir.path(), "PERIODOS");
    // Without Append or EditRow there is no pending row, so any Set fails.
    EXPECT_NE(ErrorOf([&] { table.SetText("CURSOANNO", "2024"); }), "");  // nothing pending
    table.Append();
    table.SetText("CURSOANNO", "2024");
    // RowCount counts only posted rows.
    EXPECT_EQ(table.RowCount(), 0u);
    table.Append();  // posts the first row
    table.SetText("CURSOANNO", "2025");
    table.SetText("F_INICIO", "15/09/2025");
    EXPECT_EQ(table.RowCount(), 1u);
    table.Close();  // posts the second
    // RowCount still works after Close and includes the row Close posted.
    EXPECT_EQ(table.RowCount(), 2u);
  }
  {
    DbfTable table = DbfTable::OpenIn(dir.path(), "PERIODOS");
    ASSERT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(table.TextAt(0, 0), "2024");
    EXPECT_EQ(table.TextAt(1, 1), "15/09/2025");
    // EditRow changes the row it names, keeping its other fields; Cancel forgets the
    // change; editing another row posts the pending one.
    table.EditRow(1);
    // Row 1 is now pending. EditRow(0) on the next line posts it before starting on row 0, so the
    // read below sees the new value.
    table.SetText("F_FIN", "01/07/2026");
    table.EditRow(0);
    EXPECT_EQ(table.TextAt(1, 2), "01/07/2026");
    table.SetText("F_FIN", "30/06/2025");
    table.Post();
    table.EditRow(1);
    table.SetText("F_FIN", "never");
    // Cancel drops the pending edit of row 1, so "never" is not stored.
    table.Cancel();
    table.Append();  // untouched, so dropped rather than posted as an empty row
    table.Close();
    // After Close only two rows exist. The message counts from 1, so index 2 is "fila 3".
    EXPECT_NE(ErrorOf([&] { table.EditRow(2); }).find("no existe la fila 3"), std::string::npos);
  }
  const DbfTable table = DbfTable::OpenIn(dir.path(), "PERIODOS");
  ASSERT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.TextAt(0, 0), "2024");
  EXPECT_EQ(table.TextAt(0, 2), "30/06/2025");
  EXPECT_EQ(table.TextAt(1, 0), "2025");
  EXPECT_EQ(table.TextAt(1, 1), "15/09/2025");
  EXPECT_EQ(table.TextAt(1, 2), "01/07/2026");
}

TEST(DbfTable, TheDestructorPostsAFinishedRowButNotOneAnErrorInterrupted) {
  TempDir dir;
  CreateExchangeTable(dir.path(), "PERIODOS.DBF");
  {
    DbfTable table = DbfTable::OpenIn(dir.path(), "PERIODOS");
    table.Append();
    // The scope ends with this row pending, and the destructor posts it.
    table.SetText("CURSOANNO", "2024");
  }
  try {
    DbfTable table = DbfTable::OpenIn(dir.path(), "PERIODOS");
    table.Append();
    table.SetText("CURSOANNO", "half");
    // The destructor runs while this exception unwinds, and it does not post the "half" row.
    throw TravalenError("the step failed here");
  } catch (const TravalenError&) {
  }
  const DbfTable table = DbfTable::OpenIn(dir.path(), "PERIODOS");
  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.TextAt(0, 0), "2024");
}

// A storage that writes the real file but only `budget` bytes in all, like a disk that
// fills up.
class FullDisk : public TableStorage {
 public:
  // Opening in in|out mode keeps the file's contents, and it opens only a file that already
  // exists.
  FullDisk(const fs::path& file, std::size_t budget)
      : out_(file, std::ios::in | std::ios::out | std::ios::binary), budget_(budget) {}
  // Writes what fits, uses it up from the budget, then throws if anything was cut. With a budget
  // of 5 and 40 bytes asked, 5 bytes reach the file before the error.
  void WriteAt(std::uint64_t offset, const char* data, std::size_t size) override {
    const std::size_t fits = std::min(size, budget_);
    out_.seekp(static_cast<std::streamoff>(offset));
    out_.write(data, static_cast<std::streamsize>(fits));
    out_.flush();
    budget_ -= fits;
    if (fits < size) throw TravalenError("No queda espacio en el disco");
  }
  void Flush() override { out_.flush(); }

 private:
  std::fstream out_;
  std::size_t budget_;
};

TEST(DbfTable, AFullDiskStopsAtAPostAndLeavesAValidTable) {
  const std::size_t recordLength = 1 + 4 + 10 + 10;
  // Each post writes 25 + 1 + 7 = 33 bytes: the record, the end marker, then 3 date bytes and 4
  // count bytes. The budgets below let two posts finish and stop the third at different points.
  const std::size_t perPost = recordLength + 1 + 7;  // record, end marker, date and count
  const struct {
    const char* what;
    std::size_t budget;
  } cases[] = {
      {"in the record", 2 * perPost + 5},
      {"in the end marker", 2 * perPost + recordLength},
      {"before the header", 2 * perPost + recordLength + 1},
      {"in the header", 2 * perPost + recordLength + 1 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    CreateExchangeTable(dir.path(), "PERIODOS.DBF");
    const fs::path file = dir / "PERIODOS.DBF";
    // The table opens every storage through this factory, so all its writes share the budget.
    const StorageFactory full = [&](const fs::path& path) {
      return std::make_unique<FullDisk>(path, c.budget);
    };
    DbfTable table = DbfTable::Open(file, full);
    std::string message;
    // Stops at the first error. The two posts before it must succeed.
    for (int row = 0; row < 3 && message.empty(); ++row) {
      table.Append();
      table.SetText("CURSOANNO", std::to_string(2020 + row));
      message = ErrorOf([&] { table.Post(); });
      if (row < 2) {
        EXPECT_EQ(message, "");
      }
    }
    EXPECT_NE(message.find("«" + PathText(file) + "»"), std::string::npos) << message;
    EXPECT_NE(message.find("No queda espacio en el disco"), std::string::npos) << message;
    // A failed Post keeps the row pending.
    EXPECT_TRUE(table.Pending());  // the row is still there to retry or cancel
    // Drops the row so it is not posted again before the file is reopened.
    table.Cancel();

    // Opened with the default storage. Partial bytes past the declared two rows are not counted.
    const DbfTable reopened = DbfTable::Open(file);
    ASSERT_EQ(reopened.RowCount(), 2u);
    EXPECT_EQ(reopened.TextAt(0, 0), "2020");
    EXPECT_EQ(reopened.TextAt(1, 0), "2021");
  }
}

TEST(DbfTable, AFullDiskWhileCreatingNamesTheFile) {
  TempDir dir;
  const StorageFactory full = [](const fs::path& path) {
    // FullDisk opens in in|out mode, which needs an existing file, so an empty one is made first.
    WriteFile(path, "");
    // 10 bytes is less than the 32-byte fixed header, so creating fails partway.
    return std::make_unique<FullDisk>(path, 10);
  };
  const std::string message = ErrorOf([&] { CreateExchangeTable(dir.path(), "AULAT.DBF", full); });
  EXPECT_NE(message.find("«" + PathText(dir / "AULAT.DBF") + "»"), std::string::npos) << message;
}

TEST(DbfTable, AppendsToATableOfAnotherProgramKeepingItValid) {
  TempDir dir;
  // A deleted last row and bytes after the end marker, as some writers leave.
  std::string bytes = BuildTable(0x30, {{"A", 'C', 3, 0}, {"I", 'I', 4, 0}},
                                 {" abc" + LeBytes(1, 4), "*del" + LeBytes(2, 4)}, 263);
  // Bytes after the end marker, which appending must not leave between rows.
  bytes += "garbage";
  WriteFile(dir / "T.DBF", bytes);
  {
    DbfTable table = DbfTable::Open(dir / "T.DBF");
    // The first new row comes after the two declared records. The deleted record still counts in
    // the file but not in RowCount.
    table.Append();
    table.SetText("A", "new");
    table.Post();
    table.Append();
    table.SetInteger("I", -9);
    table.Post();
  }
  const DbfTable table = DbfTable::Open(dir / "T.DBF");
  ASSERT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.TextAt(1, 0), "new");
  // The new row's binary integer was never set and reads 0: new binary fields start as zero bytes,
  // not blanks.
  EXPECT_EQ(table.IntegerAt(1, 1), 0);  // a new binary integer starts at 0, not blanks
  EXPECT_EQ(table.IntegerAt(2, 1), -9);
  // A was never set in the second new row, so its text is empty.
  EXPECT_EQ(table.TextAt(2, 0), "");
}

}  // namespace
}  // namespace travalen
