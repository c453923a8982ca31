// What the exportar tests share: a document in memory, a scripted port, table reading.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "RecordingPort.h"
#include "SenecaBuilder.h"
#include "exchange/DbfTable.h"
#include "exchange/Schemas.h"
#include "exchange/Text8.h"
#include "exportar/CoursesTable.h"
#include "exportar/ExportRun.h"
#include "job/JobPort.h"
#include "seneca/SenecaDocument.h"

namespace travalen::test {

// Every file and folder under `dir`, by relative path, with its bytes: what a run that
// fails must leave as it found it.
inline std::map<std::string, std::string> FolderBytes(const std::filesystem::path& dir) {
  std::map<std::string, std::string> bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    bytes[name] = entry.is_directory() ? "<carpeta>" : ReadFile(entry.path());
  }
  return bytes;
}

// A school of one course, one subject, one room, one unit and one time slot, with the
// staff records given.
inline std::vector<SenecaBlock> OneCourseSchool(std::vector<std::vector<std::string>> staff) {
  return {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
          {"CURSOS_DEL_CENTRO", {{"212306", "1º de E.S.O."}}},
          {"MATERIAS", {{"212306", "10", "Matemáticas"}}},
          {"ACTIVIDADES", {{"S", "1", "Guardia"}}},
          {"DEPENDENCIAS", {{"1001", "Aula 1"}}},
          {"JORNADAS_ESCOLARES", {{"1", "Jornada", "08/09/2023", "21/06/2024"}}},
          {"TRAMOS_HORARIOS", {{"100", "1ª", "480", "540"}}},
          {"UNIDADES", {{"10455973", "1ºESO-A", "212306"}}},
          {"EMPLEADOS", std::move(staff)}};
}

// A parsed document and a run over a fresh exchange folder.
struct StepFixture {
  explicit StepFixture(const std::vector<SenecaBlock>& blocks, std::filesystem::path lookup = {})
      : document(SenecaDocument::Parse(SenecaXml(blocks), "prueba.xml")),
        run{*document, dir.path(), std::move(lookup)} {}

  std::filesystem::path Table(const std::string& name) const { return dir / name; }

  TempDir dir;
  std::unique_ptr<SenecaDocument> document;
  ExportRun run;
};

// Every row of a table, field name → text in UTF-8.
using Row = std::map<std::string, std::string>;
inline std::vector<Row> ReadRows(const std::filesystem::path& file) {
  DbfTable table = DbfTable::Open(file);
  std::vector<Row> rows;
  for (std::size_t r = 0; r < table.RowCount(); ++r) {
    Row row;
    for (std::size_t f = 0; f < table.Fields().size(); ++f)
      row[table.Fields()[f].name] = Cp1252ToUtf8(table.TextAt(r, static_cast<int>(f)));
    rows.push_back(std::move(row));
  }
  return rows;
}

// One field of every row, in UTF-8.
inline std::vector<std::string> ReadColumn(const std::filesystem::path& file,
                                           const std::string& field) {
  std::vector<std::string> values;
  for (const Row& row : ReadRows(file)) values.push_back(row.at(field));
  return values;
}

// Appends rows to a new exchange table; values are UTF-8, by field name.
inline void WriteExchangeTable(const std::filesystem::path& dir, const std::string& fileName,
                               const std::vector<Row>& rows) {
  CreateExchangeTable(dir, fileName);
  DbfTable table = DbfTable::Open(dir / fileName);
  for (const Row& row : rows) {
    table.Append();
    for (const auto& [field, value] : row) table.SetText(field, Utf8ToCp1252(value));
    table.Post();
  }
  table.Close();
}

// A subject look-up table like the one shipped beside the program.
inline std::filesystem::path WriteSubjectLookup(const std::filesystem::path& file,
                                                const std::vector<Row>& rows = {}) {
  CreateTable(file.parent_path(), file.filename().string(),
              {{"NOMBRE", FieldKind::Text, 100},
               {"COD", FieldKind::Text, 12},
               {"CODLARGO", FieldKind::Text, 12}});
  DbfTable table = DbfTable::Open(file);
  for (const Row& row : rows) {
    table.Append();
    for (const auto& [field, value] : row) table.SetText(field, Utf8ToCp1252(value));
    table.Post();
  }
  table.Close();
  return file;
}

// Gives every course of CURSOST.DBF a level and a course number, as the dialog would.
inline void FillCourseLevels(
    const std::filesystem::path& coursesTable,
    const std::map<std::string, std::pair<std::string, std::string>>& levelsByCode) {
  DbfTable table = DbfTable::Open(coursesTable);
  const int clave = table.FieldIndex("CLAVE");
  for (const auto& [code, levels] : levelsByCode) {
    std::size_t row = 0;
    while (row < table.RowCount() && table.TextAt(row, clave) != Utf8ToCp1252(code)) ++row;
    ASSERT_LT(row, table.RowCount()) << code;
    table.EditRow(row);
    table.SetText("NIVEL", Utf8ToCp1252(levels.first));
    table.SetText("CURSO", Utf8ToCp1252(levels.second));
    table.Post();
  }
  table.Close();
}

// A dialog pass that gives every course level ESO and course 1, whatever it held.
inline CourseDialogResult GiveEveryCourseEso1(const std::filesystem::path& coursesTable) {
  DbfTable table = DbfTable::Open(coursesTable);
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    table.EditRow(row);
    table.SetText("NIVEL", "ESO");
    table.SetText("CURSO", "1");
    table.Post();
  }
  table.Close();
  return CourseDialogResult{};
}

// The recording port, with a level/course dialog that edits the file itself, as a person
// in another program could; the editor reads back what it left. Every pass closes with
// OK and changes nothing, unless the test says otherwise.
class FakePort : public RecordingPort {
 public:
  using Dialog = std::function<CourseDialogResult(const std::filesystem::path&, int pass)>;
  Dialog dialog = [](const std::filesystem::path&, int) { return CourseDialogResult{}; };

  FakePort() {
    editLevels = [this](CoursesTable& courses, int pass) {
      courses.Save();
      const CourseDialogResult result = dialog(courses.Path(), pass);
      courses.Reload();
      return result;
    };
  }
  // A copy would edit through the original's dialog.
  FakePort(const FakePort&) = delete;
  FakePort& operator=(const FakePort&) = delete;
};

}  // namespace travalen::test
