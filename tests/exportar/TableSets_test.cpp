// The set a completed exportar leaves, the one it replaced kept in "anterior", restaurar,
// and the runs that end with nothing changed: cancelled, or given a file that is no export.
#include "exportar/TableSets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "exchange/TravalenError.h"
#include "exportar/Exportar.h"

namespace travalen {
namespace {

namespace fs = std::filesystem;
using test::FakePort;
using test::FolderBytes;
using test::ReadColumn;
using test::ReadFile;
using test::SenecaBlock;
using test::TempDir;

std::vector<SenecaBlock> School(const std::string& teacher) {
  return test::OneCourseSchool({{teacher, "01/09/2020", "Matemáticas", "García", "López", "Ana"}});
}

struct Runs {
  Runs() {
    session.exchangeDir = dir / "VTEMP";
    session.subjectLookupTable = test::WriteSubjectLookup(dir / "SENEMATERIAS.DBF");
    port.dialog = [](const fs::path& courses, int) { return test::GiveEveryCourseEso1(courses); };
  }
  // A completed run of a school whose one teacher is `teacher`.
  void Export(const std::string& teacher) {
    port.file = test::WriteSeneca(dir / "seneca.xml", School(teacher));
    session.TransformResult = 0;
    BExportarClick(session, port);
    ASSERT_EQ(session.TransformResult, 1) << (port.messages.empty() ? "" : port.messages[0].first);
  }
  std::vector<std::string> Teachers(const fs::path& folder) const {
    return ReadColumn(folder / "PROFT.DBF", "X_EMPLEADO");
  }
  fs::path Previous() const { return PreviousSetDir(session.exchangeDir); }

  TempDir dir;
  Session session;
  FakePort port;
};

TEST(TableSets, ACompletedRunKeepsTheSetItReplacedInAnterior) {
  Runs runs;
  runs.Export("111");
  // A first run into an empty folder replaces nothing.
  EXPECT_FALSE(fs::exists(runs.Previous()));
  runs.Export("222");
  EXPECT_EQ(runs.Teachers(runs.session.exchangeDir), std::vector<std::string>{"222"});
  EXPECT_EQ(runs.Teachers(runs.Previous()), std::vector<std::string>{"111"});
  runs.Export("333");
  // One earlier set only: the one the last run replaced.
  EXPECT_EQ(runs.Teachers(runs.Previous()), std::vector<std::string>{"222"});
  for (const std::string& name : TableSetFiles()) {
    EXPECT_TRUE(fs::exists(runs.session.exchangeDir / name)) << name;
    EXPECT_TRUE(fs::exists(runs.Previous() / name)) << name;
  }
  // Nothing of the run's own folders is left.
  for (const char* folder : {kStagingFolder, kSwapFolder, kDiscardFolder})
    EXPECT_FALSE(fs::exists(runs.session.exchangeDir / folder)) << folder;
}

TEST(TableSets, RestaurarSwapsTheSetsAndASecondOneUndoesTheFirst) {
  Runs runs;
  runs.Export("111");
  runs.Export("222");
  const auto before = FolderBytes(runs.session.exchangeDir);
  const auto current = ReadFile(runs.session.exchangeDir / "PROFT.DBF");
  const auto previous = ReadFile(runs.Previous() / "PROFT.DBF");

  RestorePreviousSet(runs.session.exchangeDir);
  EXPECT_EQ(ReadFile(runs.session.exchangeDir / "PROFT.DBF"), previous);
  EXPECT_EQ(ReadFile(runs.Previous() / "PROFT.DBF"), current);
  EXPECT_FALSE(fs::exists(runs.session.exchangeDir / kSwapFolder));

  RestorePreviousSet(runs.session.exchangeDir);
  EXPECT_EQ(FolderBytes(runs.session.exchangeDir), before);
}

TEST(TableSets, NothingToRestoreIsSaidAndChangesNothing) {
  Runs runs;
  fs::create_directories(runs.session.exchangeDir);
  EXPECT_THROW(RestorePreviousSet(runs.session.exchangeDir), TravalenError);
  runs.Export("111");
  const auto before = FolderBytes(runs.session.exchangeDir);
  try {
    RestorePreviousSet(runs.session.exchangeDir);
    ADD_FAILURE() << "a first run's folder has nothing to restore";
  } catch (const TravalenError& error) {
    EXPECT_NE(std::string(error.what()).find("No hay tablas anteriores que restaurar"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(FolderBytes(runs.session.exchangeDir), before);

  // Through the job, as the desktop program calls it: one error message.
  runs.port.messages.clear();
  EXPECT_FALSE(BRestaurarClick(runs.session, runs.port));
  ASSERT_EQ(runs.port.messages.size(), 1u);
  EXPECT_EQ(runs.port.messages[0].second, MessageKind::Error);
}

TEST(TableSets, ARestoreFailingAtAnyMoveLeavesBothSetsWhole) {
  Runs runs;
  runs.Export("111");
  runs.Export("222");
  const auto before = FolderBytes(runs.session.exchangeDir);
  // Ten files out, ten in, ten into "anterior".
  for (int failAt = 0; failAt < 30; ++failAt) {
    SCOPED_TRACE(failAt);
    int move = 0;
    const FileMover failing = [&](const fs::path& from, const fs::path& to) {
      if (move++ == failAt)
        throw fs::filesystem_error("rename", from, to,
                                   std::make_error_code(std::errc::permission_denied));
      fs::rename(from, to);
    };
    EXPECT_THROW(RestorePreviousSet(runs.session.exchangeDir, failing), TravalenError);
    ASSERT_EQ(FolderBytes(runs.session.exchangeDir), before);
  }
}

TEST(TableSets, BothSetsHaveADate) {
  Runs runs;
  EXPECT_FALSE(ReadTableSetDates(runs.session.exchangeDir).current);
  runs.Export("111");
  runs.Export("222");
  const fs::file_time_type older = fs::file_time_type::clock::now() - std::chrono::hours(30);
  for (const std::string& name : TableSetFiles())
    fs::last_write_time(runs.Previous() / name, older);
  const TableSetDates dates = ReadTableSetDates(runs.session.exchangeDir);
  ASSERT_TRUE(dates.current && dates.previous);
  // Within the file system's resolution (NTFS keeps 100 ns).
  EXPECT_LT(std::chrono::abs(*dates.previous - older), std::chrono::seconds(1));
  EXPECT_GT(*dates.current, *dates.previous);
  // dd/mm/aaaa hh:mm
  const std::string text = TableSetDateText(*dates.previous);
  ASSERT_EQ(text.size(), 16u) << text;
  EXPECT_EQ(text[2], '/');
  EXPECT_EQ(text[5], '/');
  EXPECT_EQ(text[13], ':');
}

// Cancelling the level dialog (its button, Escape or the close box) ends the run with the
// folder as it was, TransformResult 0 and, in host mode, the window asked to close.
TEST(TableSets, ACancelledLevelDialogLeavesTheFolderAsItWas) {
  for (const int host : {0, 2}) {
    SCOPED_TRACE(host);
    Runs runs;
    runs.Export("111");
    runs.Export("222");
    const auto before = FolderBytes(runs.session.exchangeDir);
    runs.session.HostLaunched = host;
    runs.session.TransformResult = 0;
    runs.port.messages.clear();
    runs.port.reports.clear();
    runs.port.file = test::WriteSeneca(runs.dir / "seneca.xml", School("333"));
    // The person has typed levels already, then cancels.
    runs.port.dialog = [](const fs::path& courses, int) {
      test::GiveEveryCourseEso1(courses);
      CourseDialogResult result;
      result.cancelled = true;
      return result;
    };
    BExportarClick(runs.session, runs.port);
    EXPECT_EQ(runs.session.TransformResult, 0);
    ASSERT_EQ(runs.port.messages.size(), 1u);
    EXPECT_EQ(runs.port.messages[0].first,
              "Exportación cancelada: no se ha cambiado ninguna tabla de la carpeta de "
              "intercambio.");
    EXPECT_EQ(runs.port.closes, host == 2 ? 1 : 0);
    EXPECT_TRUE(runs.port.BusyRestored());
    EXPECT_TRUE(runs.port.reports.empty());
    EXPECT_EQ(FolderBytes(runs.session.exchangeDir), before);
  }
}

// A file that is not a Séneca export is refused before the folder is touched, and one of
// our own results is named as such.
TEST(TableSets, AFileThatIsNoExportIsRefusedBeforeAnyTable) {
  struct Case {
    const char* what;
    std::string xml;
    const char* said;
  } const cases[] = {
      {"another XML", "<?xml version=\"1.0\"?><raiz><dato>1</dato></raiz>",
       "no es una exportación de horarios de Séneca: le faltan los bloques CURSOS_DEL_CENTRO"},
      {"an export without staff",
       test::SenecaXml({{"ANNO_ACADEMICO", {}, {"2023", "01/09/2023", "31/08/2024"}},
                        {"CURSOS_DEL_CENTRO", {}},
                        {"MATERIAS", {}},
                        {"ACTIVIDADES", {}},
                        {"DEPENDENCIAS", {}},
                        {"JORNADAS_ESCOLARES", {}},
                        {"TRAMOS_HORARIOS", {}},
                        {"UNIDADES", {}}}),
       "le falta el bloque EMPLEADOS"},
      {"a result of importar",
       test::SenecaXml({{"ANNO_ACADEMICO", {}, {"2023"}}, {"HORARIOS_REGULARES", {}}}),
       "es un resultado de Travalen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runs runs;
    runs.Export("111");
    runs.Export("222");
    const auto before = FolderBytes(runs.session.exchangeDir);
    runs.port.messages.clear();
    runs.session.TransformResult = 0;
    test::WriteFile(runs.dir / "otro.xml", c.xml);
    runs.port.file = runs.dir / "otro.xml";
    BExportarClick(runs.session, runs.port);
    ASSERT_EQ(runs.port.messages.size(), 1u);
    EXPECT_NE(runs.port.messages[0].first.find(c.said), std::string::npos)
        << runs.port.messages[0].first;
    EXPECT_EQ(runs.session.TransformResult, 0);
    EXPECT_EQ(FolderBytes(runs.session.exchangeDir), before);
  }
}

// What a killed run leaves: its staging folder is dropped by the next run; a swap folder
// with tables in it holds one of the sets, and is never dropped unseen.
TEST(TableSets, WhatAKilledRunLeftIsDroppedOnlyWhenItHoldsNoTables) {
  Runs runs;
  runs.Export("111");
  fs::create_directory(runs.session.exchangeDir / kStagingFolder);
  test::WriteFile(runs.session.exchangeDir / kStagingFolder / "PROFT.DBF", "a medias");
  runs.Export("222");
  EXPECT_FALSE(fs::exists(runs.session.exchangeDir / kStagingFolder));

  fs::create_directory(runs.session.exchangeDir / kSwapFolder);
  test::WriteFile(runs.session.exchangeDir / kSwapFolder / "PROFT.DBF", "del juego anterior");
  const auto before = FolderBytes(runs.session.exchangeDir);
  runs.port.messages.clear();
  runs.session.TransformResult = 0;
  BExportarClick(runs.session, runs.port);
  EXPECT_EQ(runs.session.TransformResult, 0);
  ASSERT_EQ(runs.port.messages.size(), 1u);
  EXPECT_NE(runs.port.messages[0].first.find("quedó de una conversión interrumpida"),
            std::string::npos)
      << runs.port.messages[0].first;
  EXPECT_THROW(RestorePreviousSet(runs.session.exchangeDir), TravalenError);
  EXPECT_EQ(FolderBytes(runs.session.exchangeDir), before);
}

}  // namespace
}  // namespace travalen
