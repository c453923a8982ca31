// The week grids of importar on the sample school, read back from the HTML page: every
// SOLUC entry of two teachers and one group in its cell with Séneca's names, a planted
// error marked where it is, and one changed SOLUC row reported as exactly that change.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "exchange/DbfTable.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"

namespace travalen {
namespace {

using test::BinDir;
using test::kNoOutput;
using test::Quoted;
using test::ReadFile;
using test::SourceDir;
using test::TempDir;

// What the sample export calls the keys of the sample's tables, written out by hand from
// data/sample/seneca-export.xml (EMPLEADOS, MATERIAS, ACTIVIDADES, UNIDADES, DEPENDENCIAS,
// TRAMOS_HORARIOS) and the abbreviations exportar gives its teachers and groups.
const std::map<std::string, std::string> kTeachers = {
    {"GLA", "García López, Ana"},         {"GLA1", "Gómez Luna, Alberto"},
    {"DVS", "Díaz Vargas, Sergio"},       {"MCJ", "Martín Castaño, Javier"},
    {"dVS1", "del Río Vega, Sara"},       {"MAL", "Moreno Alcántara, Lucía"},
    {"OBM", "Ortega Blanco, Manuel"},     {"SGP", "Serrano Guerrero, Pablo"},
    {"RCA", "Ramírez Cabello, Antonio"},  {"RED", "Ruiz Expósito, Dolores"},
    {"TAN", "Torres Aguilar, Nuria"},     {"GSM", "Gil Santos, Miguel Ángel"},
    {"PSI", "Pérez Soto, Isabel"},        {"OR", "Osuna, Remedios"},
    {"HBJ", "Herrera Benítez, José Luis"}};
const std::map<std::string, std::string> kSubjects = {
    {"BG", "Biología y Geología"},
    {"FQ", "Física y Química"},
    {"GH", "Geografía e Historia"},
    {"LCL", "Lengua Castellana y Literatura"},
    {"HFIL", "Historia de la Filosofía"},
    {"ATE", "Atención Educativa"},
    {"CYR", "Computación y Robótica"},
    {"EF", "Educación Física"},
    {"EPVA", "Educación Plástica, Visual y Audiovisual"},
    {"FRA", "Segunda Lengua Extranjera (Francés)"},
    {"ING", "Primera Lengua Extranjera (Inglés)"},
    {"MAT", "Matemáticas"},
    {"MUS", "Música"},
    {"OD", "Oratoria y Debate"},
    {"REL", "Religión"},
    {"TUT", "Tutoría"}};
const std::map<std::string, std::string> kActivities = {{"1", "Guardia"},
                                                        {"26", "Reunión de departamento"}};
const std::map<std::string, std::string> kGroups = {
    {"ESO1A", "1ºESO-A"},  {"ESO2A", "2ºESO-A"}, {"ESO3A", "3ºESO-A"}, {"ESO4A", "4ºESO-A"},
    {"BCT2A", "2ºBACH-A"}, {"ESO1B", "1ºESO-B"}, {"ESO2B", "2ºESO-B"}, {"ESO3B", "3ºESO-B"},
    {"ESO4B", "4ºESO-B"},  {"BCT2B", "2ºBACH-B"}};
const std::map<std::string, std::string> kRooms = {{"3101", "Aula 1.01"},
                                                   {"3102", "Aula 1.02"},
                                                   {"3107", "Aula 2.01"},
                                                   {"3108", "Aula 2.02"},
                                                   {"3115", "Laboratorio de Física y Química"},
                                                   {"3116", "Taller de Tecnología"},
                                                   {"3120", "Gimnasio"},
                                                   {"3124", "Biblioteca"}};
// SOLUC's HORA is the n-th slot of the day, TRAMOS_HORARIOS in order of start.
const char* const kSlots[] = {"", "1ª", "2ª", "3ª", "Recreo", "4ª", "5ª", "6ª"};
const char* const kDays[] = {"", "Lunes", "Martes", "Miércoles", "Jueves", "Viernes"};

struct SolucRow {
  std::string prof, asig, group, tarea, aula;
  int day = 0, hour = 0;
};

std::vector<SolucRow> ReadSoluc(const std::filesystem::path& dir) {
  DbfTable soluc = DbfTable::OpenIn(dir, "SOLUC");
  std::vector<SolucRow> rows;
  auto text = [&](std::size_t row, const char* field) {
    std::string value = Cp1252ToUtf8(soluc.TextAt(row, soluc.FieldIndex(field)));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
  };
  for (std::size_t row = 0; row < soluc.RowCount(); ++row)
    rows.push_back({text(row, "PROF"), text(row, "ASIG"), text(row, "CODGRUPO"), text(row, "TAREA"),
                    text(row, "AULA"), soluc.IntegerAt(row, soluc.FieldIndex("DIA")),
                    soluc.IntegerAt(row, soluc.FieldIndex("HORA"))});
  return rows;
}

bool Is(const xmlNode* node, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The text of a node, each element's text followed by a "|", so that names stay apart.
void TextOf(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE) out += reinterpret_cast<const char*>(child->content);
    if (child->type == XML_ELEMENT_NODE) {
      TextOf(child, out);
      out += '|';
    }
  }
}

std::vector<const xmlNode*> Children(const xmlNode* node, const char* name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next)
    if (Is(child, name)) found.push_back(child);
  return found;
}

void FindAll(const xmlNode* node, const char* name, std::vector<const xmlNode*>& found) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (Is(child, name)) found.push_back(child);
    if (child->type == XML_ELEMENT_NODE) FindAll(child, name, found);
  }
}

// One grid of the page as a person reads it: the cell under a day's column header, in the
// row whose header starts with a slot's name.
struct ReadGrid {
  const xmlNode* section = nullptr;
  std::map<std::pair<std::string, std::string>, const xmlNode*> cells;  // (day, slot)

  // The entries ("entry" boxes) of a cell, each as its text.
  std::vector<std::string> Entries(const std::string& day, const std::string& slot) const {
    std::vector<std::string> entries;
    const auto cell = cells.find({day, slot});
    if (cell == cells.end()) return entries;
    for (const xmlNode* div : Children(cell->second, "div"))
      if (Attribute(div, "class").find("entry") != std::string::npos) {
        std::string text;
        TextOf(div, text);
        entries.push_back(text);
      }
    return entries;
  }
  std::string CellClass(const std::string& day, const std::string& slot) const {
    return Attribute(cells.at({day, slot}), "class");
  }
  std::size_t EntryCount() const {
    std::size_t count = 0;
    for (const auto& [place, cell] : cells) count += Entries(place.first, place.second).size();
    return count;
  }
  std::string Text() const {
    std::string text;
    TextOf(section, text);
    return text;
  }
};

class HtmlPage {
 public:
  explicit HtmlPage(const std::string& html)
      : doc_(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                            HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING)) {}
  ~HtmlPage() { xmlFreeDoc(doc_); }
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;

  // The grid whose heading is `title`; fails the test when there is not exactly one.
  ReadGrid Grid(const std::string& title) const {
    std::vector<const xmlNode*> sections;
    FindAll(xmlDocGetRootElement(doc_), "section", sections);
    ReadGrid grid;
    std::size_t found = 0;
    for (const xmlNode* section : sections) {
      const auto headings = Children(section, "h2");
      std::string heading;
      if (!headings.empty()) TextOf(headings.front(), heading);
      if (heading != title) continue;
      ++found;
      grid.section = section;
    }
    EXPECT_EQ(found, 1u) << title;
    if (grid.section == nullptr) return grid;
    std::vector<const xmlNode*> rows;
    FindAll(grid.section, "tr", rows);
    std::vector<std::string> days;
    for (const xmlNode* row : rows) {
      const auto headers = Children(row, "th");
      const auto cells = Children(row, "td");
      if (cells.empty()) {  // the header row
        for (std::size_t i = 1; i < headers.size(); ++i) {
          std::string day;
          TextOf(headers[i], day);
          days.push_back(day);
        }
        continue;
      }
      std::string slot;
      TextOf(Children(headers.front(), "span").front(), slot);
      for (std::size_t i = 0; i < cells.size() && i < days.size(); ++i)
        grid.cells[{days[i], slot}] = cells[i];
    }
    return grid;
  }

 private:
  xmlDoc* doc_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class GridsOnTheSample : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SourceDir() / "data/sample/seneca-export.xml", input_);
    ASSERT_EQ(Cli("exportar " + Quoted(input_) + " --dir " + Quoted(exchange_) + " --niveles " +
                  Quoted(SourceDir() / "data/sample/niveles.csv")),
              0);
    ASSERT_EQ(test::RunCommand(Quoted(BinDir() / "timetable-standin") + " --dir " +
                               Quoted(exchange_) + kNoOutput),
              0);
  }

  int Cli(const std::string& arguments) {
    const int status =
        test::RunCommand(Quoted(BinDir() / "travalen-cli") + " " + arguments + " >" +
                         Quoted(dir_ / "out.txt") + " 2>" + Quoted(dir_ / "err.txt"));
    out_ = ReadFile(dir_ / "out.txt");
    err_ = ReadFile(dir_ / "err.txt");
    return status;
  }
  int Importar() {
    return Cli("importar " + Quoted(input_) + " --dir " + Quoted(exchange_) + " --horarios " +
               Quoted(html_));
  }

  // Sets AULA of the first SOLUC row of `prof` on `day` and `hour`.
  void SetRoom(const std::string& prof, int day, int hour, const std::string& room) {
    DbfTable soluc = DbfTable::OpenIn(exchange_, "SOLUC");
    const std::vector<SolucRow> rows = ReadSoluc(exchange_);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].prof != prof || rows[row].day != day || rows[row].hour != hour) continue;
      soluc.EditRow(row);
      soluc.SetText("AULA", room);
      soluc.Post();
      soluc.Close();
      return;
    }
    FAIL() << "no such SOLUC row";
  }

  TempDir dir_;
  std::filesystem::path exchange_ = dir_ / "VTEMP";
  std::filesystem::path input_ = dir_ / "seneca-export.xml";
  std::filesystem::path result_ = dir_ / "ResultadoVelmoraseneca-export.xml";
  std::filesystem::path previous_ = dir_ / "ResultadoVelmoraseneca-export.anterior.xml";
  std::filesystem::path html_ = dir_ / "horarios.html";
  std::string out_, err_;
};

// Every placed entry of `rows` that `belongs` picks is in its cell of `grid` with its
// names, and the grid holds nothing else.
void ExpectEveryEntryInItsCell(const ReadGrid& grid, const std::vector<SolucRow>& rows,
                               bool groupGrid, bool (*belongs)(const SolucRow&, const void*),
                               const void* which) {
  std::size_t placed = 0;
  for (const SolucRow& row : rows) {
    if (!belongs(row, which) || row.day == 0) continue;
    ++placed;
    SCOPED_TRACE(row.prof + " " + row.asig + " " + row.group + " día " + std::to_string(row.day) +
                 " hora " + std::to_string(row.hour));
    const std::vector<std::string> entries = grid.Entries(kDays[row.day], kSlots[row.hour]);
    const std::string what = row.group.empty() ? kActivities.at(row.tarea) : kSubjects.at(row.asig);
    bool found = false;
    for (const std::string& entry : entries) {
      if (!Contains(entry, what + "|") && !Contains(entry, what + " ")) continue;
      if (!row.group.empty() && !Contains(entry, kGroups.at(row.group) + "|")) continue;
      if (!row.aula.empty() && !Contains(entry, kRooms.at(row.aula) + "|")) continue;
      if (groupGrid && !Contains(entry, kTeachers.at(row.prof) + "|")) continue;
      found = true;
    }
    std::string shown;
    for (const std::string& entry : entries) shown += "[" + entry + "] ";
    EXPECT_TRUE(found) << shown;
  }
  EXPECT_GT(placed, 0u);
  EXPECT_EQ(grid.EntryCount(), placed) << "a grid shows its entries and nothing else";
}

TEST_F(GridsOnTheSample, EveryEntryOfTwoTeachersAndOneGroupIsInItsCellWithItsNames) {
  ASSERT_EQ(Importar(), 0) << err_ << out_;
  const HtmlPage page(ReadFile(html_));
  const std::vector<SolucRow> rows = ReadSoluc(exchange_);
  auto ofTeacher = [](const SolucRow& row, const void* prof) {
    return row.prof == *static_cast<const std::string*>(prof);
  };
  for (const std::string prof : {"GLA", "GLA1"}) {
    SCOPED_TRACE(prof);
    const ReadGrid grid = page.Grid(kTeachers.at(prof));
    ExpectEveryEntryInItsCell(grid, rows, false, ofTeacher, &prof);
    // The entries the timetable program left without a day are said under the grid, and
    // the duty ("Guardia" for GLA, a meeting for GLA1) looks unlike a lesson.
    EXPECT_TRUE(Contains(grid.Text(), "sin colocar (DIA 0)")) << grid.Text();
  }
  const ReadGrid ana = page.Grid("García López, Ana");
  const auto duty = ana.cells.at({"Lunes", "6ª"});
  const auto lesson = ana.cells.at({"Lunes", "1ª"});
  EXPECT_TRUE(Contains(Attribute(Children(duty, "div").front(), "class"), "duty"));
  EXPECT_TRUE(Contains(Attribute(Children(lesson, "div").front(), "class"), "lesson"));
  EXPECT_TRUE(Contains(ana.Text(), "Horas de clase: 20 · Horas de guardia y otras actividades: 1"))
      << ana.Text();

  const std::string group = "ESO1A";
  const ReadGrid eso1a = page.Grid(kGroups.at(group));
  ExpectEveryEntryInItsCell(
      eso1a, rows, true,
      [](const SolucRow& row, const void* g) {
        return row.group == *static_cast<const std::string*>(g);
      },
      &group);
}

TEST_F(GridsOnTheSample, APlantedErrorIsMarkedInItsCellWithItsReason) {
  SetRoom("GLA", 3, 2, "9999");  // Miércoles 2ª: FQ in 2ºESO-A
  ASSERT_EQ(Importar(), 3) << err_ << out_;
  const HtmlPage page(ReadFile(html_));
  const ReadGrid ana = page.Grid("García López, Ana");
  const auto entries = ana.Entries("Miércoles", "2ª");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(Contains(entries[0], "X_DEPENDENCIA «9999» no está en DEPENDENCIAS")) << entries[0];
  EXPECT_TRUE(Contains(
      Attribute(Children(ana.cells.at({"Miércoles", "2ª"}), "div").front(), "class"), "error"));
  for (const auto& [place, cell] : ana.cells) {
    if (place == std::make_pair(std::string("Miércoles"), std::string("2ª"))) continue;
    for (const std::string& entry : ana.Entries(place.first, place.second))
      EXPECT_FALSE(Contains(entry, "⚠")) << place.first << " " << place.second << ": " << entry;
  }
  // The group's grid marks the same lesson.
  const auto inGroup = page.Grid("2ºESO-A").Entries("Miércoles", "2ª");
  ASSERT_EQ(inGroup.size(), 1u);
  EXPECT_TRUE(Contains(inGroup[0], "«9999»")) << inGroup[0];
}

TEST_F(GridsOnTheSample, OneChangedRowIsReportedAsExactlyThatChange) {
  ASSERT_EQ(Importar(), 0) << err_;
  const std::string first = ReadFile(result_);
  EXPECT_FALSE(std::filesystem::exists(previous_)) << "nothing was replaced";
  EXPECT_EQ(out_.find("Cambios respecto al resultado anterior"), std::string::npos) << out_;

  ASSERT_EQ(Importar(), 0) << err_;
  EXPECT_EQ(ReadFile(previous_), first);
  EXPECT_TRUE(Contains(out_, "\nSin cambios respecto al resultado anterior\n")) << out_;

  SetRoom("GLA", 1, 1, "3124");  // Lunes 1ª, Biología y Geología in 1ºESO-A: Aula 1.01 → Biblioteca
  const std::string second = ReadFile(result_);
  ASSERT_EQ(Importar(), 0) << err_;
  EXPECT_EQ(ReadFile(previous_), second) << "the result replaced is kept";
  std::vector<std::string> section;
  {
    std::istringstream lines(out_);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
      if (line == "Cambios respecto al resultado anterior")
        in = true;
      else if (in && line.empty())
        break;
      else if (in)
        section.push_back(line);
    }
  }
  const std::vector<std::string> expected = {
      "1 profesor con cambios, 29 sin cambios (0 actividades añadidas, 0 quitadas, 1 cambiada)",
      "García López, Ana (Empleado 2831752):",
      "  Cambiada: Lunes 1ª: Biología y Geología, 1ºESO-A, Biblioteca (aula «Aula 1.01» → "
      "«Biblioteca»)",
      "Proceso finalizado", PathUtf8(result_)};
  EXPECT_EQ(section, expected) << out_;

  const HtmlPage page(ReadFile(html_));
  const ReadGrid ana = page.Grid("García López, Ana");
  for (const auto& [place, cell] : ana.cells)
    EXPECT_EQ(Contains(Attribute(cell, "class"), "changed"),
              place == std::make_pair(std::string("Lunes"), std::string("1ª")))
        << place.first << " " << place.second;
  EXPECT_TRUE(Contains(ana.Text(), "Antes: Lunes 1ª: Biología y Geología, 1ºESO-A, Aula 1.01"));
}

// The page goes where it can do no harm, checked before the run as --report is.
TEST_F(GridsOnTheSample, ThePageNeverOverwritesWhatItMustNot) {
  ASSERT_EQ(Importar(), 0) << err_;
  ASSERT_EQ(Importar(), 0) << err_;  // now there is an earlier result too
  const std::string input = ReadFile(input_), result = ReadFile(result_),
                    previous = ReadFile(previous_);
  const std::filesystem::path refused[] = {input_, result_, previous_, exchange_ / "h.html",
                                           dir_.path()};
  for (const auto& page : refused) {
    SCOPED_TRACE(page.string());
    EXPECT_EQ(Cli("importar " + Quoted(input_) + " --dir " + Quoted(exchange_) + " --horarios " +
                  Quoted(page)),
              1);
    EXPECT_TRUE(Contains(err_, "--horarios")) << err_;
  }
  EXPECT_EQ(Cli("importar " + Quoted(input_) + " --dir " + Quoted(exchange_) + " --report " +
                Quoted(dir_ / "a.html") + " --horarios " + Quoted(dir_ / "a.html")),
            1);
  EXPECT_TRUE(Contains(err_, "--horarios")) << err_;
  EXPECT_EQ(ReadFile(input_), input);
  EXPECT_EQ(ReadFile(result_), result);
  EXPECT_EQ(ReadFile(previous_), previous);
  EXPECT_FALSE(std::filesystem::exists(exchange_ / "h.html"));
}

}  // namespace
}  // namespace travalen
