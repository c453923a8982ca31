// The import document checked against the export it comes from, tables of another export
// refused, control characters refused, and what the report says about the timetable.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ImportFixture.h"
#include "SenecaBuilder.h"

namespace travalen::test {
namespace {

// The export of a small school: two teachers, two slots, one room, one unit, two subjects
// of one course, and activities that require a unit or a subject.
std::vector<SenecaBlock> SchoolExport() {
  return {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
          {"CURSOS_DEL_CENTRO", {{"2001", "1º de E.S.O."}}},
          {"MATERIAS", {{"2001", "500", "Matemáticas", "4"}, {"2001", "600", "Lengua", "4"}}},
          {"ACTIVIDADES",
           {{"S", "1", "Docencia", "N", "N"},
            {"N", "44", "Guardia", "N", "N"},
            {"S", "70", "Tutoría", "S", "N"},
            {"S", "80", "Refuerzo", "N", "S"}}},
          {"DEPENDENCIAS", {{"A01", "Aula 1"}}},
          {"TRAMOS_HORARIOS", {{"T11", "1ª", "480", "540"}, {"T12", "2ª", "540", "1000"}}},
          {"UNIDADES", {{"U1", "1ºA", "2001"}}},
          {"EMPLEADOS",
           {{"1001", "01/09/2020", "Matemáticas", "Pérez", "Gil", "Ana"},
            {"1002", "01/09/2021", "Lengua", "Ruiz", "", "Luis"}}}};
}

// The tables that export gave, and a timetable: Ana teaches Matemáticas to 1ºA in Aula 1
// in the first slot and Lengua (found through ASIGNOMT2 and GRUPOST) in the second; Luis
// is on duty in the second.
struct SchoolTables {
  std::vector<std::vector<std::string>> proft = {{"ANA", "Pérez Gil Ana", "1001", "01/09/2020"},
                                                 {"LUIS", "Ruiz Luis", "1002", "01/09/2021"}};
  std::vector<std::vector<std::string>> soluc = {{"ANA", "1", "1", "MAT", "ESO1A", "", "A01"},
                                                 {"ANA", "1", "2", "LEN", "ESO1A", "", ""},
                                                 {"LUIS", "1", "2", "GUA", "", "", ""}};
  std::vector<std::vector<std::string>> asigt = {{"MAT", "ESO1A", "500", "2001"}};
  std::vector<std::vector<std::string>> asignomt = {{"MAT", ""}, {"LEN", ""}, {"GUA", "44"}};
  std::vector<std::vector<std::string>> asignomt2 = {{"LEN", "600", "2001"}};
  std::vector<std::vector<std::string>> diashorast = {{"11", "T11", "1", "0480", "0540"},
                                                      {"12", "T12", "1", "0540", "1000"}};
  std::vector<std::vector<std::string>> grupost = {{"ESO1A", "U1", "2001"}};
  std::vector<std::vector<std::string>> periodos = {{"2023", "15/09/2023", "21/06/2024"}};

  void Write(const fs::path& dir) const {
    AppendRows(dir, {"PROFT", {"ABREV", "NOMBRE", "X_EMPLEADO", "F_TOMAPOS"}, proft});
    AppendRows(dir, {"SOLUC", {"PROF", "DIA", "HORA", "ASIG", "CODGRUPO", "TAREA", "AULA"}, soluc});
    AppendRows(dir, {"ASIGT", {"CASIG", "CGRUP", "CLAVE", "CLAVECURSO"}, asigt});
    AppendRows(dir, {"ASIGNOMT", {"COD", "CODTAREA"}, asignomt});
    AppendRows(dir, {"ASIGNOMT2", {"COD", "MATERIA", "OFERTAMATRI"}, asignomt2});
    AppendRows(dir,
               {"DIASHORAST", {"DIHO", "CODDIHO", "DIA", "HORADESDE", "HORAHASTA"}, diashorast});
    AppendRows(dir, {"GRUPOST", {"ABREV", "CLAVE", "CLAVECURSO"}, grupost});
    // PERIODOS anew: the fixture wrote a row already.
    CreateExchangeTable(dir, "PERIODOS.DBF");
    AppendRows(dir, {"PERIODOS", {"CURSOANNO", "F_INICIO", "F_FIN"}, periodos});
  }
};

struct SchoolRun {
  SchoolRun(const SchoolTables& tables, const std::vector<SenecaBlock>& exportBlocks) {
    tables.Write(run.exchange);
    WriteFile(run.xml, SenecaXml(exportBlocks));
  }
  const ConversionReport* Report() const {
    return run.port.reports.size() == 1 ? &run.port.reports.front().report : nullptr;
  }
  ImportRun run;
};

std::vector<const Finding*> Errors(const ConversionReport& report) {
  std::vector<const Finding*> errors;
  for (const Finding& f : report.findings)
    if (f.severity == Severity::Error) errors.push_back(&f);
  return errors;
}

std::vector<const Finding*> Of(const ConversionReport& report, FindingCategory category) {
  std::vector<const Finding*> found;
  for (const Finding& f : report.findings)
    if (f.category == category) found.push_back(&f);
  return found;
}

TEST(CrossCheck, TheSchoolChecksClean) {
  SchoolRun school(SchoolTables{}, SchoolExport());
  school.run.Run();
  ASSERT_NE(school.Report(), nullptr) << school.run.port.OnlyMessage();
  EXPECT_TRUE(Errors(*school.Report()).empty());
  EXPECT_FALSE(school.Report()->HasErrors());
}

TEST(CrossCheck, EachPlantedFaultIsExactlyThatErrorNamingTeacherDaySlotGroupAndSubject) {
  struct Case {
    const char* what;
    std::function<void(SchoolTables&, std::vector<SenecaBlock>&)> plant;
    FindingCategory expected;
    std::vector<std::string> inDetail;
    const char* teacher = "Profesor «ANA» Pérez Gil Ana (empleado 1001)";
    std::size_t blocks = 1;  // the activity blocks the fault reaches
  };
  auto block = [](std::vector<SenecaBlock>& blocks, const char* seq) -> SenecaBlock& {
    for (SenecaBlock& b : blocks)
      if (b.seq == seq) return b;
    throw std::logic_error(seq);
  };
  const Case cases[] = {
      {"an employee key the export does not have",
       [](SchoolTables& t, auto&) { t.proft[1][2] = "9999"; },
       FindingCategory::UnknownEmployee,
       {"X_EMPLEADO «9999»"},
       "Profesor «LUIS» Ruiz Luis (empleado 9999)"},
      {"a date of taking up the post that is not the export's",
       [](SchoolTables& t, auto&) { t.proft[1][3] = "02/09/2021"; },
       FindingCategory::TakingUpDiffers,
       {"F_TOMAPOS «02/09/2021»", "«01/09/2021»"},
       "Profesor «LUIS» Ruiz Luis (empleado 1002)"},
      {"an employee key cut to its field's width",
       [&](SchoolTables& t, auto& b) {
         block(b, "EMPLEADOS").records[1][0] = "10020000001";
         t.proft[1][2] = "1002000000";
       },
       FindingCategory::UnknownEmployee,
       {"X_EMPLEADO «1002000000» es la clave «10020000001» de EMPLEADOS cortada"},
       "Profesor «LUIS» Ruiz Luis (empleado 1002000000)"},
      {"placed entries of a PROF that is no PROFT teacher, but for the letter case",
       [](SchoolTables& t, auto&) { t.soluc[2][0] = "luis"; },
       FindingCategory::UnknownTeacherInSolution,
       {"no es ningún profesor de PROFT", "«LUIS»", "SOLUC fila 3 (ASIG «GUA»",
        "1 entrada colocada no llegará"},
       "PROF «luis»"},
      {"a slot code the export does not have",
       [](SchoolTables& t, auto&) { t.diashorast[0][1] = "T99"; },
       FindingCategory::UnknownTimeSlot,
       {"X_TRAMO «T99»", "día 1", "tramo «T99»", "grupo «ESO1A»", "materia «MAT»"}},
      {"a start time that is not the slot's",
       [](SchoolTables& t, auto&) { t.diashorast[0][3] = "0485"; },
       FindingCategory::TimesDifferFromSlot,
       {"N_HORINI «0485»", "«480»", "día 1", "tramo «1ª»", "grupo «ESO1A»", "materia «MAT»"}},
      {"an end time that is not the slot's",
       [](SchoolTables& t, auto&) { t.diashorast[0][4] = "0100"; },
       FindingCategory::TimesDifferFromSlot,
       {"N_HORFIN «0100»", "tramo «1ª»", "materia «MAT»"}},
      {"a room the export does not have",
       [](SchoolTables& t, auto&) { t.soluc[0][6] = "A99"; },
       FindingCategory::UnknownRoom,
       {"X_DEPENDENCIA «A99»", "día 1", "tramo «1ª»", "grupo «ESO1A»", "materia «MAT»"}},
      {"an activity the export does not have",
       [](SchoolTables& t, auto&) { t.soluc[0][5] = "99"; },
       FindingCategory::UnknownActivity,
       {"X_ACTIVIDAD «99»", "tramo «1ª»", "materia «MAT»"}},
      {"a unit the export lists with another course",
       [&](SchoolTables&, auto& b) { block(b, "UNIDADES").records[0][2] = "2002"; },
       FindingCategory::UnknownUnitForCourse,
       {"X_UNIDAD «U1»", "X_OFERTAMATRIG «2001»", "grupo «ESO1A»"},
       "Profesor «ANA» Pérez Gil Ana (empleado 1001)",
       2},
      {"a subject the export lists with another course",
       [&](SchoolTables&, auto& b) { block(b, "MATERIAS").records[0][0] = "2002"; },
       FindingCategory::UnknownSubjectForCourse,
       {"X_MATERIAOMG «500»", "X_OFERTAMATRIG «2001»", "materia «MAT»"}},
      {"an activity that requires a unit, without one",
       [](SchoolTables& t, auto&) { t.soluc[2][5] = "70"; },
       FindingCategory::MissingRequiredUnit,
       {"«70»", "X_UNIDAD", "tramo «2ª»", "materia «GUA»"},
       "Profesor «LUIS» Ruiz Luis (empleado 1002)"},
      {"an activity that requires a subject, without one",
       [](SchoolTables& t, auto&) { t.soluc[2][5] = "80"; },
       FindingCategory::MissingRequiredSubject,
       {"«80»", "X_MATERIAOMG", "tramo «2ª»"},
       "Profesor «LUIS» Ruiz Luis (empleado 1002)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchoolTables tables;
    std::vector<SenecaBlock> blocks = SchoolExport();
    c.plant(tables, blocks);
    SchoolRun school(tables, blocks);
    school.run.Run();
    ASSERT_NE(school.Report(), nullptr) << school.run.port.OnlyMessage();
    EXPECT_EQ(school.run.session.TransformResult, 1) << "the document is still saved";
    EXPECT_TRUE(fs::exists(school.run.result));
    const auto errors = Errors(*school.Report());
    ASSERT_EQ(errors.size(), c.blocks);
    for (const Finding* error : errors) {
      EXPECT_EQ(error->category, c.expected);
      EXPECT_EQ(error->item, c.teacher);
    }
    for (const std::string& text : c.inDetail)
      EXPECT_NE(errors[0]->detail.find(text), std::string::npos) << errors[0]->detail;
    EXPECT_EQ(&school.Report()->findings.front(), errors[0]) << "the errors lead the report";
  }
}

// Every key of PROFT cut to its field's width: the tables are still this export's, and
// each teacher is told why the timetable cannot go back.
TEST(ForeignTables, KeysCutToTheirFieldAreNamedAsSuchNotAsAnotherExport) {
  SchoolTables tables;
  std::vector<SenecaBlock> blocks = SchoolExport();
  for (SenecaBlock& b : blocks)
    if (b.seq == "EMPLEADOS")
      for (auto& record : b.records) record[0] += "000000123";
  tables.proft[0][2] = "1001000000";
  tables.proft[1][2] = "1002000000";
  SchoolRun school(tables, blocks);
  school.run.Run();
  ASSERT_NE(school.Report(), nullptr) << school.run.port.OnlyMessage();
  const auto cut = Of(*school.Report(), FindingCategory::UnknownEmployee);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_NE(cut[0]->detail.find("«1001000000» es la clave «1001000000123»"), std::string::npos)
      << cut[0]->detail;
}

TEST(CrossCheck, TheSameExportInTheOtherMaterialsOrderChecksClean) {
  std::vector<SenecaBlock> blocks = SchoolExport();
  for (SenecaBlock& block : blocks) {
    if (block.seq != "MATERIAS") continue;
    block.names = {"X_OFERTAMATRIG", "D_MATERIAC", "X_MATERIAOMG", "N_HORAS"};
    for (auto& record : block.records) std::swap(record[1], record[2]);
  }
  SchoolRun school(SchoolTables{}, blocks);
  school.run.Run();
  ASSERT_NE(school.Report(), nullptr) << school.run.port.OnlyMessage();
  EXPECT_TRUE(Errors(*school.Report()).empty());
}

// What the person had before this run: a result that must survive a refused one.
void ExpectRefusedAndEarlierResultKept(const ImportRun& run, const std::string& earlier,
                                       const std::vector<std::string>& inMessage) {
  ASSERT_EQ(run.port.messages.size(), 1u);
  EXPECT_EQ(run.port.messages[0].second, MessageKind::Error);
  for (const std::string& text : inMessage)
    EXPECT_NE(run.port.messages[0].first.find(text), std::string::npos)
        << run.port.messages[0].first;
  EXPECT_TRUE(run.port.reports.empty());
  EXPECT_EQ(run.session.TransformResult, 0);
  EXPECT_EQ(ReadFile(run.result), earlier) << "the earlier result stays byte for byte";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(run.temp.path()))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 2u) << "the input and the earlier result, no temporary left";
}

// An earlier, good result of the same school.
std::string EarlierResult() {
  SchoolRun school(SchoolTables{}, SchoolExport());
  school.run.Run();
  EXPECT_EQ(school.run.session.TransformResult, 1);
  return ReadFile(school.run.result);
}

TEST(ForeignTables, TablesOfAnotherSchoolAreRefusedBeforeAnythingIsWritten) {
  const std::string earlier = EarlierResult();
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    bool refused;
  } const cases[] = {
      {"no teacher of the tables in the document", {"7001", "7002", "7003"}, true},
      {"one of three", {"1001", "7002", "7003"}, true},
      {"half of them", {"1001", "7002"}, false},
      {"blank keys aside: one of one", {"1001", "", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchoolTables tables;
    tables.proft.clear();
    for (std::size_t i = 0; i < c.keys.size(); ++i)
      tables.proft.push_back({i == 0 ? "ANA" : "P" + std::to_string(i), "", c.keys[i], ""});
    SchoolRun school(tables, SchoolExport());
    WriteFile(school.run.result, earlier);
    school.run.Run();
    if (!c.refused) {
      EXPECT_EQ(school.run.session.TransformResult, 1);
      continue;
    }
    ExpectRefusedAndEarlierResultKept(
        school.run, earlier,
        {"no son de este documento", "PROFT.DBF", "Horarios.xml", "Ejecute de nuevo «exportar»"});
  }
}

TEST(ControlCharacters, AnyTextGoingIntoTheDocumentIsRefusedNamingTableRowAndField) {
  const std::string earlier = EarlierResult();
  const std::string nul(
      "1\0"
      "001",
      5);
  struct Case {
    const char* table;
    const char* field;
    int row;  // from 1
    std::function<void(SchoolTables&)> plant;
  } const cases[] = {
      {"PROFT", "X_EMPLEADO", 1, [&](SchoolTables& t) { t.proft[0][2] = nul; }},
      {"PROFT", "F_TOMAPOS", 2, [](SchoolTables& t) { t.proft[1][3] = "01/09\x1B/2021"; }},
      {"PERIODOS", "F_INICIO", 1, [](SchoolTables& t) { t.periodos[0][1] = "15/09\x01/2023"; }},
      {"PERIODOS", "F_FIN", 1, [](SchoolTables& t) { t.periodos[0][2] = "\x02"; }},
      {"ASIGT", "CLAVE", 1,
       [](SchoolTables& t) {
         t.asigt[0][2] =
             "5\x7"
             "00";
       }},
      {"ASIGT", "CLAVECURSO", 1, [&](SchoolTables& t) { t.asigt[0][3] = nul; }},
      {"ASIGNOMT", "CODTAREA", 3, [](SchoolTables& t) { t.asignomt[2][1] = "4\x1F"; }},
      {"ASIGNOMT2", "MATERIA", 1, [](SchoolTables& t) { t.asignomt2[0][1] = "6\x0B"; }},
      {"DIASHORAST", "DIA", 1, [](SchoolTables& t) { t.diashorast[0][2] = "1\x0C"; }},
      {"DIASHORAST", "CODDIHO", 2, [&](SchoolTables& t) { t.diashorast[1][1] = nul; }},
      {"DIASHORAST", "HORADESDE", 1,
       [](SchoolTables& t) {
         t.diashorast[0][3] =
             "04\x1"
             "80";
       }},
      {"DIASHORAST", "HORAHASTA", 2, [](SchoolTables& t) { t.diashorast[1][4] = "\x10"; }},
      {"GRUPOST", "CLAVE", 1, [&](SchoolTables& t) { t.grupost[0][1] = "U\x03"; }},
      {"GRUPOST", "CLAVECURSO", 1, [&](SchoolTables& t) { t.grupost[0][2] = nul; }},
      {"SOLUC", "TAREA", 1, [](SchoolTables& t) { t.soluc[0][5] = "\x1C"; }},
      {"SOLUC", "AULA", 3, [](SchoolTables& t) { t.soluc[2][6] = "A\x01"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.field);
    SchoolTables tables;
    c.plant(tables);
    SchoolRun school(tables, SchoolExport());
    WriteFile(school.run.result, earlier);
    school.run.Run();
    ExpectRefusedAndEarlierResultKept(
        school.run, earlier,
        {"En la tabla " + std::string(c.table) + ", fila " + std::to_string(c.row) + ", el campo " +
             c.field + " lleva un carácter de control",
         "vuelva a importar"});
    if (std::string(c.table) != "SOLUC") {
      EXPECT_EQ(school.run.port.messages[0].first.find("Calcule de nuevo"), std::string::npos);
    }
  }
}

TEST(TimetableReport, AJointLessonOfSeveralGroupsIsNoClash) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> soluc;
    bool clash;
  } const cases[] = {
      {"one teacher, one room, one subject, three groups",
       {{"ANA", "1", "1", "MAT", "ESO1A", "", "A01"},
        {"ANA", "1", "1", "MAT", "ESO1B", "", "A01"},
        {"ANA", "1", "1", "MAT", "ESO1C", "", "A01"}},
       false},
      {"another room",
       {{"ANA", "1", "1", "MAT", "ESO1A", "", "A01"}, {"ANA", "1", "1", "MAT", "ESO1B", "", "A02"}},
       true},
      {"another subject",
       {{"ANA", "1", "1", "MAT", "ESO1A", "", "A01"}, {"ANA", "1", "1", "LEN", "ESO1B", "", "A01"}},
       true},
      {"another activity",
       {{"ANA", "1", "1", "MAT", "ESO1A", "", "A01"},
        {"ANA", "1", "1", "MAT", "ESO1B", "44", "A01"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchoolTables tables;
    tables.soluc = c.soluc;
    ImportRun run;
    tables.Write(run.exchange);
    run.Run();
    ASSERT_EQ(run.port.reports.size(), 1u) << run.port.OnlyMessage();
    const auto twice = Of(run.port.reports[0].report, FindingCategory::TeacherTwiceInSlot);
    ASSERT_EQ(twice.size(), c.clash ? 1u : 0u);
    if (c.clash) {
      EXPECT_EQ(twice[0]->item.rfind("Profesor «ANA»", 0), 0u);
    }
  }
}

TEST(TimetableReport, EntriesNotPlacedOnADayAreAWarningNamingTeacherSubjectAndGroup) {
  SchoolTables tables;
  tables.soluc = {{"ANA", "1", "1", "MAT", "ESO1A", "", "A01"},
                  {"ANA", "0", "2", "LEN", "ESO1A", "", ""},
                  {"ANA", "0", "3", "MAT", "ESO1B", "", ""},
                  {"LUIS", "1", "2", "GUA", "", "", ""}};
  ImportRun run;
  tables.Write(run.exchange);
  run.Run();
  ASSERT_EQ(run.port.reports.size(), 1u) << run.port.OnlyMessage();
  const auto unplaced = Of(run.port.reports[0].report, FindingCategory::UnplacedEntries);
  ASSERT_EQ(unplaced.size(), 1u);
  EXPECT_EQ(unplaced[0]->severity, Severity::Warning);
  EXPECT_EQ(unplaced[0]->item, "Profesor «ANA» Pérez Gil Ana (empleado 1001)");
  for (const char* text : {"2 entradas sin colocar", "materia «LEN», grupo «ESO1A» (SOLUC fila 2)",
                           "materia «MAT», grupo «ESO1B» (SOLUC fila 3)", "no llegarán a Séneca"})
    EXPECT_NE(unplaced[0]->detail.find(text), std::string::npos) << unplaced[0]->detail;
  EXPECT_EQ(ReadImportResult(run.result).teachers.at(0).registros, "1");
}

}  // namespace
}  // namespace travalen::test
