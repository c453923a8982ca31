// The import document read back for its timetables, streamed without a tree: the values
// a tree would hold, in either encoding Séneca uses, and every refusal in the loader's
// own words.
#include "importar/grids/ResultTimetable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "importar/grids/ImportViews.h"
#include "job/ConversionReport.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

// Failures name the values, not the bytes of the object.
void PrintTo(const ResultEntry& e, std::ostream* out) {
  for (const std::string* value : {&e.day, &e.slot, &e.room, &e.unit, &e.course, &e.subject,
                                   &e.start, &e.end, &e.from, &e.to, &e.activity})
    *out << "«" << *value << "» ";
}

namespace {

// Two teachers and the things a hand-edited file may hold around their values: blanks,
// a comment and a CDATA section inside a value, white space between child elements, a
// value of a name Séneca does not know, an element in a namespace, and a block of
// another "seq" whose records are no teachers.
const std::string kBody =
    "<SERVICIO modulo=\"HORARIOS\" tipo=\"I\"><BLOQUE_DATOS>"
    "<grupo_datos seq=\"ANNO_ACADEMICO\"><dato nombre_dato=\"C_ANNO\">2025</dato></grupo_datos>"
    "<grupo_datos seq=\"HORARIOS_REGULARES\" registros=\"2\">\n"
    "  <grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_1\">\n"
    "    <dato nombre_dato=\"X_EMPLEADO\">  7 </dato>\n"
    "    <dato nombre_dato=\"F_TOMAPOS\">01/09/2020</dato>\n"
    "    <dato nombre_dato=\"D_OTRO\">x</dato>\n"
    "    <grupo_datos seq=\"ACTIVIDAD_1\">\n"
    "      <dato nombre_dato=\"N_DIASEMANA\">1</dato><dato nombre_dato=\"X_TRAMO\">1<!-- "
    "tramo -->0</dato>\n"
    "      <dato nombre_dato=\"X_DEPENDENCIA\">Sótano <![CDATA[<B>]]></dato>\n"
    "      <dato nombre_dato=\"X_UNIDAD\">4<b/>  <i/>0</dato>\n"
    "      <dato nombre_dato=\"X_OFERTAMATRIG\">\t5</dato>\n"
    "      <dato nombre_dato=\"X_MATERIAOMG\">300</dato>\n"
    "      <dato nombre_dato=\"F_INICIO\">15/09/2025</dato><dato "
    "nombre_dato=\"F_FIN\">22/06/2026</dato>\n"
    "      <dato nombre_dato=\"N_HORINI\">0495</dato><dato nombre_dato=\"N_HORFIN\">0555</dato>\n"
    "      <dato nombre_dato=\"X_ACTIVIDAD\">1</dato>\n"
    "      <x:dato xmlns:x=\"urn:otro\" nombre_dato=\"X_ACTIVIDAD\">9</x:dato>\n"
    "    </grupo_datos>\n"
    "    <grupo_datos seq=\"ACTIVIDAD_2\"><dato nombre_dato=\"N_DIASEMANA\">3</dato>"
    "<dato nombre_dato=\"X_TRAMO\">20</dato><dato nombre_dato=\"X_DEPENDENCIA\">   </dato>"
    "</grupo_datos>\n"
    "  </grupo_datos>\n"
    "  <grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_2\"><dato nombre_dato=\"X_EMPLEADO\">8</dato>"
    "</grupo_datos>\n"
    "</grupo_datos>"
    "<grupo_datos seq=\"OTRO\"><grupo_datos><dato nombre_dato=\"X_EMPLEADO\">99</dato>"
    "</grupo_datos></grupo_datos>"
    "</BLOQUE_DATOS></SERVICIO>";

TEST(ReadResultTimetable, ReadsTheValuesATreeHoldsInUtf8AndLatin1) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kBody;
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + Utf8ToCp1252(kBody);
  ASSERT_NE(latin1.find("S\xF3tano"), std::string::npos);
  for (const std::string* bytes : {&utf8, &latin1}) {
    SCOPED_TRACE(bytes == &utf8 ? "UTF-8" : "ISO-8859-1");
    const std::vector<ResultTeacher> teachers = ReadResultTimetable(*bytes, "r.xml");
    ASSERT_EQ(teachers.size(), 2u);
    EXPECT_EQ(teachers[0].employee, "7");
    EXPECT_EQ(teachers[0].takingUp, "01/09/2020");
    ASSERT_EQ(teachers[0].entries.size(), 2u);
    const ResultEntry expected{"1",          "10",         "Sótano <B>", "40",   "\t5", "300",
                               "15/09/2025", "22/06/2026", "0495",       "0555", "1"};
    EXPECT_EQ(teachers[0].entries[0], expected);
    EXPECT_EQ(teachers[0].entries[1], (ResultEntry{"3", "20", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(teachers[1].employee, "8");
    EXPECT_TRUE(teachers[1].entries.empty());
  }
}

// The same document read from its file gives the same.
TEST(ReadResultTimetable, ReadsAFileAsItsBytes) {
  test::TempDir dir;
  const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kBody;
  test::WriteFile(dir / "r.xml", bytes);
  const std::vector<ResultTeacher> fromFile = ReadResultTimetable(dir / "r.xml");
  ASSERT_EQ(fromFile.size(), 2u);
  EXPECT_EQ(fromFile[0].entries, ReadResultTimetable(bytes, "r.xml")[0].entries);
}

// Whatever the loader refuses, the streamed reading refuses with the same words.
TEST(ReadResultTimetable, RefusesWhatTheLoaderRefusesInItsWords) {
  std::string manyAttributes = "<SERVICIO><BLOQUE_DATOS ";
  for (int i = 0; i < 300; ++i) manyAttributes += "a" + std::to_string(i) + "=\"1\" ";
  manyAttributes += "/></SERVICIO>";
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"a DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE SERVICIO [<!ENTITY x \"y\">]>\n" + kBody,
       "declara entidades"},
      {"cut short", "<SERVICIO>\n<BLOQUE_DATOS>\n</SERVICIO>", "línea 3"},
      {"empty", "", "está vacío"},
      {"an undeclared entity", "<SERVICIO>&x;</SERVICIO>", "no es un XML válido"},
      {"too many attributes", manyAttributes, "atributos"},
      {"EBCDIC", "<?xml version=\"1.0\" encoding=\"IBM037\"?><SERVICIO/>", "IBM037"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string loader;
    try {
      SenecaDocument::Parse(c.bytes, "r.xml");
    } catch (const TravalenError& e) {
      loader = e.what();
    }
    ASSERT_FALSE(loader.empty()) << "the loader accepts it";
    try {
      ReadResultTimetable(c.bytes, "r.xml");
      ADD_FAILURE() << "read";
    } catch (const TravalenError& e) {
      EXPECT_EQ(std::string(e.what()), loader);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("«r.xml»"), std::string::npos) << e.what();
    }
  }
}

// What importar gathers while it writes is what a reading of the written bytes gives, for
// every byte a table text can hold, blank, white space only or among other characters, in
// the encodings the writer writes itself and in one libxml2 writes.
// The result a run replaces is read while the conversion runs; what was read serves only
// when the file kept is the one read (its size and time unchanged), else the kept file is
// read when the comparison takes it.
TEST(EarlierResult, ServesWhatItReadOnlyForTheFileItRead) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kBody;
  std::string after = before;  // as long, another second teacher
  after.replace(after.find(">8<"), 3, ">9<");
  const fs::path result = dir / "r.xml";
  test::WriteFile(result, before);
  const fs::file_time_type written = fs::last_write_time(result);
  // Another file with the size and time of the one read: taken for it, not read again.
  {
    EarlierResult earlier(result);
    test::WriteFile(dir / "same.xml", after);
    fs::last_write_time(dir / "same.xml", written);
    EXPECT_EQ(earlier.Take(dir / "same.xml").at(1).employee, "8");
  }
  // A file written since (another time): read again.
  {
    EarlierResult earlier(result);
    test::WriteFile(dir / "since.xml", after);
    fs::last_write_time(dir / "since.xml", written + std::chrono::seconds(1));
    EXPECT_EQ(earlier.Take(dir / "since.xml").at(1).employee, "9");
  }
  // Nothing there when the run started: the kept file is read when taken.
  {
    EarlierResult earlier(dir / "none.xml");
    EXPECT_EQ(earlier.Take(result).at(1).employee, "8");
  }
  // What the reading met is met when taken, naming the file.
  test::WriteFile(dir / "broken.xml", before.substr(0, before.size() / 2));
  EarlierResult earlier(dir / "broken.xml");
  try {
    earlier.Take(dir / "broken.xml");
    ADD_FAILURE() << "a broken earlier result was read";
  } catch (const TravalenError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.xml"), std::string::npos) << e.what();
  }
}

// The grids built while the new result is saved compare it with the earlier result as it
// stood before the save; they serve when the save kept that same file, and are built again
// with the file kept when it is another.
TEST(GridsWhileSaving, ServeWhenTheSaveKeptTheFileTheyComparedWith) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kBody;
  std::string after = before;  // as long, teacher 8 now 9
  after.replace(after.find(">8<"), 3, ">9<");
  const std::vector<ResultTeacher> current = ReadResultTimetable(after, "new.xml");
  const fs::path result = dir / "r.xml";
  test::WriteFile(result, before);
  const fs::file_time_type written = fs::last_write_time(result);
  const ExportNames names;
  const ConversionReport report;
  struct Case {
    const char* what;
    fs::file_time_type keptTime;
    const char* summary;
  };
  const Case cases[] = {
      // Kept with the size and time of the file compared with (its bytes as the new
      // result's, which only a comparison made again would see): the grids as built.
      {"the same file", written, "1 nuevo, 1 que ya no está"},
      {"another file", written + std::chrono::seconds(1), "Sin cambios respecto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EarlierResult earlier(result);
    GridsWhileSaving grids(names, current, earlier, result, report);
    test::WriteFile(dir / "kept.xml", after);
    fs::last_write_time(dir / "kept.xml", c.keptTime);
    const std::string summary = grids.Take(dir / "kept.xml").changes.Summary();
    EXPECT_NE(summary.find(c.summary), std::string::npos) << summary;
  }
  // No earlier result before the save, one kept by it: compared with the one kept.
  EarlierResult none(dir / "none.xml");
  GridsWhileSaving grids(names, current, none, dir / "none.xml", report);
  const std::string summary = grids.Take(result).changes.Summary();
  EXPECT_NE(summary.find("1 nuevo, 1 que ya no está"), std::string::npos) << summary;
}

TEST(WrittenTimetable, GathersWhatTheWrittenBytesReadBackAs) {
  std::vector<std::string> texts = {"",     " ",      "\t",     "\r\n", " \n ",
                                    "  7 ", " a\tb ", "a&b<c>", "]]>",  "\x80\xF3"};
  for (int byte = 0x20; byte <= 0xFF; ++byte) texts.push_back("x" + std::string(1, char(byte)));
  const char* fields[] = {"N_DIASEMANA",    "X_TRAMO",      "X_DEPENDENCIA", "X_UNIDAD",
                          "X_OFERTAMATRIG", "X_MATERIAOMG", "F_INICIO",      "F_FIN",
                          "N_HORINI",       "N_HORFIN",     "X_ACTIVIDAD",   "D_OTRO"};
  for (const char* declaration : {"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>"}) {
    SCOPED_TRACE(declaration);
    auto doc = SenecaDocument::Parse(
        std::string(declaration) + "<SERVICIO><BLOQUE_DATOS><g>2025</g></BLOQUE_DATOS></SERVICIO>",
        "export.xml");
    xmlNode* timetable = BuildImportFrame(doc->Raw(), "2025", "01/09/2025 10:00", texts.size());
    StreamedImportDocument document(doc->Raw(), timetable);
    WrittenTimetable written;
    document.TellWrittenBlocks(&written);
    for (const std::string& text : texts) {
      const std::size_t one = 1;
      document.Open("HORARIO_REGULAR_PROFESOR", &one);
      document.Dato("X_EMPLEADO", text);
      document.Dato("F_TOMAPOS", text);
      document.Open("ACTIVIDAD");
      for (const char* field : fields) document.Dato(field, text);
      document.Close();
      document.Close();
    }
    const std::vector<ResultTeacher> gathered = written.Take();
    const std::vector<ResultTeacher> read = ReadResultTimetable(document.Finish(), "r.xml");
    ASSERT_EQ(gathered.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(Cp1252ToUtf8(texts[i]));
      EXPECT_EQ(gathered[i].employee, read[i].employee);
      EXPECT_EQ(gathered[i].takingUp, read[i].takingUp);
      EXPECT_EQ(gathered[i].entries, read[i].entries);
    }
    EXPECT_EQ(read[0].employee, "");
    EXPECT_EQ(read[5].employee, "7");
    EXPECT_EQ(read[6].employee, "a\tb");
    EXPECT_EQ(read[9].employee, "€ó");
  }
}

}  // namespace
}  // namespace travalen
