// The exportar job from the file dialog to the ninth table, through a scripted port.
#include "exportar/Exportar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "ExportFixtures.h"

namespace travalen {
namespace {

using test::FakePort;
using test::ReadColumn;
using test::ReadRows;
using test::Row;
using test::SenecaBlock;
using test::TempDir;
using test::WriteExchangeTable;
using test::WriteSeneca;
using test::WriteSubjectLookup;

// The nine tables a complete run writes.
const std::vector<std::string> kTables = {"PERIODOS.DBF",  "CURSOST.DBF", "ASIGNOMT.DBF",
                                          "ASIGNOMT2.DBF", "PROFT.DBF",   "AULAT.DBF",
                                          "GRUPOST.DBF",   "ASIGT.DBF",   "DIASHORAST.DBF"};

// One progress label per step, in the order the run shows them.
const std::vector<std::string> kSteps = {
    "Leyendo periodos",    "Leyendo cursos",       "Leyendo materias",
    "Leyendo actividades", "Leyendo empleados",    "Leyendo dependencias",
    "Leyendo unidades",    "Leyendo asignaciones", "Leyendo tramos horarios"};

// Matemáticas is offered by both courses, and course 212306 has two units, 1ºA and 1ºB.
std::vector<SenecaBlock> SchoolBlocks() {
  return {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
          {"CURSOS_DEL_CENTRO", {{"212306", "1º de E.S.O."}, {"212307", "1º de Bachillerato"}}},
          {"MATERIAS",
           {{"212306", "10", "Matemáticas"},
            {"212307", "10", "Matemáticas"},
            {"212306", "11", "Lengua Castellana y Literatura"}}},
          {"ACTIVIDADES", {{"S", "1", "Guardia"}}},
          {"DEPENDENCIAS", {{"1001", "Aula 1"}}},
          {"JORNADAS_ESCOLARES", {{"1", "L", "08/09/2023", "21/06/2024"}}},
          {"TRAMOS_HORARIOS", {{"100", "1ª", "480", "540"}}},
          {"UNIDADES", {{"u1", "1ºA", "212306"}, {"u2", "1ºB", "212306"}, {"u3", "1ºB", "212307"}}},
          {"EMPLEADOS", {{"500", "01/09/2020", "Matemáticas", "García", "López", "Ana"}}}};
}

// Gives every course of the table NIVEL "L" + its code's last three characters, CURSO 1.
CourseDialogResult GiveEveryCourseALevel(const std::filesystem::path& coursesTable, int) {
  DbfTable table = DbfTable::Open(coursesTable);
  const int clave = table.FieldIndex("CLAVE");
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    const std::string code = table.TextAt(row, clave);
    table.EditRow(row);
    // For example, 212306 gets NIVEL "L306". A code of three characters or fewer is used whole.
    table.SetText("NIVEL", "L" + code.substr(code.size() > 3 ? code.size() - 3 : 0));
    table.SetText("CURSO", "1");
    table.Post();
  }
  table.Close();
  return {};
}

// A session over fresh folders, the Séneca file written, a port that picks it.
struct JobFixture {
  // The VTEMP folder is only named here, not created, so NoTableWritten also holds when a run
  // never creates it.
  explicit JobFixture(const std::vector<SenecaBlock>& blocks = SchoolBlocks()) {
    session.exchangeDir = dir / "VTEMP";
    session.subjectLookupTable = WriteSubjectLookup(dir / "SENEMATERIAS.DBF");
    port.file = WriteSeneca(dir / "seneca.xml", blocks);
    port.dialog = GiveEveryCourseALevel;
  }
  std::filesystem::path Table(const std::string& name) const { return session.exchangeDir / name; }
  bool NoTableWritten() const {
    return !std::filesystem::exists(session.exchangeDir) ||
           std::filesystem::is_empty(session.exchangeDir);
  }
  std::map<std::string, std::vector<Row>> AllTables() const {
    std::map<std::string, std::vector<Row>> tables;
    for (const auto& name : kTables) tables[name] = ReadRows(Table(name));
    return tables;
  }

  TempDir dir;
  Session session;
  FakePort port;
};

using Messages = std::vector<std::pair<std::string, MessageKind>>;

TEST(Exportar, ACompleteRunWritesTheNineTablesInOrderAndSaysSo) {
  // The same run is checked in both modes; only mode 2 closes the window at the end.
  for (int hostLaunched : {0, 2}) {
    SCOPED_TRACE(hostLaunched);
    JobFixture job;
    job.session.HostLaunched = hostLaunched;
    BExportarClick(job.session, job.port);

    EXPECT_EQ(job.port.messages, (Messages{{"Proceso finalizado", MessageKind::Information}}));
    EXPECT_EQ(job.session.TransformResult, 1);
    // The busy state is set once and restored once.
    EXPECT_EQ(job.port.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(job.port.progress, kSteps);
    EXPECT_EQ(job.port.closes, hostLaunched == 2 ? 1 : 0);
    EXPECT_EQ(job.session.XmlFileName, *job.port.file);
    ASSERT_NE(job.session.XmlDoc, nullptr);

    for (const auto& name : kTables) EXPECT_TRUE(std::filesystem::exists(job.Table(name))) << name;
    EXPECT_EQ(ReadRows(job.Table("PERIODOS.DBF")),
              (std::vector<Row>{
                  {{"CURSOANNO", "2023"}, {"F_INICIO", "01/09/2023"}, {"F_FIN", "31/08/2024"}}}));
    EXPECT_EQ(ReadColumn(job.Table("CURSOST.DBF"), "NIVEL"),
              (std::vector<std::string>{"L306", "L307"}));
    // Matemáticas appears once even though two courses offer it. Its code is "Matemá" and Lengua
    // Castellana y Literatura gets "LCL"; the third row, "1", is the Guardia activity's key.
    EXPECT_EQ(ReadColumn(job.Table("ASIGNOMT.DBF"), "COD"),
              (std::vector<std::string>{"Matemá", "LCL", "1"}));
    // ASIGNOMT2 keeps one row per MATERIAS record, with the record's offer.
    EXPECT_EQ(ReadColumn(job.Table("ASIGNOMT2.DBF"), "OFERTAMATRI"),
              (std::vector<std::string>{"212306", "212307", "212306"}));
    EXPECT_EQ(ReadColumn(job.Table("PROFT.DBF"), "ABREV"), (std::vector<std::string>{"GLA"}));
    EXPECT_EQ(ReadColumn(job.Table("AULAT.DBF"), "ABREV"), (std::vector<std::string>{"1001"}));
    // Each code is the course's NIVEL, then CURSO, then a letter by the unit's place within its
    // course. For example, u1 in 212306 gives L306 + 1 + A. Unit u3, named 1ºB, is the first unit
    // of 212307 and so gets "L3071A".
    EXPECT_EQ(ReadColumn(job.Table("GRUPOST.DBF"), "ABREV"),
              (std::vector<std::string>{"L3061A", "L3061B", "L3071A"}));
    // One row per offered subject and per group of its course: 2 groups for Matemáticas in 212306,
    // 1 in 212307, and 2 for Lengua in 212306, making 5.
    EXPECT_EQ(ReadColumn(job.Table("ASIGT.DBF"), "CGRUP"),
              (std::vector<std::string>{"L3061A", "L3061B", "L3071A", "L3061A", "L3061B"}));
    EXPECT_EQ(ReadColumn(job.Table("ASIGT.DBF"), "CASIG"),
              (std::vector<std::string>{"Matemá", "Matemá", "Matemá", "LCL", "LCL"}));
    // The single time slot runs from 480 to 540, which gives 60 minutes in each of the seven rows.
    EXPECT_EQ(ReadColumn(job.Table("DIASHORAST.DBF"), "MINUTOS"),
              std::vector<std::string>(7, "60"));
  }
}

TEST(Exportar, NoFileEndsTheRunBeforeAnythingIsTouched) {
  struct Case {
    const char* title;
    bool earlierFile;  // an earlier run confirmed an existing file
    bool cancel;
    int hostLaunched;
  };
  // A cancelled dialog and a typed name that does not exist both end the run the same way; only
  // the stored file name differs.
  for (const Case& c : std::vector<Case>{{"cancelled first dialog", false, true, 0},
                                         {"cancelled first dialog, host mode", false, true, 2},
                                         {"cancelled after an earlier run", true, true, 0},
                                         {"cancelled after an earlier run, host", true, true, 2},
                                         {"a typed name that does not exist", false, false, 2}}) {
    SCOPED_TRACE(c.title);
    JobFixture job;
    job.session.HostLaunched = c.hostLaunched;
    const auto existing = *job.port.file;
    if (c.earlierFile) job.session.XmlFileName = existing;
    if (c.cancel)
      job.port.file.reset();
    else
      job.port.file = job.dir / "no-existe.xml";
    BExportarClick(job.session, job.port);

    EXPECT_EQ(job.port.messages, (Messages{{"No existe archivo", MessageKind::Error}}));
    // In mode 2 a missing file sets TransformResult to -1 and closes the window; otherwise
    // TransformResult stays 0.
    EXPECT_EQ(job.session.TransformResult, c.hostLaunched == 2 ? -1 : 0);
    EXPECT_EQ(job.port.closes, c.hostLaunched == 2 ? 1 : 0);
    EXPECT_TRUE(job.port.busy.empty());
    EXPECT_TRUE(job.NoTableWritten());
    EXPECT_EQ(job.session.XmlDoc, nullptr);
    if (c.cancel)
      EXPECT_EQ(job.session.XmlFileName, c.earlierFile ? existing : std::filesystem::path());
    else
      EXPECT_EQ(job.session.XmlFileName, job.dir / "no-existe.xml");
  }
}

TEST(Exportar, AFileThatIsNoXmlIsReportedAndChangesNothing) {
  JobFixture job;
  // The file is cut off after two opening tags, so it cannot be parsed.
  test::WriteFile(*job.port.file, "<SERVICIO><BLOQUE_DATOS>");
  job.session.HostLaunched = 2;
  BExportarClick(job.session, job.port);
  ASSERT_EQ(job.port.messages.size(), 1u);
  EXPECT_EQ(job.port.messages[0].second, MessageKind::Error);
  EXPECT_NE(job.port.messages[0].first.find("seneca.xml"), std::string::npos);
  // Even in mode 2, a file that cannot be read leaves TransformResult at 0 and the window open;
  // the error message names the file.
  EXPECT_EQ(job.session.TransformResult, 0);
  EXPECT_TRUE(job.port.BusyRestored());
  EXPECT_EQ(job.port.closes, 0);
  EXPECT_TRUE(job.NoTableWritten());
}

TEST(Exportar, AForcedExitOfTheDialogStopsTheRunAfterTheCourses) {
  JobFixture job;
  job.port.dialog = [](const std::filesystem::path&, int pass) {
    // Pass 1 asks for another pass and pass 2 forces the exit, so the run stops after the second
    // step.
    return pass == 1 ? CourseDialogResult{true, false} : CourseDialogResult{false, true};
  };
  BExportarClick(job.session, job.port);
  EXPECT_EQ(job.port.progress, (std::vector<std::string>{kSteps[0], kSteps[1]}));
  // The tables the stopped run had written were dropped with it.
  EXPECT_FALSE(std::filesystem::exists(job.Table("PERIODOS.DBF")));
  EXPECT_FALSE(std::filesystem::exists(job.Table("CURSOST.DBF")));
  EXPECT_TRUE(job.port.messages.empty());
  EXPECT_EQ(job.session.TransformResult, 0);
  EXPECT_EQ(job.port.busy, (std::vector<bool>{true, false}));
  // The forced exit shows no message and closes the window once, but still sets Reintento.
  EXPECT_EQ(job.port.closes, 1);
  EXPECT_TRUE(job.session.Reintento);
}

TEST(Exportar, TheRetryFlagOutlivesTheRunThatSetIt) {
  JobFixture job;
  job.port.dialog = [](const std::filesystem::path& table, int pass) {
    // The first run needs two passes, false then true. The second run's first pass opens as a
    // retry because Reintento stayed set.
    if (pass == 1) return CourseDialogResult{true, false};
    return GiveEveryCourseALevel(table, pass);
  };
  BExportarClick(job.session, job.port);
  job.port.dialog = GiveEveryCourseALevel;
  BExportarClick(job.session, job.port);
  EXPECT_EQ(job.port.dialogRetries, (std::vector<bool>{false, true, true}));
}

// A wrong subject table is found before any table is touched: once PERIODOS and
// CURSOST were rewritten, the folder would hold half a new export.
TEST(Exportar, AFailedStepIsReportedAndARunAfterItBuildsEverythingAgain) {
  JobFixture job;
  const auto lookup = job.session.subjectLookupTable;
  // Another table where the look-up table should be, as a mistyped --materias gives.
  std::filesystem::create_directories(job.dir / "otra");
  // An empty exchange table of the wrong kind stands where the look-up table should be.
  WriteExchangeTable(job.dir / "otra", "PROFT.DBF", {});
  const auto notALookup = job.dir / "otra" / "PROFT.DBF";
  // Both a missing path and a table of the wrong kind must be caught before the first step: no
  // progress, no dialog, no table written.
  for (const auto& wrong : {job.dir / "falta" / "SENEMATERIAS.DBF", notALookup}) {
    SCOPED_TRACE(wrong.string());
    job.session.subjectLookupTable = wrong;
    job.port.messages.clear();
    BExportarClick(job.session, job.port);
    ASSERT_EQ(job.port.messages.size(), 1u);
    EXPECT_EQ(job.port.messages[0].second, MessageKind::Error);
    EXPECT_NE(job.port.messages[0].first.find(wrong.filename().string()), std::string::npos)
        << job.port.messages[0].first;
    EXPECT_EQ(job.session.TransformResult, 0);
    EXPECT_EQ(job.port.busy, (std::vector<bool>{true, false}));
    // Cleared so that the next pass of the loop sees only its own busy pair.
    job.port.busy.clear();
    EXPECT_TRUE(job.port.progress.empty());
    EXPECT_TRUE(job.port.dialogRetries.empty());
    EXPECT_TRUE(job.NoTableWritten());
  }

  job.session.subjectLookupTable = lookup;
  job.port.messages.clear();
  BExportarClick(job.session, job.port);
  EXPECT_EQ(job.port.messages, (Messages{{"Proceso finalizado", MessageKind::Information}}));
  EXPECT_EQ(job.session.TransformResult, 1);

  // After the failed runs, the recovered run must write exactly what a run in a fresh folder
  // writes.
  JobFixture fresh;
  BExportarClick(fresh.session, fresh.port);
  EXPECT_EQ(job.AllTables(), fresh.AllTables());
}

TEST(Exportar, ABadTimeStopsTheLastStepAndNoTableOfTheRunIsLeft) {
  auto blocks = SchoolBlocks();
  // Shorter than four characters: the message shows it with the "0" put in front.
  blocks[6].records.push_back({"101", "2ª", "9.0", "600"});
  JobFixture job(blocks);
  BExportarClick(job.session, job.port);
  ASSERT_EQ(job.port.messages.size(), 1u);
  EXPECT_EQ(job.port.messages[0],
            std::make_pair(std::string("'09.0' no es un valor entero válido (tramo horario 2, "
                                       "«TRAMOS_HORARIOS»)"),
                           MessageKind::Error));
  EXPECT_EQ(job.session.TransformResult, 0);
  EXPECT_TRUE(job.port.BusyRestored());
  // The failure in the ninth step removes all nine tables, including the eight written before it.
  for (const auto& name : kTables) EXPECT_FALSE(std::filesystem::exists(job.Table(name))) << name;
}

// 200 courses with 100 subjects each make 20000 MATERIAS records, and 2 units per course make 400
// groups.
TEST(Exportar, TwentyThousandSubjectRecordsConvertInSeconds) {
  constexpr int kCourses = 200;
  constexpr int kSubjectsPerCourse = 100;
  constexpr int kDistinctNames = 2000;
  std::vector<SenecaBlock> blocks = {{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
                                     {"CURSOS_DEL_CENTRO", {}},
                                     {"MATERIAS", {}},
                                     {"ACTIVIDADES", {}},
                                     {"DEPENDENCIAS", {}},
                                     {"JORNADAS_ESCOLARES", {}},
                                     {"TRAMOS_HORARIOS", {}},
                                     {"UNIDADES", {}},
                                     {"EMPLEADOS", {}}};
  for (int c = 0; c < kCourses; ++c) {
    const std::string course = std::to_string(100000 + c);
    blocks[1].records.push_back({course, "Curso " + course});
    for (int s = 0; s < kSubjectsPerCourse; ++s) {
      // Subject numbers repeat across courses. For example, c = 1 and s = 2 give (37 + 26) % 2000
      // = 63.
      const int subject = (c * 37 + s * 13) % kDistinctNames;
      blocks[2].records.push_back(
          {course, std::to_string(subject), "Materia número " + std::to_string(subject)});
    }
    // The units of each course are named "A" and "B" and take their course code plus the letter as
    // key.
    for (const char* unit : {"A", "B"}) blocks[7].records.push_back({course + unit, unit, course});
  }
  for (int i = 0; i < 500; ++i) {
    blocks[3].records.push_back({"S", std::to_string(i), "Actividad " + std::to_string(i)});
    // All 500 staff records have the same names, so their initials GLA are numbered up to GLA499.
    blocks[8].records.push_back(
        {std::to_string(i), "01/09/2020", "Dpto", "García", "López", "Ana"});
  }
  for (int i = 0; i < 12; ++i)
    blocks[6].records.push_back(
        {std::to_string(i), "h", std::to_string(480 + 60 * i), std::to_string(540 + 60 * i)});
  JobFixture job(blocks);

  const auto start = std::chrono::steady_clock::now();
  BExportarClick(job.session, job.port);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::cout << "[ timing ] 20000 MATERIAS records: " << elapsed.count() << " s\n";

  EXPECT_EQ(job.port.messages, (Messages{{"Proceso finalizado", MessageKind::Information}}));
  // The run must finish in under 20 seconds; the elapsed time is also printed.
  EXPECT_LT(elapsed.count(), 20.0);
  const auto codes = ReadColumn(job.Table("ASIGNOMT.DBF"), "COD");
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(kDistinctNames + 500));
  // The subject rows come first in ASIGNOMT, before the 500 activities, and their 2000 codes must
  // all differ.
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.begin() + kDistinctNames).size(),
            static_cast<std::size_t>(kDistinctNames));
  EXPECT_EQ(ReadRows(job.Table("ASIGT.DBF")).size(),
            static_cast<std::size_t>(2 * kCourses * kSubjectsPerCourse));
  EXPECT_EQ(ReadColumn(job.Table("PROFT.DBF"), "ABREV").back(), "GLA499");
}

// A second exportar on the same folder while the first waits in the level/course dialog
// is told the folder is busy and writes nothing; the first one finishes as if alone.
TEST(Exportar, ASecondRunOnTheFolderIsToldItIsBusy) {
  JobFixture first;
  JobFixture second;
  // The two sessions share one exchange folder.
  second.session.exchangeDir = first.session.exchangeDir;
  first.port.dialog = [&](const std::filesystem::path& table, int pass) {
    // The first run's tables so far, beside the courses it is asking about.
    const auto periods = table.parent_path() / "PERIODOS.DBF";
    const auto before = ReadRows(periods);
    // The second run starts while the first is still inside its dialog; the first run's PERIODOS
    // table must come through unchanged.
    BExportarClick(second.session, second.port);
    EXPECT_EQ(ReadRows(periods), before);
    return GiveEveryCourseALevel(table, pass);
  };
  BExportarClick(first.session, first.port);

  EXPECT_EQ(first.session.TransformResult, 1);
  ASSERT_EQ(second.port.messages.size(), 1u);
  // The second run is refused with an error naming the busy folder, and it shows no progress.
  EXPECT_EQ(second.port.messages[0].second, MessageKind::Error);
  EXPECT_NE(second.port.messages[0].first.find("Otra conversión está usando la carpeta"),
            std::string::npos)
      << second.port.messages[0].first;
  EXPECT_TRUE(second.port.progress.empty());
  EXPECT_EQ(second.session.TransformResult, 0);

  // Once the first has ended, the folder is free again.
  second.port.messages.clear();
  // Once the first run has ended, the folder is free again and the same session's run completes.
  BExportarClick(second.session, second.port);
  EXPECT_EQ(second.session.TransformResult, 1);
}

}  // namespace
}  // namespace travalen
