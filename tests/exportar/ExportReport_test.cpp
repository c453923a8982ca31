// What an exportar run reports: rows per table and a finding for everything worth a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ExportFixtures.h"
#include "exchange/Platform.h"
#include "exportar/Assignments.h"
#include "exportar/Exportar.h"
#include "job/ConversionReport.h"

namespace travalen {
namespace {

using test::FakePort;
using test::FillCourseLevels;
using test::ReadRows;
using test::SenecaBlock;
using test::SourceDir;
using test::StepFixture;
using test::TempDir;
using test::WriteExchangeTable;
using test::WriteSeneca;
using test::WriteSubjectLookup;

// The tables in the order the report must list them.
const std::vector<std::string> kTables = {"PERIODOS.DBF",  "CURSOST.DBF", "ASIGNOMT.DBF",
                                          "ASIGNOMT2.DBF", "PROFT.DBF",   "AULAT.DBF",
                                          "GRUPOST.DBF",   "ASIGT.DBF",   "DIASHORAST.DBF"};

// A completed run over a document, with the levels the dialog is given.
struct ReportedRun {
  ReportedRun(const std::filesystem::path& xml,
              const std::map<std::string, std::pair<std::string, std::string>>& levels,
              const std::vector<test::Row>& lookup = {}) {
    // Each run writes into its own VTEMP folder under a fresh temporary folder.
    session.exchangeDir = dir / "VTEMP";
    session.subjectLookupTable = WriteSubjectLookup(dir / "SENEMATERIAS.DBF", lookup);
    // In mode 2 the run closes the window once it ends, so the test can check that the report
    // comes before the close.
    session.HostLaunched = 2;
    port.file = xml;
    // The person leaves courses out and closes the dialog: the run goes on without them.
    port.dialog = [levels](const std::filesystem::path& table, int) {
      FillCourseLevels(table, levels);
      return CourseDialogResult{};
    };
    BExportarClick(session, port);
  }
  const ConversionReport& Report() const {
    // Zero reports or more than one both fail the test here, so Report() also checks that the
    // report was shown exactly once.
    if (port.reports.size() != 1) throw std::runtime_error("no single report shown");
    return port.reports.front().report;
  }
  // The items of one kind of finding, in order.
  std::vector<std::string> Items(FindingCategory category) const {
    // Items keep the order of the report's findings, filtered to one category.
    std::vector<std::string> items;
    for (const Finding& f : Report().findings)
      if (f.category == category) items.push_back(f.item);
    return items;
  }

  TempDir dir;
  Session session;
  FakePort port;
};

TEST(ExportReport, IsShownOnceAfterTheLastMessageAndBeforeTheWindowCloses) {
  TempDir source;
  const auto xml = source / "seneca.xml";
  std::filesystem::copy_file(SourceDir() / "data/sample/seneca-export.xml", xml);
  ReportedRun run(xml, {{"224318", {"ESO", "1"}},
                        {"224319", {"ESO", "2"}},
                        {"224321", {"ESO", "3"}},
                        {"224322", {"ESO", "4"}},
                        {"226507", {"BCT", "1"}},
                        {"226508", {"BCT", "2"}}});
  ASSERT_EQ(run.port.reports.size(), 1u);
  // The report follows exactly one message ("Proceso finalizado") and comes before the window is
  // closed; the window is closed once in all.
  EXPECT_EQ(run.port.reports[0].messagesBefore, 1u);  // "Proceso finalizado"
  EXPECT_EQ(run.port.reports[0].closesBefore, 0);
  EXPECT_EQ(run.port.closes, 1);

  const ConversionReport& report = run.Report();
  EXPECT_EQ(report.direction, ConversionDirection::Exportar);
  // An exportar run writes tables, not a result file, so resultFile stays empty.
  EXPECT_TRUE(report.resultFile.empty());
  std::vector<std::string> names;
  // Each row count in the report must match the rows read back from the table it names.
  for (const TableRowCount& table : report.tables) {
    names.push_back(table.table);
    EXPECT_EQ(table.rows, ReadRows(run.session.exchangeDir / table.table).size()) << table.table;
  }
  EXPECT_EQ(names, kTables);

  // The sample's two pairs of teachers with the same initials, and nothing else to check.
  EXPECT_EQ(
      run.Items(FindingCategory::TeacherInitialsNumbered),
      (std::vector<std::string>{"Profesor «Gómez Luna Alberto»", "Profesor «del Río Vega Sara»"}));
  // Each ASIGNOMT row with ESTAREA "F" needs one code finding, either from the look-up table or
  // generated, so the two counts together equal these rows.
  std::size_t subjects = 0;
  for (const auto& row : ReadRows(run.session.exchangeDir / "ASIGNOMT.DBF"))
    subjects += row.at("ESTAREA") == "F";
  EXPECT_EQ(report.Count(FindingCategory::SubjectCodeFromLookup) +
                report.Count(FindingCategory::SubjectCodeGenerated),
            subjects);
  // Every finding except numbered teacher initials must be Information.
  for (const Finding& f : report.findings)
    if (f.category != FindingCategory::TeacherInitialsNumbered) {
      EXPECT_EQ(f.severity, Severity::Information) << CategoryId(f.category) << " " << f.item;
    }
}

TEST(ExportReport, NamesEveryRecordPassedOverAndEveryNameToCheck) {
  TempDir source;
  // Each record that is too short or empty is expected as a ShortRecord finding, numbered from 1
  // within its block. Examples are "solo" (courses record 2), {"c9"} (subjects 6), {"S"}
  // (activities 1), {"502"} (staff 3), {} (rooms 2) and {"u4"} (units 4).
  const auto xml = WriteSeneca(
      source / "seneca.xml",
      {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
       {"CURSOS_DEL_CENTRO",
        {{"c1", "1º de E.S.O."}, {"solo"}, {"c2", "2º de E.S.O."}, {"c3", "Otro"}}},
       {"MATERIAS",
        {{"c1", "10", "Matemáticas"},
         {"c1", "11", "Lengua Castellana y Literatura"},
         {"c2", "12", "Lengua Catalana y Literatura"},
         {"c1", "13", ""},
         {"c3", "14", "Física"},
         {"c9"}}},
       {"ACTIVIDADES", {{"S"}, {"S", "1", "Guardia"}}},
       {"DEPENDENCIAS", {{"1001", "Aula 1"}, {}}},
       {"JORNADAS_ESCOLARES", {{"1", "L", "08/09/2023", "21/06/2024"}}},
       {"TRAMOS_HORARIOS", {{"100", "1ª", "480", "540"}}},
       {"UNIDADES", {{"u1", "1ºA", "c1"}, {"u2", "2ºA", "c2"}, {"u3", "X", "c7"}, {"u4"}}},
       {"EMPLEADOS",
        {{"500", "01/09/2020", "Mat", "García", "López", "Ana"},
         {"501", "01/09/2021", "Mat", "Gómez", "Luna", "Alba"},
         {"502"}}}});
  // c2 is left without level: the dialog is closed with it missing.
  ReportedRun run(xml, {{"c1", {"ESO", "1"}}, {"c3", {"OTR", "1"}}},
                  {{{"NOMBRE", "Matemáticas"}, {"COD", "MAT"}, {"CODLARGO", "MATES"}}});
  // The findings go into the report, not into messages: the only message shown is the one the run
  // ends with.
  ASSERT_EQ(run.port.messages.size(), 1u);

  using C = FindingCategory;
  // Castellana and Catalana both reduce to LCL, so the second is numbered LC1. García López Ana
  // and Gómez Luna Alba both give GLA. Unit u3 names course c7, which does not exist. Física of c3
  // has no unit to go to.
  const std::vector<std::pair<C, std::vector<std::string>>> expected = {
      {C::ShortRecord,
       {"CURSOS_DEL_CENTRO, registro 2", "MATERIAS, registro 6", "ACTIVIDADES, registro 1",
        "EMPLEADOS, registro 3", "DEPENDENCIAS, registro 2", "UNIDADES, registro 4"}},
      {C::SubjectWithoutName, {"MATERIAS, registro 4"}},
      {C::SubjectCodeFromLookup, {"Materia «Matemáticas»"}},
      {C::SubjectCodeGenerated,
       {"Materia «Lengua Castellana y Literatura»", "Materia «Lengua Catalana y Literatura»",
        "Materia «Física»"}},
      {C::SubjectCodeNumbered, {"Materia «Lengua Catalana y Literatura»"}},
      {C::TeacherInitialsNumbered, {"Profesor «Gómez Luna Alba»"}},
      {C::CourseWithoutLevel, {"«c2» (2º de E.S.O.)"}},
      {C::UnitWithoutLevel, {"Unidad «u2» (2ºA)"}},
      {C::UnitWithoutCourse, {"Unidad «u3» (X)"}},
      {C::OfferWithoutGroups, {"Materia «Física» del curso «c3» (MATERIAS, registro 5)"}},
  };
  // Items are sorted before comparing, so only the set of items for each category is checked, not
  // their order.
  std::set<C> seen;
  for (const auto& [category, items] : expected) {
    SCOPED_TRACE(CategoryId(category));
    std::vector<std::string> got = run.Items(category);
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = items;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    seen.insert(category);
  }
  // Each finding must belong to a listed category, so any unexpected kind of finding fails the
  // test.
  for (const Finding& f : run.Report().findings)
    EXPECT_TRUE(seen.contains(f.category)) << CategoryId(f.category) << ": " << f.item;

  // The details say what became of each.
  for (const Finding& f : run.Report().findings) {
    if (f.category == C::SubjectCodeNumbered) {
      // The numbered subject's detail names the code it was given, «LC1».
      EXPECT_NE(f.detail.find("«LC1»"), std::string::npos) << f.detail;
    }
    if (f.category == C::UnitWithoutLevel) {
      // The unit of a course without a level still gets a letter, A, which the detail names.
      EXPECT_NE(f.detail.find("«A»"), std::string::npos);
    }
    if (f.category == C::UnitWithoutCourse) {
      // The unit whose course is unknown names that course key, «c7», in its detail.
      EXPECT_NE(f.detail.find("«c7»"), std::string::npos);
    }
  }
}

TEST(ExportReport, ASubjectWithoutShortCodeIsNotAssignedAndSaysSo) {
  // The document holds only MATERIAS, and the assignments step runs alone over the tables written
  // by hand below.
  StepFixture fixture({{"MATERIAS", {{"c1", "10", "Química"}, {"c1", "11", "Física"}}}});
  WriteExchangeTable(fixture.dir.path(), "ASIGNOMT.DBF",
                     {{{"COD", "FQ"}, {"NOMBRE", "Física"}}, {{"COD", ""}, {"NOMBRE", "Química"}}});
  WriteExchangeTable(fixture.dir.path(), "GRUPOST.DBF",
                     {{{"ABREV", "ESO1A"}, {"CLAVECURSO", "c1"}}});
  ConversionReport report;
  // With report set, this step's findings are collected here without a whole run.
  fixture.run.report = &report;
  LeeAsignaciones(fixture.run);
  // Only Física gets a row for the single c1 group; Química gets a SubjectNotAssigned finding
  // instead, naming MATERIAS record 1.
  EXPECT_EQ(ReadRows(fixture.Table("ASIGT.DBF")).size(), 1u);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].category, FindingCategory::SubjectNotAssigned);
  EXPECT_EQ(report.findings[0].item, "Materia «Química» del curso «c1» (MATERIAS, registro 1)");
}

// A key longer than its field is stored cut, and importar could not give its record back
// to Séneca: every one is said with the record, the field and the whole key; a key that
// fits is not.
TEST(ExportReport, EveryKeyCutToItsFieldIsSaid) {
  // The 13-character key is cut to "CURSO12345"; the same key also reaches GRUPOST through unit
  // u2.
  const std::string course = "CURSO12345678";          // CLAVE holds 10
  // Twenty characters fit MATERIA but not ASIGT's CLAVE, so this key is reported only for ASIGT.
  const std::string subject = "MATERIA1234567890123";  // MATERIA holds 20: fits
  const std::string offer = "212306";
  TempDir source;
  const auto xml = WriteSeneca(
      source / "seneca.xml",
      {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
       {"CURSOS_DEL_CENTRO", {{course, "1º de E.S.O."}, {"212306", "2º de E.S.O."}}},
       {"MATERIAS", {{offer, subject, "Matemáticas"}}},
       {"ACTIVIDADES", {{"S", "ACTIVIDAD123", "Guardia"}}},
       {"DEPENDENCIAS", {{"DEPENDENCIA1", "Aula 1"}}},
       {"JORNADAS_ESCOLARES", {{"1", "Jornada", "08/09/2023", "21/06/2024"}}},
       {"TRAMOS_HORARIOS", {{"TRAMO123456", "1ª", "480", "540"}}},
       {"UNIDADES", {{"UNIDAD12345", "1ºA", "212306"}, {"u2", "1ºB", course}}},
       {"EMPLEADOS", {{"28317520001", "01/09/2020", "Matemáticas", "García", "López", "Ana"}}}});
  // CURSOST holds the cut key, so the levels are given under its first 10 characters.
  ReportedRun run(xml, {{course.substr(0, 10), {"ESO", "1"}}, {"212306", {"ESO", "2"}}});
  std::vector<std::string> details;
  for (const Finding& f : run.Report().findings)
    if (f.category == FindingCategory::KeyCut) {
      EXPECT_EQ(f.severity, Severity::Warning);
      details.push_back(f.item + ": " + f.detail);
    }
  // The expected text names the whole key, the field, the table, a limit of 10 characters and the
  // kept prefix; the count is how many details match it exactly.
  const auto said = [&](const std::string& item, const std::string& field, const std::string& table,
                        const std::string& key) {
    const std::string expected = item + ": la clave «" + key + "» no cabe en " + field + " de " +
                                 table + " (10 caracteres) y se ha guardado «" + key.substr(0, 10) +
                                 "»; el horario de este registro no podrá volver a Séneca";
    return std::count(details.begin(), details.end(), expected);
  };
  EXPECT_EQ(said("CURSOS_DEL_CENTRO, registro 1 («1º de E.S.O.»)", "CLAVE", "CURSOST.DBF", course),
            1);
  EXPECT_EQ(said("ACTIVIDADES, registro 1 («Guardia»)", "CODTAREA", "ASIGNOMT.DBF", "ACTIVIDAD123"),
            1);
  EXPECT_EQ(said("EMPLEADOS, registro 1 (profesor «García López Ana»)", "X_EMPLEADO", "PROFT.DBF",
                 "28317520001"),
            1);
  EXPECT_EQ(said("DEPENDENCIAS, registro 1 («Aula 1»)", "DEPCENTRO", "AULAT.DBF", "DEPENDENCIA1"),
            1);
  EXPECT_EQ(said("UNIDADES, registro 1 («1ºA»)", "CLAVE", "GRUPOST.DBF", "UNIDAD12345"), 1);
  EXPECT_EQ(said("UNIDADES, registro 2 («1ºB»)", "CLAVECURSO", "GRUPOST.DBF", course), 1);
  EXPECT_EQ(said("TRAMOS_HORARIOS, tramo 1 («1ª»)", "CODDIHO", "DIASHORAST.DBF", "TRAMO123456"), 1);
  // ASIGT keeps the subject's key in 10 characters, ASIGNOMT2 in 20.
  EXPECT_EQ(said("Materia «Matemáticas» del curso «212306» (MATERIAS, registro 1)", "CLAVE",
                 "ASIGT.DBF", subject),
            1);
  // The eight keys above are the only cut ones: offer "212306" and the other short keys fit, so
  // they produce no finding.
  EXPECT_EQ(details.size(), 8u) << ::testing::PrintToString(details);
}

}  // namespace
}  // namespace travalen
