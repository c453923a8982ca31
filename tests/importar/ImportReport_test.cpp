// What an importar run reports: the keys it could not find, per teacher and entry, the
// teachers to look at, a document of another year, and its progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ImportFixture.h"

namespace travalen::test {
namespace {

// A school whose solution shows each kind of key that cannot be found, and entries that
// need none. SOLUC rows are numbered from 1 in the comments, as the findings count them.
void WriteSchool(const fs::path& dir) {
  // LUIS gets no SOLUC row, so he is the one teacher without activities. Each teacher's NOMBRE and
  // X_EMPLEADO reappear in the item of every finding about him, as in "Profesor «ANA» Pérez Gil
  // Ana (empleado 1001)".
  AppendRows(dir, {"PROFT",
                   {"ABREV", "NOMBRE", "X_EMPLEADO", "F_TOMAPOS"},
                   {{"ANA", "Pérez Gil Ana", "1001", "01/09/2020"},
                    {"LUIS", "Ruiz Sol Luis", "1002", "01/09/2021"},
                    {"EVA", "Mora Paz Eva", "1003", "01/09/2022"}}});
  // The notes after each row are what the tests expect of it. Rows 1 and 7 put ANA in DIA 1, HORA
  // 1 twice, and row 9 has DIA 0, so it is not placed on a day.
  AppendRows(dir, {"SOLUC",
                   {"PROF", "DIA", "HORA", "ASIG", "CODGRUPO", "TAREA", "AULA"},
                   {{"ANA", "1", "1", "MAT", "ESO1A", "", ""},     // 1: every key found
                    {"ANA", "1", "9", "MAT", "ESO1A", "", ""},     // 2: no such slot
                    {"ANA", "2", "1", "MAT", "ESO9Z", "", ""},     // 3: no such group
                    {"ANA", "3", "1", "GUA", "", "", ""},          // 4: a duty by its subject
                    {"ANA", "4", "1", "REU", "", "55", ""},        // 5: a duty by its own TAREA
                    {"ANA", "1", "2", "LEN", "ESO1B", "", ""},     // 6: no subject for the offer
                    {"ANA", "1", "1", "ING", "ESO1B", "", ""},     // 7: row 1's slot again
                    {"EVA", "1", "2", "", "", "", ""},             // 8: a class without group
                    {"EVA", "0", "3", "MAT", "ESO1A", "", ""},     // 9: not placed
                    {"EVA", "2", "1", "TUT", "ESO1A", "", ""},     // 10: a duty with its group
                    {"EVA", "2", "2", "TUT", "ESO9Z", "", ""}}});  // 11: ... and an unknown one
  // Only MAT in ESO1A gets a subject key here, through that group's course 2001. LEN in ESO1B,
  // whose course is 2002, finds none, which is what row 6 reports.
  AppendRows(
      dir, {"ASIGT", {"CASIG", "CGRUP", "CLAVE", "CLAVECURSO"}, {{"MAT", "ESO1A", "500", "2001"}}});
  // A non-empty CODTAREA marks GUA and TUT as duties, which need no subject key. REU has no row at
  // all, so row 5 is a duty only by the TAREA it carries itself.
  AppendRows(dir, {"ASIGNOMT",
                   {"COD", "CODTAREA"},
                   {{"MAT", ""}, {"GUA", "44"}, {"TUT", "77"}, {"LEN", ""}, {"ING", ""}}});
  // ING is found for offer 2002 through this table, so row 7, unlike row 6, leaves no subject key
  // empty.
  AppendRows(dir, {"ASIGNOMT2", {"COD", "MATERIA", "OFERTAMATRI"}, {{"ING", "801", "2002"}}});
  // DIHO is the day followed by the period. No "19" exists, so row 2 (DIA 1, HORA 9) has no slot;
  // the expected detail quotes it as «19».
  AppendRows(dir, {"DIASHORAST",
                   {"DIHO", "CODDIHO", "DIA", "HORADESDE", "HORAHASTA"},
                   {{"11", "T11", "1", "0800", "0900"},
                    {"12", "T12", "1", "0900", "1000"},
                    {"21", "T21", "2", "0800", "0900"},
                    {"22", "T22", "2", "0900", "1000"},
                    {"31", "T31", "3", "0800", "0900"},
                    {"41", "T41", "4", "0800", "0900"}}});
  // ESO9Z is absent, so rows 3 and 11 lack X_UNIDAD and, with the group, the offer's course too.
  AppendRows(dir, {"GRUPOST",
                   {"ABREV", "CLAVE", "CLAVECURSO"},
                   {{"ESO1A", "U1", "2001"}, {"ESO1B", "U2", "2002"}}});
}

// Keeps the report's order. The pointers point into report.findings and stay valid only while that
// report lives.
std::vector<const Finding*> Of(const ConversionReport& report, FindingCategory category) {
  std::vector<const Finding*> found;
  for (const Finding& f : report.findings)
    if (f.category == category) found.push_back(&f);
  return found;
}

class SchoolReport : public ::testing::Test {
 protected:
  // The fixture's default document is still in place, so Run replaces it with the export of these
  // tables before the job reads it. Only the findings planted in SOLUC then remain.
  void SetUp() override {
    WriteSchool(run.exchange);
    // Host mode makes the run close the port after reporting, which the progress test counts.
    run.session.HostLaunched = 2;
    run.Run();
    // The tests read the single report the port recorded; a missing or second report stops each of
    // them here.
    ASSERT_EQ(run.port.reports.size(), 1u);
  }
  const ConversionReport& Report() const { return run.port.reports.front().report; }
  ImportRun run;
};

TEST_F(SchoolReport, EveryKeyThatShouldBeThereAndIsNotIsNamedWithItsEntry) {
  struct Expected {
    const char* teacher;
    int solucRow;
    std::vector<std::string> present;  // in the detail
    std::vector<std::string> absent;
  };
  // The findings come in SOLUC row order: rows 2, 3, 6, 8 and 11. Rows 1, 4, 5, 7, 9 and 10 leave
  // no key empty; row 11's duty still lacks its group and offer but needs no subject.
  const Expected expected[] = {
      {"ANA",
       2,
       {"N_DIASEMANA y X_TRAMO: DIASHORAST no tiene el tramo de DIA 1, HORA 9", "«19»",
        "ASIG «MAT»"},
       {"X_UNIDAD", "X_MATERIAOMG"}},
      {"ANA",
       3,
       {"X_UNIDAD: GRUPOST no tiene el CODGRUPO «ESO9Z»", "X_OFERTAMATRIG", "X_MATERIAOMG"},
       {"N_DIASEMANA"}},
      {"ANA", 6, {"X_MATERIAOMG", "ASIG «LEN»"}, {"X_UNIDAD", "X_OFERTAMATRIG"}},
      {"EVA", 8, {"X_UNIDAD: la entrada no tiene CODGRUPO", "X_OFERTAMATRIG", "X_MATERIAOMG"}, {}},
      {"EVA", 11, {"X_UNIDAD", "X_OFERTAMATRIG"}, {"X_MATERIAOMG"}},
  };
  const auto findings = Of(Report(), FindingCategory::EmptyKey);
  ASSERT_EQ(findings.size(), std::size(expected));
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE("SOLUC fila " + std::to_string(e.solucRow));
    // Séneca will not take the activity: an error, not something to look at.
    EXPECT_EQ(findings[i]->severity, Severity::Error);
    // rfind from position 0 returning 0 is a starts-with check.
    EXPECT_EQ(findings[i]->item.rfind(std::string("Profesor «") + e.teacher + "»", 0), 0u)
        << findings[i]->item;
    const std::string& detail = findings[i]->detail;
    EXPECT_EQ(detail.rfind("SOLUC fila " + std::to_string(e.solucRow) + " (", 0), 0u) << detail;
    for (const auto& text : e.present) EXPECT_NE(detail.find(text), std::string::npos) << detail;
    for (const auto& text : e.absent) EXPECT_EQ(detail.find(text), std::string::npos) << detail;
  }
  // Besides the teacher's abbreviation, the item carries his PROFT name and employee key.
  EXPECT_EQ(Of(Report(), FindingCategory::EmptyKey)[0]->item,
            "Profesor «ANA» Pérez Gil Ana (empleado 1001)");
}

TEST_F(SchoolReport, TeachersWithoutActivitiesOrTwiceInASlotAreNamed) {
  const auto idle = Of(Report(), FindingCategory::TeacherWithoutActivities);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0]->item, "Profesor «LUIS» Ruiz Sol Luis (empleado 1002)");

  const auto twice = Of(Report(), FindingCategory::TeacherTwiceInSlot);
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(twice[0]->item.rfind("Profesor «ANA»", 0), 0u);
  EXPECT_NE(twice[0]->detail.find("SOLUC fila 1 (ASIG «MAT»"), std::string::npos);
  EXPECT_NE(twice[0]->detail.find("SOLUC fila 7 (ASIG «ING»"), std::string::npos);

  // Row 9 is not placed on a day: it will not reach Séneca.
  const auto unplaced = Of(Report(), FindingCategory::UnplacedEntries);
  ASSERT_EQ(unplaced.size(), 1u);
  EXPECT_EQ(unplaced[0]->item.rfind("Profesor «EVA»", 0), 0u);
  EXPECT_NE(unplaced[0]->detail.find("materia «MAT», grupo «ESO1A» (SOLUC fila 9)"),
            std::string::npos)
      << unplaced[0]->detail;

  // Against the export the tables come from, row 2's missing slot is what Séneca would
  // reject there; with the empty keys, the errors lead the report.
  const auto slot = Of(Report(), FindingCategory::UnknownTimeSlot);
  ASSERT_EQ(slot.size(), 1u);
  EXPECT_NE(slot[0]->detail.find("SOLUC fila 2"), std::string::npos) << slot[0]->detail;
  EXPECT_NE(slot[0]->detail.find("HORA 9"), std::string::npos) << slot[0]->detail;
  const auto firstWarning =
      std::find_if(Report().findings.begin(), Report().findings.end(),
                   [](const Finding& f) { return f.severity != Severity::Error; });
  // The errors lead the report: five empty keys plus row 2's unknown slot make six, so the first
  // warning sits at index 6.
  EXPECT_EQ(firstWarning - Report().findings.begin(), 6);

  // The years agree, and nothing else is said.
  EXPECT_TRUE(Of(Report(), FindingCategory::AcademicYearMismatch).empty());
  // The six errors plus idle LUIS, ANA twice in one slot and EVA's unplaced row make nine.
  EXPECT_EQ(Report().findings.size(), 9u);
}

TEST_F(SchoolReport, ComesAfterTheLastMessageWithTheResultAndTheTablesRead) {
  // The report is shown after the single "Proceso finalizado" message. With closesBefore 0 and
  // closes 1, host mode closes only after the report.
  EXPECT_EQ(run.port.reports.front().messagesBefore, 1u);
  EXPECT_EQ(run.port.messages[0].first, "Proceso finalizado");
  EXPECT_EQ(run.port.reports.front().closesBefore, 0);
  EXPECT_EQ(run.port.closes, 1);
  EXPECT_EQ(Report().direction, ConversionDirection::Importar);
  EXPECT_EQ(Report().resultFile, run.result);
  std::vector<std::pair<std::string, std::size_t>> tables;
  for (const TableRowCount& t : Report().tables) tables.emplace_back(t.table, t.rows);
  // The rows per table come in the order the job lists them. PERIODOS holds the one row the
  // ImportRun constructor writes; CURSOST and AULAT stay empty.
  EXPECT_EQ(tables, (std::vector<std::pair<std::string, std::size_t>>{{"SOLUC.DBF", 11},
                                                                      {"GRUPOST.DBF", 2},
                                                                      {"CURSOST.DBF", 0},
                                                                      {"PROFT.DBF", 3},
                                                                      {"AULAT.DBF", 0},
                                                                      {"ASIGNOMT.DBF", 5},
                                                                      {"ASIGNOMT2.DBF", 1},
                                                                      {"DIASHORAST.DBF", 6},
                                                                      {"ASIGT.DBF", 1},
                                                                      {"PERIODOS.DBF", 1}}));
  // These are all four progress steps of a run that reaches its save.
  EXPECT_EQ(run.port.progress,
            (std::vector<std::string>{"Abriendo tablas", "Leyendo el documento de Séneca",
                                      "Escribiendo horarios", "Guardando"}));
}

TEST(ImportReport, ADocumentOfAnotherYearIsNamed) {
  ImportRun run;
  // "2022" differs from the default document, so Run keeps it instead of writing the export.
  // PERIODOS says 2023, and Run adds teacher ZZZ so the run gets past the check for a teacher and
  // a timetable.
  WriteFile(run.xml, SmallSenecaXml("2022"));
  run.Run();
  ASSERT_EQ(run.port.reports.size(), 1u);
  const auto mismatch = Of(run.port.reports[0].report, FindingCategory::AcademicYearMismatch);
  ASSERT_EQ(mismatch.size(), 1u);
  // The item is the chosen file's name; the detail quotes both years.
  EXPECT_EQ(mismatch[0]->item, "Horarios.xml");
  EXPECT_NE(mismatch[0]->detail.find("«2022»"), std::string::npos);
  EXPECT_NE(mismatch[0]->detail.find("«2023»"), std::string::npos);
}

TEST(ImportReport, AnEarlyEndShowsNoReport) {
  ImportRun run;
  // Without PERIODOS the run ends early: its progress stops after the first two steps, and no
  // report is shown.
  fs::remove(run.exchange / "PERIODOS.DBF");
  run.Run();
  EXPECT_TRUE(run.port.reports.empty());
  EXPECT_EQ(run.port.progress,
            (std::vector<std::string>{"Abriendo tablas", "Leyendo el documento de Séneca"}));
}

}  // namespace
}  // namespace travalen::test
