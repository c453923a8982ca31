// What the importar tests share: a scripted person, exchange tables written from a few
// rows, a run of the job and its result document read back.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RecordingPort.h"
#include "SenecaBuilder.h"
#include "TestSupport.h"
#include "exchange/DbfTable.h"
#include "exchange/Schemas.h"
#include "exchange/Text8.h"
#include "importar/Importar.h"
#include "job/JobPort.h"
#include "job/Session.h"
#include "seneca/ImportDocument.h"

namespace travalen::test {

namespace fs = std::filesystem;

// Plays the person: answers the file dialog as scripted and records everything shown;
// importar never opens the level/course dialog, which the port counts a failure.
using FakePort = RecordingPort;

// Some rows of one table: its name, the fields given, one list of UTF-8 values per row.
// Fields not given stay blank, as dBase keeps an unset field.
struct TableRows {
  std::string table;
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
};

inline void AppendRows(const fs::path& dir, const TableRows& rows) {
  DbfTable table = DbfTable::OpenIn(dir, rows.table);
  for (const auto& row : rows.rows) {
    table.Append();
    for (std::size_t i = 0; i < rows.fields.size(); ++i)
      table.SetText(rows.fields[i], Utf8ToCp1252(row.at(i)));
    table.Post();
  }
  table.Close();
}

// SOLUC as the timetable program leaves it; DIA and HORA numeric unless a test needs
// them as text.
inline void CreateSoluc(const fs::path& dir, FieldKind dayAndPeriod = FieldKind::Integer) {
  const int width = dayAndPeriod == FieldKind::Text ? 4 : 2;
  CreateTable(dir, "SOLUC.DBF",
              {{"PROF", FieldKind::Text, 10},
               {"DIA", dayAndPeriod, width},
               {"HORA", dayAndPeriod, width},
               {"ASIG", FieldKind::Text, 10},
               {"CODGRUPO", FieldKind::Text, 10},
               {"TAREA", FieldKind::Text, 10},
               {"AULA", FieldKind::Text, 10}});
}

// Every table an import run reads, all empty: the nine exchange tables and SOLUC.
inline void CreateEmptyTables(const fs::path& dir, FieldKind dayAndPeriod = FieldKind::Integer) {
  fs::create_directories(dir);
  for (const auto& schema : ExchangeSchemas()) CreateExchangeTable(dir, schema.fileName);
  CreateSoluc(dir, dayAndPeriod);
}

// A Séneca export as small as the job needs: the year block and one more.
inline std::string SmallSenecaXml(const std::string& year = "2023") {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<SERVICIO modulo=\"HORARIOS\" tipo=\"E\" autor=\"SENECA\" fecha=\"16/01/2024 "
         "20:59:15\">\n"
         "  <BLOQUE_DATOS>\n"
         "    <grupo_datos seq=\"ANNO_ACADEMICO\">\n"
         "      <dato nombre_dato=\"C_ANNO\">" +
         year +
         "</dato>\n"
         "      <dato nombre_dato=\"F_INIHORREG\">01/09/2023</dato>\n"
         "    </grupo_datos>\n"
         "    <grupo_datos seq=\"EMPLEADOS\" registros=\"0\"/>\n"
         "  </BLOQUE_DATOS>\n"
         "</SERVICIO>\n";
}

// The values of `fields` in every row of a table, UTF-8; nothing when the table cannot be
// read (a test may have damaged it on purpose).
inline std::vector<std::vector<std::string>> TableValues(const fs::path& dir, const char* name,
                                                         std::vector<const char*> fields) {
  std::vector<std::vector<std::string>> rows;
  try {
    DbfTable table = DbfTable::OpenIn(dir, name);
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      std::vector<std::string> values;
      for (const char* field : fields) {
        // A text XML cannot hold has no place in an export; a test planted it in a table.
        std::string text = table.TextAt(row, table.FieldIndex(field));
        for (char& c : text)
          if (static_cast<unsigned char>(c) < 0x20) c = '?';
        values.push_back(Cp1252ToUtf8(text));
      }
      rows.push_back(std::move(values));
    }
  } catch (...) {
    return {};
  }
  return rows;
}

// The export the tables in `dir` would have come from: every key they name, so that the
// check against the export finds only what a test plants on purpose.
inline std::string ExportOfTables(const fs::path& dir) {
  std::vector<SenecaBlock> blocks = {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
                                     {"MATERIAS", {}},
                                     {"ACTIVIDADES", {{"S", "1", "Docencia"}}},
                                     {"DEPENDENCIAS", {}},
                                     {"TRAMOS_HORARIOS", {}},
                                     {"UNIDADES", {}},
                                     {"EMPLEADOS", {}}};
  auto block = [&](const char* seq) -> std::vector<std::vector<std::string>>& {
    for (SenecaBlock& b : blocks)
      if (b.seq == seq) return b.records;
    throw std::logic_error(seq);
  };
  for (const auto& v : TableValues(dir, "ASIGT", {"CLAVECURSO", "CLAVE", "CASIG"}))
    if (!v[1].empty()) block("MATERIAS").push_back(v);
  for (const auto& v : TableValues(dir, "ASIGNOMT2", {"OFERTAMATRI", "MATERIA", "NOMBRE"}))
    if (!v[1].empty()) block("MATERIAS").push_back(v);
  for (const auto& v : TableValues(dir, "ASIGNOMT", {"CODTAREA"}))
    if (!v[0].empty()) block("ACTIVIDADES").push_back({"N", v[0], "Actividad " + v[0]});
  for (const auto& v : TableValues(dir, "SOLUC", {"TAREA", "AULA"})) {
    if (!v[0].empty()) block("ACTIVIDADES").push_back({"N", v[0], "Actividad " + v[0]});
    if (!v[1].empty()) block("DEPENDENCIAS").push_back({v[1], "Aula " + v[1]});
  }
  for (const auto& v :
       TableValues(dir, "DIASHORAST", {"CODDIHO", "HORA", "HORADESDE", "HORAHASTA"}))
    block("TRAMOS_HORARIOS").push_back(v);
  for (const auto& v : TableValues(dir, "GRUPOST", {"CLAVE", "ABREV", "CLAVECURSO"}))
    block("UNIDADES").push_back(v);
  for (const auto& v : TableValues(dir, "PROFT", {"X_EMPLEADO", "F_TOMAPOS"}))
    if (!v[0].empty()) block("EMPLEADOS").push_back({v[0], v[1], "", "", "", ""});
  return SenecaXml(blocks);
}

// A folder with the exchange tables in VTEMP/ and the chosen file beside it. Unless the
// test writes a document of its own, the run reads the export its tables come from.
struct ImportRun {
  TempDir temp;
  fs::path exchange = temp / "VTEMP";
  fs::path xml = temp / "Horarios.xml";
  fs::path result = temp / "ResultadoVelmoraHorarios.xml";
  Session session;
  FakePort port;
  bool tablesAsWritten = false;  // no teacher given where there is none

  ImportRun() {
    session.exchangeDir = exchange;
    port.file = xml;
    CreateEmptyTables(exchange);
    AppendRows(
        exchange,
        {"PERIODOS", {"CURSOANNO", "F_INICIO", "F_FIN"}, {{"2023", "15/09/2023", "21/06/2024"}}});
    WriteFile(xml, SmallSenecaXml());
  }

  // Writes the export of the tables as they stand now (Run does, unless the test wrote
  // a document of its own); for a test that must not write anything during the run.
  void WriteExportOfTables() { WriteFile(xml, ExportOfTables(exchange)); }

  // A run refuses tables without a teacher or a timetable: a test that brings neither gets
  // one teacher, "ZZZ" without employee key, with one entry not placed on a day, which adds
  // the teacher's empty block. Tables a test has taken away or damaged are left so.
  void GiveATeacherWhereThereIsNone() {
    if (tablesAsWritten) return;
    try {
      const bool noTeacher = DbfTable::OpenIn(exchange, "PROFT").RowCount() == 0;
      const bool noEntry = DbfTable::OpenIn(exchange, "SOLUC").RowCount() == 0;
      if (noTeacher) AppendRows(exchange, {"PROFT", {"ABREV"}, {{"ZZZ"}}});
      if (noEntry) AppendRows(exchange, {"SOLUC", {"PROF", "DIA", "HORA"}, {{"ZZZ", "0", "0"}}});
    } catch (const std::exception&) {
    }
  }

  void Run() {
    GiveATeacherWhereThereIsNone();
    if (fs::exists(xml) && ReadFile(xml) == SmallSenecaXml()) WriteExportOfTables();
    BImportarClick(session, port);
  }
};

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

inline std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

inline std::vector<const xmlNode*> Elements(const xmlNode* parent) {
  std::vector<const xmlNode*> children;
  for (const xmlNode* child = parent->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  return children;
}

inline std::string Text(const xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// One "dato": its nombre_dato and its text (UTF-8).
using Dato = std::pair<std::string, std::string>;

struct ActivityBlock {
  std::string seq;
  std::vector<Dato> datos;
  std::string operator[](const std::string& name) const {
    for (const auto& [n, text] : datos)
      if (n == name) return text;
    ADD_FAILURE() << "no dato " << name;
    return {};
  }
};

struct TeacherBlock {
  std::string seq, registros;
  std::vector<Dato> datos;  // the teacher's own, before the activities
  std::vector<ActivityBlock> activities;
  std::vector<std::string> childNames;  // element children in order, "dato:NAME" or "grupo_datos"
};

// The import document as the tests look at it.
struct ImportResult {
  std::string bytes;
  std::string rootName, modulo, tipo, autor, fecha;
  std::size_t rootAttributes = 0;
  std::string year;
  std::string timetableRegistros;
  std::vector<TeacherBlock> teachers;
};

inline std::vector<Dato> Datos(const xmlNode* block) {
  std::vector<Dato> datos;
  for (const xmlNode* child : Elements(block))
    if (std::strcmp(reinterpret_cast<const char*>(child->name), "dato") == 0)
      datos.emplace_back(Attribute(child, "nombre_dato"), Text(child));
  return datos;
}

inline ImportResult ReadImportResult(const fs::path& file) {
  ImportResult result;
  result.bytes = ReadFile(file);
  std::unique_ptr<xmlDoc, XmlDocFree> doc(
      xmlReadMemory(result.bytes.data(), static_cast<int>(result.bytes.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOBLANKS));
  if (!doc) {
    ADD_FAILURE() << "the result is not well-formed XML";
    return result;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  result.rootName = reinterpret_cast<const char*>(root->name);
  for (const xmlAttr* a = root->properties; a; a = a->next) ++result.rootAttributes;
  result.modulo = Attribute(root, "modulo");
  result.tipo = Attribute(root, "tipo");
  result.autor = Attribute(root, "autor");
  result.fecha = Attribute(root, "fecha");
  const auto containers = Elements(root);
  if (containers.size() != 1) {
    ADD_FAILURE() << "SERVICIO holds " << containers.size() << " elements";
    return result;
  }
  const auto blocks = Elements(containers[0]);
  if (blocks.size() != 2) {
    ADD_FAILURE() << "BLOQUE_DATOS holds " << blocks.size() << " elements";
    return result;
  }
  const auto yearDatos = Datos(blocks[0]);
  EXPECT_EQ(Attribute(blocks[0], "seq"), "ANNO_ACADEMICO");
  EXPECT_EQ(yearDatos.size(), 1u);
  if (!yearDatos.empty()) {
    EXPECT_EQ(yearDatos[0].first, "C_ANNO");
    result.year = yearDatos[0].second;
  }
  EXPECT_EQ(Attribute(blocks[1], "seq"), "HORARIOS_REGULARES");
  result.timetableRegistros = Attribute(blocks[1], "registros");
  for (const xmlNode* teacherNode : Elements(blocks[1])) {
    TeacherBlock teacher;
    teacher.seq = Attribute(teacherNode, "seq");
    teacher.registros = Attribute(teacherNode, "registros");
    teacher.datos = Datos(teacherNode);
    for (const xmlNode* child : Elements(teacherNode)) {
      const std::string name = reinterpret_cast<const char*>(child->name);
      teacher.childNames.push_back(name == "dato" ? "dato:" + Attribute(child, "nombre_dato")
                                                  : name);
      if (name != "grupo_datos") continue;
      teacher.activities.push_back({Attribute(child, "seq"), Datos(child)});
    }
    result.teachers.push_back(std::move(teacher));
  }
  return result;
}

}  // namespace travalen::test
