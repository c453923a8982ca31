// The nine exchange tables as an independent reader (python3-dbfread) sees them.
#include "exchange/Schemas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "TestSupport.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The system's python, where python3-dbfread is installed (not a python found on PATH).
constexpr const char* kPython = "/usr/bin/python3";

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// What tests/exchange/dbfread_check.py prints for `table`.
std::string ReadWithDbfread(const fs::path& table) {
  const fs::path script = test::SourceDir() / "tests" / "exchange" / "dbfread_check.py";
  const std::string command =
      std::string(kPython) + " '" + PathText(script) + "' '" + PathText(table) + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "cannot run " + command;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    out.append(buffer, n);
  }
  return out;
}

// JSON as Python's json.dumps writes it (", " and ": " separators, UTF-8 text).
std::string JsonText(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// One field of an exchange table as a dBase reader sees it in the file's header.
struct Column {
  const char* name;
  char type;  // 'C' text, 'N' number, 'L' logical
  int width;
  int decimals;
};

Column Text(const char* name, int width) { return {name, 'C', width, 0}; }
// The integer and float kinds are the table layer's own choice: eleven digits hold any
// 32-bit value with its sign; nineteen with four decimals hold any hour count.
Column Integer(const char* name) { return {name, 'N', 11, 0}; }
Column Float(const char* name) { return {name, 'N', 19, 4}; }
Column Logical(const char* name) { return {name, 'L', 1, 0}; }

struct Table {
  const char* file;
  std::vector<Column> columns;
};

// The nine tables the timetable program loads, written out here field by field as it
// expects them: names, order, kinds and widths. Not taken from the program's own list,
// so that a field changed there shows up here.
const std::vector<Table>& ExpectedTables() {
  static const std::vector<Table> tables = {
      {"PERIODOS.DBF", {Text("CURSOANNO", 4), Text("F_INICIO", 10), Text("F_FIN", 10)}},
      {"CURSOST.DBF",
       {Text("ABREV", 3), Text("TURNO", 1), Text("NIVEL", 5), Text("CURSO", 3), Text("CLAVE", 10),
        Text("ESTUD", 80)}},
      {"ASIGNOMT.DBF",
       {Text("COD", 10), Text("CODLARGO", 10), Text("NOMBRE", 80), Text("CODTAREA", 10),
        Logical("ESTAREA")}},
      {"ASIGNOMT2.DBF",
       {Text("COD", 10), Text("CODLARGO", 10), Text("NOMBRE", 80), Text("MATERIA", 20),
        Text("OFERTAMATRI", 20), Text("CODTAREA", 10), Logical("ESTAREA")}},
      {"PROFT.DBF",
       {Text("ABREV", 10), Text("NOMBRE", 80), Text("DEPART", 40), Integer("DNI"),
        Text("X_EMPLEADO", 10), Text("F_TOMAPOS", 10)}},
      {"AULAT.DBF",
       {Text("ABREV", 10), Text("NOMBRE", 80), Text("EDIFICIO", 1), Integer("MAXALUM"),
        Text("DEPCENTRO", 10)}},
      {"GRUPOST.DBF",
       {Text("ABREV", 10), Text("TURNO", 1), Text("NIVEL", 5), Text("CURSO", 3), Text("GRUPO", 2),
        Text("CLAVE", 10), Text("CLAVECURSO", 10), Text("DESCRIP", 80)}},
      {"ASIGT.DBF",
       {Text("CASIG", 10), Text("CPROF", 10), Text("CGRUP", 10), Text("CAULA", 10),
        Text("TURNO", 1), Text("NIVEL", 5), Text("CURSO", 3), Text("GRUPO", 2), Float("HORAS"),
        Text("SESIONES", 20), Text("NCONEX", 4), Text("CLAVE", 10), Text("CLAVECURSO", 10),
        Text("CTAREA", 10)}},
      {"DIASHORAST.DBF",
       {Text("DIHO", 10), Text("CODDIHO", 10), Text("DIA", 20), Text("TEXTODIA", 20),
        Text("HORA", 8), Text("TEXTOHOR", 8), Text("HORADESDE", 8), Text("HORAHASTA", 8),
        Text("MINUTOS", 8)}},
  };
  return tables;
}

// A distinctive value for a text field: accented letters and the euro sign, which only
// Windows-1252 puts at 0x80, as wide as the field allows (8-bit).
std::string TextFor(const Column& column) {
  std::string value = Utf8ToCp1252("€ñ" + std::string(column.name) + " Educación");
  value.resize(std::min<std::size_t>(value.size(), static_cast<std::size_t>(column.width)));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

TEST(Schemas, NineTablesInTheOrderTheExportWritesThem) {
  std::vector<std::string> names;
  for (const TableSchema& schema : ExchangeSchemas()) names.push_back(schema.fileName);
  EXPECT_EQ(names, (std::vector<std::string>{"PERIODOS.DBF", "CURSOST.DBF", "ASIGNOMT.DBF",
                                             "ASIGNOMT2.DBF", "PROFT.DBF", "AULAT.DBF",
                                             "GRUPOST.DBF", "ASIGT.DBF", "DIASHORAST.DBF"}));
  EXPECT_EQ(ExchangeSchema("cursost.dbf").fileName, "CURSOST.DBF");
  EXPECT_THROW(ExchangeSchema("SOLUC.DBF"), TravalenError);
}

// Every exchange table as created, with one row of values and one row left blank, reads
// back through dbfread with the fields written out above and the values given, in the
// code page the table itself names.
// Linux only: python3-dbfread runs on the build machine, not under Windows; the Windows
// build writes the same bytes, which scripts/compare-builds.py checks.
#ifndef _WIN32
TEST(Schemas, EveryTableHasItsFieldsAndReadsBackThroughDbfread) {
  ASSERT_TRUE(fs::exists(kPython)) << "python3-dbfread is installed by scripts/setup";
  TempDir dir;
  for (const Table& expected : ExpectedTables()) {
    SCOPED_TRACE(expected.file);
    CreateExchangeTable(dir.path(), expected.file);
    ASSERT_TRUE(fs::exists(dir / expected.file)) << "created under the name the program knows";
    std::vector<std::string> fields, values, blanks;
    {
      DbfTable table = DbfTable::OpenIn(dir.path(), expected.file);
      table.Append();
      for (const Column& column : expected.columns) {
        std::string value, blank = "null";
        switch (column.type) {
          case 'C':
            table.SetText(column.name, TextFor(column));
            value = JsonText(Cp1252ToUtf8(TextFor(column)));
            blank = "\"\"";
            break;
          case 'N':
            if (column.decimals == 0) {
              table.SetInteger(column.name, -2147483647);
              value = "-2147483647";
            } else {
              table.SetFloat(column.name, 4.25);
              value = "4.25";
            }
            break;
          case 'L':
            table.SetLogical(column.name, true);
            value = "true";
            break;
        }
        fields.push_back("[" +
                         Join({JsonText(column.name), JsonText(std::string(1, column.type)),
                               std::to_string(column.width), std::to_string(column.decimals)}) +
                         "]");
        values.push_back(JsonText(column.name) + ": " + value);
        blanks.push_back(JsonText(column.name) + ": " + blank);
      }
      table.Post();
      table.Append();
      table.Post();
    }
    const std::string wanted = "{\"encoding\": \"cp1252\", \"fields\": [" + Join(fields) +
                               "], \"records\": [{" + Join(values) + "}, {" + Join(blanks) + "}]}";
    EXPECT_EQ(ReadWithDbfread(dir / expected.file), wanted);
  }
}
#endif

}  // namespace
}  // namespace travalen
