// The import document read back for its timetables, streamed without a tree: the values
// a tree would hold, in either encoding Séneca uses, and every refusal in the loader's
// own words.
#include "importar/grids/ResultTimetable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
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

}  // namespace
}  // namespace travalen
