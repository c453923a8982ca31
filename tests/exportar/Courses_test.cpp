// The courses step and the level/course loop, and the check the dialog's OK runs.
#include "exportar/Courses.h"

#include <gtest/gtest.h>

#include "ExportFixtures.h"
#include "exportar/CoursesTable.h"
#include "exportar/levels/CourseLevels.h"

namespace travalen {
namespace {

using test::FakePort;
using test::FillCourseLevels;
using test::ReadColumn;
using test::ReadRows;
using test::SenecaBlock;
using test::StepFixture;
using test::WriteExchangeTable;

// Of the four course records, the second has one value and the third has none, so only 212306 and
// 212307 become rows; 212307 carries a third value, "x", which does not keep it out.
const std::vector<SenecaBlock> kCourses = {
    {"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
    {"CURSOS_DEL_CENTRO",
     {{"212306", " 1º de E.S.O. (LOMLOE) "}, {"solo"}, {}, {"212307", "2º de E.S.O.", "x"}}}};

TEST(Courses, OneRowPerRecordWithTwoValuesInDocumentOrder) {
  StepFixture fixture(kCourses);
  FakePort port;
  bool retry = false;
  // The default FakePort closes every pass with neither flag set, so one dialog pass ends the loop
  // and the step completes.
  EXPECT_EQ(LeeCursos(fixture.run, port, retry), CoursesOutcome::Completed);
  const auto rows = ReadRows(fixture.Table("CURSOST.DBF"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("CLAVE"), "212306");
  // The name is stored without the spaces around it in the document: " 1º de E.S.O. (LOMLOE) "
  // becomes "1º de E.S.O. (LOMLOE)".
  EXPECT_EQ(rows[0].at("ESTUD"), "1º de E.S.O. (LOMLOE)");
  EXPECT_EQ(rows[1].at("CLAVE"), "212307");
  // ABREV, TURNO, NIVEL and CURSO are written empty; NIVEL and CURSO are left for the dialog to
  // fill.
  for (const auto& row : rows)
    for (const char* empty : {"ABREV", "TURNO", "NIVEL", "CURSO"}) EXPECT_EQ(row.at(empty), "");
}

TEST(Courses, MissingDataShowsTheDialogAgainWithRetryUntilComplete) {
  StepFixture fixture(kCourses);
  FakePort port;
  // The dialog's first flag is true while MissingLevels() still lists a course, which sends the
  // loop round again.
  port.dialog = [](const std::filesystem::path& table, int pass) {
    // The first pass leaves a course without CURSO; the dialog reports it.
    if (pass == 1) {
      // CURSO " " counts as missing, so after pass 1 MissingLevels() still lists 212307 and the
      // result is {true, false}.
      FillCourseLevels(table, {{"212306", {"ESO", "1"}}, {"212307", {"ESO", " "}}});
    } else {
      FillCourseLevels(table, {{"212307", {"ESO", "2"}}});
    }
    return CourseDialogResult{!CoursesTable::Open(table).MissingLevels().empty(), false};
  };
  bool retry = false;
  EXPECT_EQ(LeeCursos(fixture.run, port, retry), CoursesOutcome::Completed);
  // The second pass is opened as a retry, and the caller's retry flag stays set after the step
  // ends.
  EXPECT_EQ(port.dialogRetries, (std::vector<bool>{false, true}));
  EXPECT_TRUE(retry);
  EXPECT_EQ(ReadColumn(fixture.Table("CURSOST.DBF"), "CURSO"),
            (std::vector<std::string>{"1", "2"}));
  // The step completes without closing the window.
  EXPECT_EQ(port.closes, 0);
}

TEST(Courses, ForcedExitEndsTheLoopAndSaysSo) {
  StepFixture fixture(kCourses);
  FakePort port;
  port.dialog = [](const std::filesystem::path&, int pass) {
    // Pass 1 asks for another pass; pass 2 sets the second flag, which ends the loop as ForcedExit
    // rather than Completed.
    return pass == 1 ? CourseDialogResult{true, false} : CourseDialogResult{false, true};
  };
  bool retry = false;
  EXPECT_EQ(LeeCursos(fixture.run, port, retry), CoursesOutcome::ForcedExit);
  EXPECT_EQ(port.dialogRetries, (std::vector<bool>{false, true}));
}

TEST(Courses, ADialogClosedWithoutCheckEndsTheLoop) {
  StepFixture fixture(kCourses);
  FakePort port;      // every pass comes back with neither flag, as the close box leaves it
  bool retry = true;  // an earlier run of this program start needed a second pass
  EXPECT_EQ(LeeCursos(fixture.run, port, retry), CoursesOutcome::Completed);
  // A retry flag that is already true makes even the first pass open as a retry, and the step
  // leaves it true.
  EXPECT_EQ(port.dialogRetries, (std::vector<bool>{true}));
  EXPECT_TRUE(retry);
}

TEST(Courses, WithoutCourseRecordsTheDialogOpensOnAnEmptyTable) {
  // The document has no CURSOS_DEL_CENTRO block, yet the dialog is still shown once over a table
  // with no rows.
  StepFixture fixture({{"ANNO_ACADEMICO", {}, {"2023"}}});
  FakePort port;
  bool retry = false;
  EXPECT_EQ(LeeCursos(fixture.run, port, retry), CoursesOutcome::Completed);
  EXPECT_EQ(port.dialogRetries.size(), 1u);
  EXPECT_TRUE(ReadRows(fixture.Table("CURSOST.DBF")).empty());
}

TEST(CourseLevels, BlanksAndControlCharactersCountAsMissing) {
  // Empty text, text made only of blanks or line breaks, and a control byte such as "\x1f" all
  // count as missing.
  for (const char* missing : {"", " ", "   ", "\t", " \r\n ", "\x1f"})
    EXPECT_TRUE(IsMissingLevelValue(missing)) << '[' << missing << ']';
  // Any printable character makes the value count as given, even with blanks around it; a byte
  // above 127 such as "\xc1" counts as well.
  for (const char* given : {"ESO", " 1 ", "\tB\n", "\xc1", "!"})
    EXPECT_FALSE(IsMissingLevelValue(given)) << '[' << given << ']';
}

TEST(CourseLevels, ListsEveryCourseLackingLevelOrCourseInTableOrder) {
  test::TempDir dir;
  WriteExchangeTable(dir.path(), "CURSOST.DBF",
                     {{{"CLAVE", "1"}, {"NIVEL", "ESO"}, {"CURSO", "1"}},
                      {{"CLAVE", "2"}, {"NIVEL", "ESO"}, {"CURSO", " "}},
                      {{"CLAVE", "3"}, {"NIVEL", ""}, {"CURSO", "3"}},
                      {{"CLAVE", "4"}, {"NIVEL", "BCT"}, {"CURSO", "2"}}});
  // Course 2 has a blank CURSO and course 3 an empty NIVEL. Courses 1 and 4 are complete. The keys
  // come back in row order.
  EXPECT_EQ(CoursesTable::Open(dir / "CURSOST.DBF").MissingLevels(),
            (std::vector<std::string>{"2", "3"}));
}

}  // namespace
}  // namespace travalen
