// The whole round trip on the bundled sample school, through the programs a user runs:
// travalen-cli exportar → timetable stand-in writes SOLUC → travalen-cli importar.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "TestSupport.h"
#include "exchange/DbfTable.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"

namespace travalen {
namespace {

using test::BinDir;
using test::ReadFile;
using test::SourceDir;
using test::TempDir;

using test::kNoOutput;
using test::Quoted;

int RunQuietly(const std::string& command) { return test::RunCommand(command + kNoOutput); }

// An import document without the moment of its run ("fecha" of the root), which is all
// that may differ between two runs on the same tables.
std::string Undated(std::string document) {
  const std::string fecha = "fecha=\"";
  const std::size_t at = document.find(fecha);
  if (at == std::string::npos) return document;
  const std::size_t start = at + fecha.size();
  document.erase(start, document.find('"', start) - start);
  return document;
}

// A parsed document with XPath string and node-list queries.
class Xml {
 public:
  explicit Xml(const std::filesystem::path& file)
      : doc_(xmlReadFile(PathUtf8(file).c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS)) {
    if (doc_ == nullptr) throw std::runtime_error("cannot parse " + file.string());
    ctx_ = xmlXPathNewContext(doc_);
  }
  ~Xml() {
    xmlXPathFreeContext(ctx_);
    xmlFreeDoc(doc_);
  }
  std::vector<xmlNode*> Nodes(const std::string& path, xmlNode* from = nullptr) const {
    ctx_->node = from != nullptr ? from : xmlDocGetRootElement(doc_);
    xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST path.c_str(), ctx_);
    std::vector<xmlNode*> nodes;
    if (result != nullptr && result->nodesetval != nullptr)
      for (int i = 0; i < result->nodesetval->nodeNr; ++i)
        nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return nodes;
  }

 private:
  xmlDoc* doc_;
  xmlXPathContext* ctx_;
};

std::string Text(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<char*>(content) : "";
  xmlFree(content);
  auto first = text.find_first_not_of(' ');
  auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<char*>(value) : "";
  xmlFree(value);
  return text;
}

// A record's values by their "nombre_dato", as the files name them.
std::map<std::string, std::string> Values(const Xml& xml, xmlNode* record) {
  std::map<std::string, std::string> values;
  for (xmlNode* dato : xml.Nodes("dato", record))
    values.try_emplace(Attribute(dato, "nombre_dato"), Text(dato));
  return values;
}

// A subject's name: the samples name it D_MATERIAOMG or D_MATERIAC.
std::string SubjectName(const std::map<std::string, std::string>& values) {
  for (const auto& [name, text] : values)
    if (name.rfind("D_MATERIA", 0) == 0) return text;
  return {};
}

std::string WithLeadingZero(const std::string& time) { return time.size() < 4 ? "0" + time : time; }

// The sample school, in each of the two orders its subjects come in.
class SampleRoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(exchange_);
    std::filesystem::copy_file(SourceDir() / GetParam() / "seneca-export.xml", input_);
  }
  TempDir dir_;
  std::filesystem::path exchange_ = dir_ / "VTEMP";
  std::filesystem::path input_ = dir_ / "seneca-export.xml";
  std::filesystem::path cli_ = BinDir() / "travalen-cli";
};

TEST_P(SampleRoundTrip, ImportDocumentCarriesTheRightSenecaKeys) {
  ASSERT_EQ(
      RunQuietly(Quoted(cli_) + " exportar " + Quoted(input_) + " --dir " + Quoted(exchange_) +
                 " --niveles " + Quoted(SourceDir() / GetParam() / "niveles.csv")),
      0);
  ASSERT_EQ(RunQuietly(Quoted(BinDir() / "timetable-standin") + " --dir " + Quoted(exchange_)), 0);
  // 0, not 3: the document checks clean against the export it comes from.
  ASSERT_EQ(
      RunQuietly(Quoted(cli_) + " importar " + Quoted(input_) + " --dir " + Quoted(exchange_)), 0);
  const auto resultFile = dir_ / "ResultadoVelmoraseneca-export.xml";
  ASSERT_TRUE(std::filesystem::exists(resultFile));

  // What the export says, read independently of the program.
  Xml input(input_);
  const std::string blocks = "/SERVICIO/BLOQUE_DATOS/grupo_datos";
  std::map<std::string, std::string> unitCourse;
  for (auto* r : input.Nodes(blocks + "[@seq='UNIDADES']/grupo_datos")) {
    auto v = Values(input, r);
    unitCourse[v["X_UNIDAD"]] = v["X_OFERTAMATRIG"];
  }
  std::set<std::pair<std::string, std::string>> offeredSubjects;  // course, subject
  // The subjects of each name in each course: what a SOLUC row's subject code stands for.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> subjectsNamed;
  for (auto* r : input.Nodes(blocks + "[@seq='MATERIAS']/grupo_datos")) {
    auto v = Values(input, r);
    offeredSubjects.insert({v["X_OFERTAMATRIG"], v["X_MATERIAOMG"]});
    subjectsNamed[{v["X_OFERTAMATRIG"], SubjectName(v)}].insert(v["X_MATERIAOMG"]);
  }
  std::map<std::string, std::pair<std::string, std::string>> slotTimes;
  for (auto* r : input.Nodes(blocks + "[@seq='TRAMOS_HORARIOS']/grupo_datos")) {
    auto v = Values(input, r);
    slotTimes[v["X_TRAMO"]] = {WithLeadingZero(v["N_INICIO"]), WithLeadingZero(v["N_FIN"])};
  }
  std::set<std::string> rooms, activities;
  for (auto* r : input.Nodes(blocks + "[@seq='DEPENDENCIAS']/grupo_datos"))
    rooms.insert(Values(input, r)["X_DEPENDENCIA"]);
  for (auto* r : input.Nodes(blocks + "[@seq='ACTIVIDADES']/grupo_datos"))
    activities.insert(Values(input, r)["X_ACTIVIDAD"]);

  // Each teacher's placed SOLUC rows in stored order, which are their activity blocks in
  // order, and the name of the subject each row's code stands for.
  auto soluc = DbfTable::OpenIn(exchange_, "SOLUC");
  auto proft = DbfTable::OpenIn(exchange_, "PROFT");
  auto subjectTable = DbfTable::OpenIn(exchange_, "ASIGNOMT");
  std::map<std::string, std::string> subjectNameOfCode;
  for (std::size_t row = 0; row < subjectTable.RowCount(); ++row)
    if (!subjectTable.LogicalAt(row, subjectTable.FieldIndex("ESTAREA")))
      subjectNameOfCode.try_emplace(
          subjectTable.TextAt(row, subjectTable.FieldIndex("COD")),
          Cp1252ToUtf8(subjectTable.TextAt(row, subjectTable.FieldIndex("NOMBRE"))));
  auto placedRowsOf = [&](std::size_t teacher) {
    std::vector<std::size_t> rows;
    const std::string abbreviation = proft.TextAt(teacher, proft.FieldIndex("ABREV"));
    for (std::size_t row = 0; row < soluc.RowCount(); ++row)
      if (soluc.TextAt(row, soluc.FieldIndex("PROF")) == abbreviation &&
          soluc.IntegerAt(row, soluc.FieldIndex("DIA")) != 0)
        rows.push_back(row);
    return rows;
  };
  auto staff = input.Nodes(blocks + "[@seq='EMPLEADOS']/grupo_datos");

  // The result: declaration and encoding kept, the new frame, every teacher in order.
  const std::string bytes = ReadFile(resultFile);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
  // Byte for byte the document this sample has always given (the moment of the run
  // aside), in either order of the export's values: a faster writer must not change it.
  EXPECT_TRUE(Undated(bytes) == ReadFile(SourceDir() / "tests/e2e/sample-import-result.xml"))
      << "the import document of the sample is no longer the same";
  Xml result(resultFile);
  auto root = result.Nodes("/SERVICIO");
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(Attribute(root[0], "tipo"), "I");
  EXPECT_EQ(Attribute(root[0], "autor"), "VELMORA");
  EXPECT_EQ(
      Text(result.Nodes("/SERVICIO/BLOQUE_DATOS/grupo_datos[@seq='ANNO_ACADEMICO']/dato").at(0)),
      "2025");
  auto timetable = result.Nodes("/SERVICIO/BLOQUE_DATOS/grupo_datos[@seq='HORARIOS_REGULARES']");
  ASSERT_EQ(timetable.size(), 1u);
  auto teachers = result.Nodes("grupo_datos", timetable[0]);
  ASSERT_EQ(teachers.size(), staff.size());
  EXPECT_EQ(Attribute(timetable[0], "registros"), std::to_string(staff.size()));

  const std::vector<std::string> datoNames = {
      "N_DIASEMANA", "X_TRAMO", "X_DEPENDENCIA", "X_UNIDAD", "X_OFERTAMATRIG", "X_MATERIAOMG",
      "F_INICIO",    "F_FIN",   "N_HORINI",      "N_HORFIN", "X_ACTIVIDAD"};
  std::size_t classes = 0, activityEntries = 0;
  for (std::size_t t = 0; t < teachers.size(); ++t) {
    SCOPED_TRACE("teacher " + std::to_string(t + 1));
    EXPECT_EQ(Attribute(teachers[t], "seq"), "HORARIO_REGULAR_PROFESOR_" + std::to_string(t + 1));
    auto own = result.Nodes("dato", teachers[t]);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(Text(own[0]), Values(input, staff[t])["X_EMPLEADO"]);
    EXPECT_EQ(Text(own[1]), Values(input, staff[t])["F_TOMAPOS"]);
    auto blocksOfTeacher = result.Nodes("grupo_datos", teachers[t]);
    const std::vector<std::size_t> placedRows = placedRowsOf(t);
    ASSERT_EQ(blocksOfTeacher.size(), placedRows.size());
    EXPECT_EQ(Attribute(teachers[t], "registros"), std::to_string(blocksOfTeacher.size()));
    for (std::size_t a = 0; a < blocksOfTeacher.size(); ++a) {
      EXPECT_EQ(Attribute(blocksOfTeacher[a], "seq"), "ACTIVIDAD_" + std::to_string(a + 1));
      auto datos = result.Nodes("dato", blocksOfTeacher[a]);
      ASSERT_EQ(datos.size(), datoNames.size());
      std::map<std::string, std::string> v;
      for (std::size_t d = 0; d < datos.size(); ++d) {
        EXPECT_EQ(Attribute(datos[d], "nombre_dato"), datoNames[d]);
        v[datoNames[d]] = Text(datos[d]);
      }
      EXPECT_TRUE(v["N_DIASEMANA"] >= "1" && v["N_DIASEMANA"] <= "5") << v["N_DIASEMANA"];
      ASSERT_TRUE(slotTimes.count(v["X_TRAMO"])) << v["X_TRAMO"];
      EXPECT_EQ(v["N_HORINI"], slotTimes[v["X_TRAMO"]].first);
      EXPECT_EQ(v["N_HORFIN"], slotTimes[v["X_TRAMO"]].second);
      EXPECT_EQ(v["F_INICIO"], "15/09/2025");
      EXPECT_EQ(v["F_FIN"], "22/06/2026");
      EXPECT_TRUE(rooms.count(v["X_DEPENDENCIA"]) || v["X_DEPENDENCIA"].empty());
      if (activities.count(v["X_ACTIVIDAD"]) && v["X_UNIDAD"].empty()) {
        ++activityEntries;
        continue;
      }
      ++classes;
      EXPECT_EQ(v["X_ACTIVIDAD"], "1");
      ASSERT_TRUE(unitCourse.count(v["X_UNIDAD"])) << v["X_UNIDAD"];
      EXPECT_EQ(v["X_OFERTAMATRIG"], unitCourse[v["X_UNIDAD"]]);
      EXPECT_TRUE(offeredSubjects.count({v["X_OFERTAMATRIG"], v["X_MATERIAOMG"]}))
          << v["X_OFERTAMATRIG"] << " / " << v["X_MATERIAOMG"];
      // Not just any subject of the course: the one the SOLUC row names by its code.
      const std::string code = soluc.TextAt(placedRows[a], soluc.FieldIndex("ASIG"));
      ASSERT_TRUE(subjectNameOfCode.count(code)) << code;
      const auto& named = subjectsNamed[{v["X_OFERTAMATRIG"], subjectNameOfCode[code]}];
      EXPECT_TRUE(named.count(v["X_MATERIAOMG"]))
          << "SOLUC row " << placedRows[a] + 1 << " names " << code << " ("
          << subjectNameOfCode[code] << "), the block carries " << v["X_MATERIAOMG"];
    }
  }
  EXPECT_GT(classes, 100u);
  EXPECT_GT(activityEntries, 0u);

  // Every placed SOLUC row became exactly one activity block.
  std::size_t placed = 0;
  for (std::size_t row = 0; row < soluc.RowCount(); ++row)
    placed += soluc.IntegerAt(row, soluc.FieldIndex("DIA")) != 0;
  EXPECT_EQ(classes + activityEntries, placed);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, SampleRoundTrip,
                         ::testing::Values("data/sample", "data/sample-otro-orden"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "UsualOrder" : "NameBeforeKey");
                         });

// The benchmark's school, generated, exported, given a solution and imported: the import
// document is, byte for byte, the one this program gave before its writer was made
// faster. Kept as its length and its FNV-1a hash, the file itself being half a megabyte.
// The generator is a Python script, and the Windows build's tests run under Wine, where
// there is no Python: there the sample's document above stands for it, and the Windows
// build script compares the Windows program's bytes with the Linux program's.
#ifndef _WIN32
TEST(BenchmarkSchool, ImportDocumentIsTheOneItAlwaysGave) {
  TempDir dir;
  const std::string generate = "python3 " + Quoted(SourceDir() / "bench/generate.py");
  const auto exchange = dir / "VTEMP";
  const auto input = dir / "seneca.xml";
  ASSERT_EQ(RunQuietly(generate + " document --scale 1 --seed 2024 --out " + Quoted(dir.path())),
            0);
  ASSERT_EQ(RunQuietly(Quoted(BinDir() / "travalen-cli") + " exportar " + Quoted(input) +
                       " --dir " + Quoted(exchange) + " --niveles " + Quoted(dir / "niveles.csv")),
            0);
  ASSERT_EQ(RunQuietly(generate + " soluc --dir " + Quoted(exchange) + " --document " +
                       Quoted(input) + " --rows 1000 --seed 2024"),
            0);
  ASSERT_EQ(RunQuietly(Quoted(BinDir() / "travalen-cli") + " importar " + Quoted(input) +
                       " --dir " + Quoted(exchange)),
            0);
  const std::string document = Undated(ReadFile(dir / "ResultadoVelmoraseneca.xml"));
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : document) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  EXPECT_EQ(document.size(), 520556u);
  EXPECT_EQ(hash, 0x988a195904a6fc12u);
}
#endif

}  // namespace
}  // namespace travalen
