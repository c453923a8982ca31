// The frame of the import document: year, header, what survives of the input, encoding.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "ImportFixture.h"
#include "SenecaBuilder.h"
#include "exchange/Platform.h"
#include "exchange/TravalenError.h"
#include "seneca/SenecaDocument.h"

namespace travalen::test {
namespace {

// Wraps the given content in a SERVICIO/BLOQUE_DATOS document declared as ISO-8859-1, parses it
// under the name "Horarios.xml" and returns whatever AcademicYear reads from it, so each case
// below only has to supply what sits inside the block.
std::string YearOf(const std::string& blockContent) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<SERVICIO><BLOQUE_DATOS>" + blockContent +
      "</BLOQUE_DATOS></SERVICIO>";
  // The test source is UTF-8 but the declaration says ISO-8859-1, so the text is converted first;
  // otherwise a character such as "ñ" would reach the parser as two bytes and the 8-bit counts
  // expected below would not hold.
  auto doc = SenecaDocument::Parse(Utf8ToLatin1(xml), "Horarios.xml");
  return AcademicYear(doc->Raw(), doc->Name());
}

// The cases pin down the rule: whitespace-only text, comments and processing instructions before
// the first element are passed over. An empty first element gives "" rather than moving on to the
// next one. Text shorter than four characters is returned whole. The text of all nested elements
// is joined in order, so "20", "2" and "9" become "2029". The four characters are counted after
// conversion, so "Año 2023" yields "A", the 0xF1 byte, "o" and a blank.
TEST(AcademicYear, IsTheFirstFourCharactersOfTheFirstElementsText) {
  struct Case {
    const char* what;
    std::string block;
    std::string year;  // 8-bit
  } const cases[] = {
      {"a Séneca year block",
       "<grupo_datos seq=\"ANNO_ACADEMICO\"><dato>2023</dato><dato>01/09/2023</dato></grupo_datos>",
       "2023"},
      {"indented: blanks between elements are not text",
       "\n  <grupo_datos>\n    <dato>2024</dato>\n  </grupo_datos>", "2024"},
      {"shorter than four", "<grupo_datos><dato>23</dato></grupo_datos>", "23"},
      {"an empty first block", "<grupo_datos/><grupo_datos><dato>2023</dato></grupo_datos>", ""},
      {"text of everything beneath, joined", "<g><dato>20</dato><x><dato>2</dato></x>9</g>",
       "2029"},
      {"a comment first: passed over", "<!--2025/26--><grupo_datos><dato>2023</dato></grupo_datos>",
       "2023"},
      {"a processing instruction first: passed over",
       "<?nota 2025?><grupo_datos><dato>2023</dato></grupo_datos>", "2023"},
      {"counted in 8-bit characters after the conversion", "<g>Año 2023</g>", "A\xF1o "},
      {"a character Windows-1252 lacks is one \"?\"", "<g>&#937;2023</g>", "?202"},
  };
  // SCOPED_TRACE labels any failure with the case's description, and the loop carries on through
  // every case after a mismatch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(YearOf(c.block), c.year);
  }
}

// Each document lacks a usable first element in BLOQUE_DATOS: the block is missing, the root has
// another name, the block is empty, or it holds only whitespace. Every one of them must throw
// TravalenError, and the message must name the file, the block and the academic year.
TEST(AcademicYear, ADocumentWithoutItStopsWithAClearMessage) {
  const char* const documents[] = {
      "<SERVICIO><OTRO/></SERVICIO>",
      "<EXPORTACION><BLOQUE_DATOS><g>2023</g></BLOQUE_DATOS></EXPORTACION>",
      "<SERVICIO><BLOQUE_DATOS/></SERVICIO>",
      "<SERVICIO><BLOQUE_DATOS>\n  \n</BLOQUE_DATOS></SERVICIO>",
  };
  for (const char* xml : documents) {
    SCOPED_TRACE(xml);
    // These documents are plain ASCII, so they are parsed without the Latin-1 conversion YearOf
    // needs.
    auto doc = SenecaDocument::Parse(xml, "Horarios.xml");
    try {
      AcademicYear(doc->Raw(), doc->Name());
      // This is reached only when AcademicYear returns normally; ADD_FAILURE records the failure
      // without leaving the loop, so the remaining documents are still checked.
      ADD_FAILURE() << "no error";
    } catch (const TravalenError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("«Horarios.xml»"), std::string::npos) << message;
      EXPECT_NE(message.find("BLOQUE_DATOS"), std::string::npos) << message;
      EXPECT_NE(message.find("año académico"), std::string::npos) << message;
    }
  }
}

// The result sits next to the input under the same name prefixed with "ResultadoVelmora", and the
// extension keeps its original case.
TEST(ImportResultPath, PrefixesTheFileNameInTheSameFolder) {
  EXPECT_EQ(ImportResultPath("/datos/seneca/Horarios.xml"),
            fs::path("/datos/seneca/ResultadoVelmoraHorarios.xml"));
  EXPECT_EQ(ImportResultPath("Horarios.XML"), fs::path("ResultadoVelmoraHorarios.XML"));
}

// Everything around the root survives in its place; the root itself is all new.
TEST(ImportFrame, KeepsTopLevelNodesDeclarationAndEncoding) {
  ImportRun run;
  AppendRows(run.exchange,
             {"PROFT", {"ABREV", "X_EMPLEADO", "F_TOMAPOS"}, {{"ANA", "Martínez", "01/09/2020"}}});
  AppendRows(run.exchange,
             {"SOLUC", {"PROF", "DIA", "HORA", "AULA"}, {{"ANA", "1", "1", "Aula €"}}});
  // The input carries a declaration, a comment and a processing instruction before the root, and
  // one comment after it. The old root has an extra attribute, old blocks and an OTRO child, so
  // the checks below can tell which parts are carried over and which are dropped.
  WriteFile(run.xml, Utf8ToLatin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                  "<!-- exportación de Séneca -->\n"
                                  "<?velmora marca?>\n"
                                  "<SERVICIO modulo=\"HORARIOS\" tipo=\"E\" autor=\"SENECA\" "
                                  "fecha=\"16/01/2024 20:59:15\" extra=\"x\">\n"
                                  "  <BLOQUE_DATOS>\n"
                                  "    <grupo_datos seq=\"ANNO_ACADEMICO\"><dato>2023</dato>"
                                  "</grupo_datos>\n"
                                  "    <grupo_datos seq=\"CURSOS_DEL_CENTRO\" registros=\"1\">"
                                  "<grupo_datos><dato>CURSO_VIEJO</dato></grupo_datos>"
                                  "</grupo_datos>\n"
                                  "    <grupo_datos seq=\"EMPLEADOS\" registros=\"1\">"
                                  "<grupo_datos><dato>Martínez</dato><dato>x</dato></grupo_datos>"
                                  "</grupo_datos>\n"
                                  "  </BLOQUE_DATOS>\n"
                                  "  <OTRO>resto</OTRO>\n"
                                  "</SERVICIO>\n"
                                  "<!-- después -->\n"));
  run.Run();
  ASSERT_EQ(run.port.OnlyMessage(), "Proceso finalizado");
  const std::string bytes = ReadFile(run.result);

  // The expected head puts the comment from after the old root ahead of the new root, and changes
  // tipo to "I" and autor to "VELMORA". It stops at fecha's opening quote because the date depends
  // on when the test runs.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<!-- exportaci\xF3n de S\xE9neca -->\n"
      "<?velmora marca?>\n"
      "<!-- despu\xE9s -->\n"
      "<SERVICIO modulo=\"HORARIOS\" tipo=\"I\" autor=\"VELMORA\" fecha=\"";
  ASSERT_EQ(bytes.substr(0, head.size()), head);
  // Latin-1 bytes for the accents, and a character Latin-1 lacks kept as a reference.
  EXPECT_NE(bytes.find("<dato nombre_dato=\"X_EMPLEADO\">Mart\xEDnez</dato>"), std::string::npos);
  // "€" has no Latin-1 byte, so it must be written as a numeric character reference, while "í"
  // becomes the single byte 0xED.
  EXPECT_NE(bytes.find("<dato nombre_dato=\"X_DEPENDENCIA\">Aula &#8364;</dato>"),
            std::string::npos);
  // 0xC3 starts the UTF-8 encoding of accented letters such as "í", so finding it would mean UTF-8
  // text leaked into the Latin-1 file.
  EXPECT_EQ(bytes.find("\xC3"), std::string::npos) << "no UTF-8 in a Latin-1 file";
  // Nothing of the old root: its attributes, blocks and other children are gone.
  for (const char* gone : {"SENECA", "extra", "CURSO_VIEJO", "OTRO", "resto", "tipo=\"E\""})
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
  // No indentation inside the new root: it is written on one line.
  const std::string root = bytes.substr(bytes.find("<SERVICIO"));
  // The only newline from the root onward must be the file's final byte.
  EXPECT_EQ(root.find('\n'), root.size() - 1);

  const ImportResult result = ReadImportResult(run.result);
  // That is modulo, tipo, autor and fecha; the input's extra attribute is not carried over.
  EXPECT_EQ(result.rootAttributes, 4u);
#ifdef _WIN32
  // The user's own date and time format: the same text the platform gives for now.
  EXPECT_EQ(result.fecha.substr(0, 4), NowAsFecha().substr(0, 4)) << result.fecha;
#else
  // Elsewhere fecha must match the pattern dd/mm/yyyy hh:mm:ss.
  EXPECT_TRUE(std::regex_match(result.fecha, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
      << result.fecha;
#endif
  EXPECT_EQ(result.year, "2023");
  // A single SOLUC row was planted, so the timetable block reports one record.
  EXPECT_EQ(result.timetableRegistros, "1");
  ASSERT_EQ(result.teachers.size(), 1u);
  ASSERT_EQ(result.teachers[0].activities.size(), 1u);
  // ReadImportResult returns decoded text, so the reference written at 276 reads back as "€".
  EXPECT_EQ(result.teachers[0].activities[0]["X_DEPENDENCIA"], "Aula €");
  // These dates come from the fixture's first PERIODOS row, since this test adds no calendar of
  // its own.
  EXPECT_EQ(result.teachers[0].activities[0]["F_INICIO"], "15/09/2023");
  EXPECT_EQ(result.teachers[0].activities[0]["F_FIN"], "21/06/2024");
}

// Without a declaration the output gains a UTF-8 one ahead of the kept comment, and "Martínez" is
// written as raw UTF-8, the same bytes as the input.
TEST(ImportFrame, AnInputWithoutDeclarationGivesUtf8WithOne) {
  ImportRun run;
  AppendRows(run.exchange, {"PROFT", {"ABREV", "X_EMPLEADO"}, {{"ANA", "Martínez"}}});
  WriteFile(run.xml,
            "<!-- sin declaración -->\n<SERVICIO><BLOQUE_DATOS><g>2023</g>"
            "<grupo_datos seq=\"EMPLEADOS\"><grupo_datos><dato>Martínez</dato><dato/>"
            "</grupo_datos></grupo_datos></BLOQUE_DATOS></SERVICIO>");
  run.Run();
  ASSERT_EQ(run.port.OnlyMessage(), "Proceso finalizado");
  const std::string bytes = ReadFile(run.result);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- sin declaración -->\n<SERVICIO ";
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  EXPECT_NE(bytes.find("Martínez"), std::string::npos);
}

// The school year is the first row's; a later row (a second term, an older year left
// behind) does not count, whichever dates it holds.
TEST(ImportFrame, TheDatesComeFromTheFirstCalendarRow) {
  ImportRun run;  // its first PERIODOS row: 15/09/2023 to 21/06/2024
  // The appended row comes after the fixture's own row, so it is the second calendar row; both
  // SOLUC activities must still carry the first row's dates.
  AppendRows(
      run.exchange,
      {"PERIODOS", {"CURSOANNO", "F_INICIO", "F_FIN"}, {{"2023", "08/01/2024", "30/06/2025"}}});
  AppendRows(run.exchange, {"PROFT", {"ABREV"}, {{"ANA"}}});
  AppendRows(run.exchange,
             {"SOLUC", {"PROF", "DIA", "HORA"}, {{"ANA", "1", "1"}, {"ANA", "2", "1"}}});
  run.Run();
  ASSERT_EQ(run.port.OnlyMessage(), "Proceso finalizado");
  const ImportResult result = ReadImportResult(run.result);
  ASSERT_EQ(result.teachers.size(), 1u);
  ASSERT_EQ(result.teachers[0].activities.size(), 2u);
  for (const ActivityBlock& block : result.teachers[0].activities) {
    EXPECT_EQ(block["F_INICIO"], "15/09/2023");
    EXPECT_EQ(block["F_FIN"], "21/06/2024");
  }
}

// A table the run cannot do without, empty, or a calendar without real dates: refused
// before anything is written, the table named and what to do said; an earlier result
// stays as it was.
TEST(ImportTables, EmptyOrWithoutDatesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::vector<std::string> inMessage;
  };
  // Builds a planter that recreates PERIODOS.DBF with no rows and then adds the given row; an
  // empty vector leaves the table empty, which is the "without rows" case.
  auto periods = [](std::vector<std::string> row) {
    return [row](const fs::path& dir) {
      CreateExchangeTable(dir, "PERIODOS.DBF");
      if (!row.empty()) AppendRows(dir, {"PERIODOS", {"CURSOANNO", "F_INICIO", "F_FIN"}, {row}});
    };
  };
  const Case cases[] = {
      {"PROFT without rows",
       [](const fs::path& dir) { CreateExchangeTable(dir, "PROFT.DBF"); },
       {"La tabla PROFT.DBF", "no tiene filas", "Exporte de nuevo"}},
      {"SOLUC without rows",
       [](const fs::path& dir) {
         // SOLUC is rebuilt with its three fields and no rows; the expected advice differs from
         // PROFT's because a timetable that was never computed has to be calculated rather than
         // exported again.
         CreateTable(dir, "SOLUC.DBF",
                     {{"PROF", FieldKind::Text, 10},
                      {"DIA", FieldKind::Integer, 2},
                      {"HORA", FieldKind::Integer, 2}});
       },
       {"La tabla SOLUC.DBF", "no tiene filas", "Calcule el horario en Velmora"}},
      {"PERIODOS without rows", periods({}), {"La tabla PERIODOS.DBF", "no tiene filas"}},
      {"PERIODOS with empty dates",
       periods({"2023", "", ""}),
       {"PERIODOS.DBF", "no trae fechas válidas", "F_INICIO «»"}},
      {"a day that does not exist",
       periods({"2023", "31/09/2023", "21/06/2024"}),
       {"F_INICIO «31/09/2023»", "dd/mm/aaaa"}},
      {"not a date", periods({"2023", "15/09/2023", "junio"}), {"F_FIN «junio»"}},
      {"the end before the start",
       periods({"2023", "21/06/2024", "15/09/2023"}),
       {"la primera antes que la segunda"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportRun run;
    AppendRows(run.exchange, {"PROFT", {"ABREV"}, {{"ANA"}}});
    AppendRows(run.exchange, {"SOLUC", {"PROF", "DIA", "HORA"}, {{"ANA", "1", "1"}}});
    // The full export is written first and the case's table then replaces one file of it, so every
    // other table is still valid and the refusal can only come from the planted one.
    run.WriteExportOfTables();
    c.plant(run.exchange);
    run.tablesAsWritten = true;
    // A result file that already exists before the run, so the check at 395 proves that a refused
    // run leaves it untouched.
    WriteFile(run.result, "anterior");
    run.Run();
    const std::string message = run.port.OnlyMessage();
    for (const std::string& text : c.inMessage)
      EXPECT_NE(message.find(text), std::string::npos) << message;
    EXPECT_NE(message.find("No se ha escrito nada."), std::string::npos) << message;
    EXPECT_EQ(run.session.TransformResult, 0);
    EXPECT_EQ(ReadFile(run.result), "anterior");
  }
}

// Dates of another academic year than the export's would reach Séneca in every activity.
TEST(ImportTables, CalendarDatesOutsideTheExportsYearAreAnError) {
  ImportRun run;
  AppendRows(run.exchange, {"PROFT", {"ABREV"}, {{"ANA"}}});
  AppendRows(run.exchange, {"SOLUC", {"PROF", "DIA", "HORA"}, {{"ANA", "0", "0"}}});
  // Recreating PERIODOS.DBF removes the fixture's default row, so the row appended next is the
  // first calendar row and the one the run uses.
  CreateExchangeTable(run.exchange, "PERIODOS.DBF");
  AppendRows(
      run.exchange,
      {"PERIODOS", {"CURSOANNO", "F_INICIO", "F_FIN"}, {{"2023", "15/09/2023", "01/09/2024"}}});
  run.Run();
  // A dates problem ends in a report of findings rather than a stopping message; if that is not
  // the case, the run's only message is printed to explain why.
  ASSERT_EQ(run.port.reports.size(), 1u) << run.port.OnlyMessage();
  std::vector<const Finding*> outside;
  // Only DatesOutsideYear findings are counted; any other findings in the report are ignored.
  for (const Finding& f : run.port.reports[0].report.findings)
    if (f.category == FindingCategory::DatesOutsideYear) outside.push_back(&f);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0]->severity, Severity::Error);
  EXPECT_EQ(outside[0]->item, "PERIODOS.DBF");
  // F_INICIO 15/09/2023 lies inside the 2023 year, so only F_FIN is named, together with
  // 31/08/2024, the last date the detail gives as allowed.
  EXPECT_NE(outside[0]->detail.find("F_FIN «01/09/2024»"), std::string::npos) << outside[0]->detail;
  EXPECT_NE(outside[0]->detail.find("31/08/2024"), std::string::npos) << outside[0]->detail;
}

}  // namespace
}  // namespace travalen::test
