// The week grids built from a result: rows, columns, names, marks, totals and the
// comparison with an earlier result, on a small export written here.
#include "importar/grids/TimetableGrids.h"

#include <gtest/gtest.h>

#include <optional>

#include "GridsFixture.h"
#include "importar/grids/GridsHtml.h"

namespace travalen {
namespace {

using test::Duty;
using test::Lesson;
using test::SmallExportNames;
using test::SmallResult;

// Entry `n` of a cell; a test fails, rather than reads past the cell, when it has fewer.
const GridEntry& EntryAt(const GridCell& cell, std::size_t n) {
  // The empty entry is static so the reference handed back stays valid after the call; a local
  // would dangle, and the caller's checks still run after the failed expectation.
  static const GridEntry kNone;
  EXPECT_LT(n, cell.entries.size()) << "the cell has fewer entries";
  return n < cell.entries.size() ? cell.entries[n] : kNone;
}

TEST(TimetableGrids, RowsByStartColumnsAsUsedNamesFromTheExport) {
  const ExportNames names = SmallExportNames();
  // The empty report places no errors, and the null earlier result means no comparison is made.
  const TimetableGrids grids = BuildTimetableGrids(names, SmallResult(), {}, nullptr);
  ASSERT_EQ(grids.timeSlots.size(), 2u);
  EXPECT_EQ(grids.timeSlots[0].label, "1ª");  // starts at 8:15, listed second
  EXPECT_EQ(grids.timeSlots[1].label, "2ª");
  EXPECT_EQ(grids.days, (std::vector<int>{1, 2, 3, 4, 5, 6}));  // Saturday used, Sunday not

  ASSERT_EQ(grids.teachers.size(), 2u);
  const Grid& eva = grids.teachers[0];
  EXPECT_EQ(eva.title, "Pérez Gil, Eva");
  // At takes a row index into timeSlots, counted from zero, and a day number from 1; this test's
  // names show day 1 as Monday and day 6 as Saturday.
  ASSERT_EQ(eva.At(0, 1).entries.size(), 1u);
  const GridEntry& lesson = eva.At(0, 1).entries[0];
  EXPECT_FALSE(lesson.duty);
  EXPECT_EQ(lesson.title, "Matemáticas");
  EXPECT_EQ(lesson.group, "1ºESO-A");
  EXPECT_EQ(lesson.room, "Aula 1");
  const GridEntry& duty = EntryAt(eva.At(1, 3), 0);
  EXPECT_TRUE(duty.duty);
  EXPECT_EQ(duty.title, "Guardia");
  EXPECT_EQ(eva.At(0, 6).entries.size(), 1u);
  // Two lesson hours, Monday 1ª and Saturday 1ª, and one duty hour, Wednesday 2ª.
  EXPECT_EQ(eva.lessonHours, 2);
  EXPECT_EQ(eva.dutyHours, 1);

  const Grid& luis = grids.teachers[1];
  EXPECT_EQ(luis.title, "Ruiz, Luis");
  ASSERT_FALSE(luis.notes.empty());
  // rfind from position 0 matching at 0 is a starts-with check, so the note must open with this
  // text.
  EXPECT_EQ(luis.notes[0].rfind("Sin actividades", 0), 0u);

  ASSERT_EQ(grids.groups.size(), 1u);
  EXPECT_EQ(grids.groups[0].title, "1ºESO-A");
  EXPECT_EQ(EntryAt(grids.groups[0].At(0, 1), 0).teacher, "Pérez Gil, Eva");
  EXPECT_EQ(grids.groups[0].At(1, 3).entries.size(), 0u) << "a duty without unit is no group's";

  // The HTML is rendered from the grids alone, so these checks show what the page carries: a
  // header only for the days used, and no script or network reference.
  const std::string html = TimetableGridsHtml(grids);
  EXPECT_NE(html.find("<th>Sábado</th>"), std::string::npos);
  EXPECT_EQ(html.find("<th>Domingo</th>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos) << "nothing fetched from the network";
}

// What the entries show lives as long as the grids: the names they were built from, and
// the grids a copy was made of, may be gone.
TEST(TimetableGrids, EntriesKeepTheirTextsWhenTheNamesAndTheOriginalAreGone) {
  std::vector<ResultTeacher> result = SmallResult();
  // A subject key the export does not name is shown as "Materia" and its key, as checked below.
  result[0].entries[0].subject = "999";  // no name in the export
  // With an end date, the entry's dates read "del <start> al <end>"; the start here comes from the
  // fixture's entry.
  result[0].entries[0].end = "30/06/2026";
  // The grids are held in an optional so they can be destroyed before the copy is read.
  std::optional<TimetableGrids> original;
  {
    // The names live only in this block, so everything read after it depends on the entries
    // holding their own text.
    const ExportNames names = SmallExportNames();
    original = BuildTimetableGrids(names, result, {}, nullptr);
  }
  const TimetableGrids copy = *original;
  // The original is gone, so the copy must hold its own texts.
  original.reset();
  const GridEntry& lesson = EntryAt(copy.teachers[0].At(0, 1), 0);
  EXPECT_EQ(lesson.title, "Materia 999");
  EXPECT_EQ(lesson.group, "1ºESO-A");
  EXPECT_EQ(lesson.room, "Aula 1");
  EXPECT_EQ(lesson.dates, "del 15/09/2025 al 30/06/2026");
  // at throws rather than reading past the end if the copy has no group grid.
  EXPECT_EQ(EntryAt(copy.groups.at(0).At(0, 1), 0).teacher, "Pérez Gil, Eva");
  EXPECT_NE(TimetableGridsHtml(copy).find("Materia 999"), std::string::npos);
}

// A lesson given to two groups at once, and an entry in a slot the export does not have.
TEST(TimetableGrids, TwoEntriesInOneCellAreBothShownAndCountOnce) {
  std::vector<ResultTeacher> result = SmallResult();
  ResultEntry other = Lesson("1", "10");
  other.unit = "41";  // not in UNIDADES: named by its key
  result[0].entries.push_back(other);
  // Slot "99" has no row: the entry is not placed in any cell and becomes a note instead.
  result[0].entries.push_back(Lesson("2", "99"));
  // A Wednesday 2ª lesson after the duty: the cell becomes a lesson hour, so lessonHours counts
  // Monday, Saturday and Wednesday once each, giving 3, and dutyHours drops to 0.
  result[0].entries.push_back(Lesson("3", "20"));  // in the cell of her duty, after it
  const TimetableGrids grids = BuildTimetableGrids(SmallExportNames(), result, {}, nullptr);
  const Grid& eva = grids.teachers[0];
  ASSERT_EQ(eva.At(0, 1).entries.size(), 2u);
  EXPECT_EQ(eva.At(0, 1).entries[0].group, "1ºESO-A");
  EXPECT_EQ(eva.At(0, 1).entries[1].group, "Unidad 41");
  EXPECT_EQ(eva.lessonHours, 3) << "one hour of hers, however many groups";
  EXPECT_EQ(eva.dutyHours, 0) << "a cell with a lesson is a lesson hour";
  ASSERT_EQ(eva.notes.size(), 1u);
  EXPECT_EQ(eva.notes[0].rfind("Fuera de la tabla", 0), 0u) << eva.notes[0];
  EXPECT_NE(eva.notes[0].find("tramo «99»"), std::string::npos) << eva.notes[0];
  // One group grid for "1ºESO-A" and one for "Unidad 41".
  ASSERT_EQ(grids.groups.size(), 2u);
}

TEST(TimetableGrids, ErrorsGoOnTheirCellOrUnderTheGrid) {
  ConversionReport report;
  // The item names Eva's employee 7, and the detail opens with day 1 and slot «1ª». The error is
  // expected on that one cell, in her grid and the group's, with only the text after the colon.
  report.Add(FindingCategory::UnknownRoom, "Profesor «PGE» Pérez Gil Eva (empleado 7)",
             "día 1, tramo «1ª», grupo «ESO1A», materia «MAT» (SOLUC fila 3): X_DEPENDENCIA «9» "
             "no está en DEPENDENCIAS de la exportación");
  // This detail names no day and slot of a row, so it goes under Eva's grid as a note.
  report.Add(FindingCategory::EmptyKey, "Profesor «PGE» Pérez Gil Eva (empleado 7)",
             "SOLUC fila 4 (ASIG «X», CODGRUPO «», DIA 2, HORA 9) se ha escrito con claves vacías");
  // Slot «77» has no row, so the error becomes a note opening with "Error:" and its day and slot.
  report.Add(FindingCategory::UnknownTimeSlot, "Profesor «PGE» Pérez Gil Eva (empleado 7)",
             "día 2, tramo «77», grupo «», materia «X» (SOLUC fila 5): X_TRAMO «77» no está en "
             "TRAMOS_HORARIOS de la exportación");
  // Employee 99 has no grid, so this finding is expected among the unplaced errors.
  report.Add(FindingCategory::UnknownEmployee, "Profesor «ZZ» (empleado 99)", "X_EMPLEADO «99»");
  const TimetableGrids grids =
      BuildTimetableGrids(SmallExportNames(), SmallResult(), report, nullptr);
  const Grid& eva = grids.teachers[0];
  ASSERT_EQ(EntryAt(eva.At(0, 1), 0).errors.size(), 1u);
  EXPECT_EQ(eva.At(0, 1).entries[0].errors[0],
            "X_DEPENDENCIA «9» no está en DEPENDENCIAS de la exportación");
  EXPECT_TRUE(EntryAt(eva.At(0, 6), 0).errors.empty()) << "only the cell named";
  EXPECT_EQ(EntryAt(grids.groups[0].At(0, 1), 0).errors.size(), 1u);
  // A warning about the teacher, and an error about a slot the grid has no row for.
  ASSERT_EQ(eva.notes.size(), 2u);
  EXPECT_NE(eva.notes[0].find(": SOLUC fila 4"), std::string::npos) << eva.notes[0];
  EXPECT_EQ(eva.notes[1].rfind("Error: día 2, tramo «77»", 0), 0u) << eva.notes[1];
  ASSERT_EQ(grids.unplacedErrors.size(), 1u);
}

TEST(TimetableGrids, ChangesSinceTheEarlierResult) {
  const ExportNames names = SmallExportNames();
  const std::vector<ResultTeacher> now = SmallResult();
  struct Case {
    const char* what;
    std::vector<ResultTeacher> before;
    std::string summary;
    std::vector<std::string> evaLines;
  };
  const std::string unchanged = "Sin cambios respecto al resultado anterior";
  // In each case the ResultTeacher holds an employee key, a date and the entries. Teacher "8" has
  // no entries, so while he is in both results the summary counts him unchanged.
  const Case cases[] = {
      {"the same", SmallResult(), unchanged, {}},
      {"the same blocks in another order",
       {{"7", "01/09/2020", {Lesson("6", "10"), Duty("3", "20"), Lesson("1", "10")}},
        {"8", "01/09/2020", {}}},
       unchanged,
       {}},
      {"another room",
       {{"7", "01/09/2020", {Lesson("1", "10", ""), Duty("3", "20"), Lesson("6", "10")}},
        {"8", "01/09/2020", {}}},
       "1 profesor con cambios, 1 sin cambios (0 actividades añadidas, 0 quitadas, 1 cambiada)",
       {"Cambiada: Lunes 1ª: Matemáticas, 1ºESO-A, Aula 1 (aula «ninguno» → «Aula 1»)"}},
      {"moved, added and removed",
       {{"7", "01/09/2020", {Lesson("2", "10"), Duty("3", "10"), Duty("4", "20")}},
        {"8", "01/09/2020", {}}},
       "1 profesor con cambios, 1 sin cambios (1 actividad añadida, 1 quitada, 2 cambiadas)",
       {"Cambiada: Lunes 1ª: Matemáticas, 1ºESO-A, Aula 1 (día y tramo «Martes 1ª» → «Lunes 1ª»)",
        "Cambiada: Miércoles 2ª: Guardia (día y tramo «Miércoles 1ª» → «Miércoles 2ª»)",
        "Añadida: Sábado 1ª: Matemáticas, 1ºESO-A, Aula 1", "Quitada: Jueves 2ª: Guardia"}},
      {"a teacher gone and one new",
       {{"7", "01/09/2020", SmallResult()[0].entries}, {"9", "01/09/2020", {Duty("1", "10")}}},
       "0 profesores con cambios, 1 sin cambios, 1 nuevo, 1 que ya no está (0 actividades "
       "añadidas, 1 quitada, 0 cambiadas)",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The earlier result is passed by pointer; each case's vector outlives the call.
    const TimetableGrids grids = BuildTimetableGrids(names, now, {}, &c.before);
    // In the moved case, Tuesday 1ª → Monday 1ª and Wednesday 1ª → Wednesday 2ª are each counted
    // as one change, not as a removal plus an addition. The Saturday lesson is added and the
    // Thursday duty removed. The lines are expected changed first, then added, then removed.
    EXPECT_EQ(grids.changes.Summary(), c.summary);
    EXPECT_EQ(grids.teachers[0].changes, c.evaLines);
    bool marked = false;
    // Every row and every day 1 to 7 of Eva's grid is scanned: a cell is marked exactly when she
    // has change lines, so a reordering of the same entries marks nothing.
    for (std::size_t row = 0; row < grids.timeSlots.size(); ++row)
      for (int day = 1; day <= 7; ++day)
        marked = marked || grids.teachers[0].At(row, day).Changed();
    EXPECT_EQ(marked, !c.evaLines.empty());
  }
}

}  // namespace
}  // namespace travalen
