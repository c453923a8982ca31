// "Ver horarios" in the report of importar, and the grids window: the same content and
// marks as the page, one teacher or group at a time, and the page saved from it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include "GridsFixture.h"
#include "GuiFixtures.h"
#include "importar/grids/GridsHtml.h"
#include "shell/ReportWindow.h"
#include "shell/TimetablesWindow.h"

namespace travalen {
namespace {

using test::Find;
using test::PersonScript;
using test::TempDir;

// Eva's Monday lesson has an error and moved there from Tuesday since the earlier result.
TimetableGrids Grids() {
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  report.resultFile = "/tmp/ResultadoVelmoraseneca.xml";
  report.Add(FindingCategory::UnknownRoom, "Profesor «PGE» Pérez Gil Eva (empleado 7)",
             "día 1, tramo «1ª», grupo «ESO1A», materia «MAT» (SOLUC fila 3): X_DEPENDENCIA «9» "
             "no está en DEPENDENCIAS de la exportación");
  std::vector<ResultTeacher> before = test::SmallResult();
  before[0].entries[0].day = "2";
  return BuildTimetableGrids(test::SmallExportNames(), test::SmallResult(), report, &before);
}

QString CellText(const QTableWidget& table, int row, int column) {
  const auto* label = qobject_cast<QLabel*>(table.cellWidget(row, column));
  return label == nullptr ? QString() : label->text();
}

TEST(Timetables, TheReportOfImportarOpensTheGrids) {
  const TimetableGrids grids = Grids();
  PersonScript script;
  test::ScriptedPrompts prompts{script};
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  {
    ReportWindow without(report, prompts, "/tmp/informe.csv");
    EXPECT_EQ(without.findChild<QPushButton*>(QStringLiteral("BVerHorarios")), nullptr);
  }
  ReportWindow window(report, prompts, "/tmp/informe.csv", nullptr, &grids);
  window.show();
  QPushButton* show = Find<QPushButton>(window, "BVerHorarios");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->text(), QStringLiteral("Ver horarios"));
  QString opened;
  QTimer::singleShot(0, &window, [&] {
    auto* dialog = qobject_cast<TimetablesWindow*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    opened = dialog->windowTitle();
    dialog->accept();
  });
  QTest::mouseClick(show, Qt::LeftButton);
  EXPECT_EQ(opened, QStringLiteral("Horarios del documento para Séneca"));
}

TEST(Timetables, TheSelectedGridShowsItsCellsMarksAndNotes) {
  const TimetableGrids grids = Grids();
  TempDir dir;
  TimetablesWindow window(grids, dir / "Horarios.html");
  window.show();
  QListWidget* list = window.List();
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  EXPECT_EQ(items, (QStringList{"Profesores", "Pérez Gil, Eva  ⚠  ●", "Ruiz, Luis", "Grupos",
                                "1ºESO-A  ⚠  ●"}));
  EXPECT_EQ(list->currentRow(), 1) << "the first teacher is shown at once";
  EXPECT_TRUE(Find<QLabel>(window, "HorariosCambios")->text().startsWith("1 profesor con cambios"));

  QTableWidget* table = window.Table();
  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 6);  // Monday to Saturday
  EXPECT_EQ(table->horizontalHeaderItem(5)->text(), QStringLiteral("Sábado"));
  EXPECT_EQ(table->verticalHeaderItem(0)->text(), QStringLiteral("1ª\n8:15–9:15"));
  const QString monday = CellText(*table, 0, 0);
  for (const char* part : {"Matemáticas", "1ºESO-A", "Aula 1", "⚠ X_DEPENDENCIA", "cambiado"})
    EXPECT_TRUE(monday.contains(QString::fromUtf8(part))) << part << monday.toStdString();
  EXPECT_TRUE(CellText(*table, 1, 2).contains("Guardia</b> (actividad)"));
  EXPECT_TRUE(CellText(*table, 0, 1).contains("Antes: Martes 1ª")) << "where it was";
  EXPECT_TRUE(CellText(*table, 1, 0).isEmpty());
  const QString notes = Find<QLabel>(window, "HorariosNotas")->text();
  EXPECT_TRUE(notes.contains("Horas de clase: 2 · Horas de guardia y otras actividades: 1"))
      << notes.toStdString();

  list->setCurrentRow(4);  // the group: its teacher in each cell
  EXPECT_TRUE(CellText(*table, 0, 0).contains("Pérez Gil, Eva"));
  EXPECT_TRUE(CellText(*table, 1, 2).isEmpty());
  list->setCurrentRow(3);  // a heading selects nothing
  EXPECT_TRUE(CellText(*table, 0, 0).contains("Pérez Gil, Eva"));

  EXPECT_FALSE(window.SaveHtml(dir / "ResultadoVelmoraseneca.xml"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ResultadoVelmoraseneca.xml"));
  EXPECT_TRUE(window.SaveHtml(dir / "Horarios.html"));
  EXPECT_EQ(test::ReadFile(dir / "Horarios.html"), TimetableGridsHtml(grids));
}

}  // namespace
}  // namespace travalen
