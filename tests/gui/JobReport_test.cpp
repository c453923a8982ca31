// What a job shows besides its messages: the step it is at, and the report at its end.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <algorithm>
#include <memory>
#include <set>

#include "GuiFixtures.h"
#include "exchange/IniFile.h"
#include "shell/ReportTexts.h"
#include "shell/ReportWindow.h"

namespace travalen {
namespace {

using test::CourseDialogDriver;
using test::Find;
using test::FormFixture;
using test::PersonScript;
using test::TempDir;

using Messages = std::vector<PersonScript::Message>;
const PersonScript::Message kFinished{"Proceso finalizado", MessageKind::Information};

// A finding as one copied line: the cells as the window shows them, tab-separated; the
// kind under the person's title, its technical title after the detail.
QString Line(const Finding& finding) {
  const char* severity = finding.severity == Severity::Error     ? "Error"
                         : finding.severity == Severity::Warning ? "Aviso"
                                                                 : "Información";
  const QString technical = QString::fromUtf8(CategoryTitle(finding.category));
  QString detail = QString::fromStdString(finding.detail);
  if (technical != PersonTitle(finding.category))
    detail = detail.isEmpty() ? QStringLiteral("(%1)").arg(technical)
                              : QStringLiteral("%1 (%2)").arg(detail, technical);
  return QStringList{QString::fromUtf8(severity), PersonTitle(finding.category),
                     QString::fromStdString(finding.item), detail}
      .join(QLatin1Char('\t'));
}

TEST(JobReport, HostedExportarShowsItsStepsThenWaitsOnTheReportBeforeClosing) {
  FormFixture f({"Exportar", "7FFFFFF0"}, /*courseLevelAids=*/true);
  f.script.files = {f.WriteSchool()};
  f.script.csvFiles = {f.dir / "informe.csv"};
  QLabel* progress = Find<QLabel>(*f.form, "LabelProgreso");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->parentWidget()->objectName(), "Draw3D1");

  QString progressDuringCourses;
  CourseDialogDriver driver({[&](TControlCursos& d) {
    progressDuringCourses = progress->text();
    // Both courses came proposed; OK goes through at once.
    QTest::mouseClick(Find<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
  }});
  QString progressAtTheEnd = QStringLiteral("(no message)");
  f.script.onMessage = [&](QWidget*, const QString&) { progressAtTheEnd = progress->text(); };

  bool reportShown = false;
  f.script.onReport = [&](ReportWindow& window) {
    reportShown = true;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Informe de la conversión"));
    EXPECT_TRUE(window.isModal());
    // The job waits on the report: the hosted window has not closed yet.
    EXPECT_TRUE(f.form->isVisible());
    EXPECT_EQ(f.script.messages, (Messages{kFinished}));
    ASSERT_EQ(f.script.reports.size(), 1u);
    const ConversionReport& report = f.script.reports.front();
    ASSERT_GE(report.findings.size(), 2u);
    EXPECT_EQ(report.tables.size(), 9u);
    EXPECT_TRUE(Find<QLabel>(window, "InformeTablas")->text().contains("GRUPOST.DBF"));

    QTableView* view = window.Findings();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isSortingEnabled());
    // The worst first; within a severity, in the order the run found them.
    std::vector<Finding> shown = report.findings;
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Finding& a, const Finding& b) { return a.severity > b.severity; });

    // "Copiar todo" copies every finding, folded or not.
    QTest::mouseClick(Find<QPushButton>(window, "BCopiarTodo"), Qt::LeftButton);
    QStringList all;
    all << QStringLiteral("Gravedad\tTipo\tElemento\tDetalle");
    for (const Finding& finding : shown) all << Line(finding);
    EXPECT_EQ(QApplication::clipboard()->text(), all.join(QLatin1Char('\n')));

    // The file saved is this report: its tables first, then every finding, one line each.
    // Its exact form is pinned below, on a report written out by hand.
    QTest::mouseClick(Find<QPushButton>(window, "BGuardarCsv"), Qt::LeftButton);
    const std::string csv = test::ReadFile(f.dir / "informe.csv");
    const std::string head = "\xEF\xBB\xBFGRAVEDAD;CATEGORIA;ELEMENTO;DETALLE\r\n";
    EXPECT_EQ(csv.substr(0, head.size()), head);
    EXPECT_NE(csv.find("\r\ninformacion;filas_tabla;GRUPOST.DBF;2\r\n"), std::string::npos) << csv;
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')),
              1 + report.tables.size() + report.findings.size())
        << csv;
  };

  f.Show();  // launched by the host: the job starts by itself
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.form->isVisible(); }));
  EXPECT_TRUE(driver.AllStepsTaken());
  EXPECT_TRUE(reportShown);
  EXPECT_EQ(progressDuringCourses, QStringLiteral("Leyendo cursos…"));
  EXPECT_EQ(progressAtTheEnd, QString());
  EXPECT_EQ(progress->text(), QString());
  EXPECT_EQ(ReadIniValue(f.IniFile(), "Transformadores", "Transformado"),
            std::optional<std::string>("1"));
}

TEST(JobReport, AReportWithNothingToCheckStillGivesTheRowsOfEachTable) {
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  report.tables = {{"PROFT.DBF", 12}, {"SOLUC.DBF", 340}};
  report.resultFile = "/tmp/ResultadoVelmoraseneca.xml";
  PersonScript script;
  test::ScriptedPrompts prompts{script};
  ReportWindow window(report, prompts, "/tmp/informe.csv");
  window.show();
  EXPECT_EQ(window.Findings(), nullptr);
  EXPECT_FALSE(Find<QPushButton>(window, "BCopiarTodo")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(window, "BGuardarCsv")->isEnabled());
  const QString tables = Find<QLabel>(window, "InformeTablas")->text();
  EXPECT_TRUE(tables.contains("SOLUC.DBF") && tables.contains("340")) << tables.toStdString();
  EXPECT_TRUE(Find<QLabel>(window, "InformeResultado")->text().contains("ResultadoVelmora"));
  EXPECT_TRUE(Find<QLabel>(window, "InformeResumen")->text().startsWith("Sin observaciones"));
}

// What the person copies and saves, for a report written out here: the worst first on
// the screen and on the clipboard; the file keeps the run's order, in the spreadsheet
// form a program of the office reads.
TEST(JobReport, CopiesAndSavesTheFindingsAsShown) {
  TempDir dir;
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  report.tables = {{"PROFT.DBF", 12}, {"SOLUC.DBF", 340}};
  report.resultFile = "/tmp/ResultadoVelmoraseneca.xml";
  report.Add(FindingCategory::TeacherWithoutActivities, "Profesor «GLA»; Ana",
             "falta \"X_UNIDAD\"");
  report.Add(FindingCategory::ResultCheckFailed, "ResultadoVelmoraseneca.xml", "no se lee");
  PersonScript script;
  script.csvFiles = {dir / "informe.csv"};
  test::ScriptedPrompts prompts{script};
  ReportWindow window(report, prompts, dir / "sugerido.csv");
  window.show();

  // The errors lead, with what they mean for the result.
  EXPECT_EQ(Find<QLabel>(window, "InformeAviso")->text(),
            QStringLiteral("El documento guardado tiene errores que Séneca rechazaría: no lo "
                           "suba a Séneca hasta corregirlos."));
  QTest::mouseClick(Find<QPushButton>(window, "BCopiarTodo"), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "Gravedad\tTipo\tElemento\tDetalle\n"
            "Error\tEl documento guardado no se lee igual que se escribió\t"
            "ResultadoVelmoraseneca.xml\tno se lee (El documento guardado no se lee como se "
            "escribió)\n"
            "Aviso\tProfesores sin ninguna actividad en el horario\t"
            "Profesor «GLA»; Ana\tfalta \"X_UNIDAD\" (Profesores sin actividades en el horario)");
  // Ctrl+C copies the rows chosen, as shown.
  QTableView* view = window.Findings();
  view->setFocus();
  view->selectRow(1);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), Line(report.findings[0]));

  QTest::mouseClick(Find<QPushButton>(window, "BGuardarCsv"), Qt::LeftButton);
  EXPECT_EQ(test::ReadFile(dir / "informe.csv"),
            "\xEF\xBB\xBF"
            "GRAVEDAD;CATEGORIA;ELEMENTO;DETALLE\r\n"
            "informacion;filas_tabla;PROFT.DBF;12\r\n"
            "informacion;filas_tabla;SOLUC.DBF;340\r\n"
            "informacion;documento_resultado;/tmp/ResultadoVelmoraseneca.xml;\r\n"
            "aviso;profesor_sin_actividades;\"Profesor «GLA»; Ana\";\"falta \"\"X_UNIDAD\"\"\"\r\n"
            "error;resultado_defectuoso;ResultadoVelmoraseneca.xml;no se lee\r\n");
}

// More than three errors or warnings of one kind, and notes of one kind, read as one line
// with their count; Enter on it unfolds them, and the filter shows one severity alone.
// All from the keyboard.
TEST(JobReport, FindingsOfOneKindFoldAndTheFilterShowsOneSeverity) {
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  report.resultFile = "/tmp/ResultadoVelmoraseneca.xml";
  struct Kind {
    FindingCategory category;
    int count;
    bool folds;
  };
  const Kind kinds[] = {
      {FindingCategory::UnknownRoom, 5, true},               // errors, more than three
      {FindingCategory::UnknownEmployee, 3, false},          // errors, three
      {FindingCategory::TeacherWithoutActivities, 4, true},  // warnings, more than three
      {FindingCategory::TeacherTwiceInSlot, 1, false},       // a warning alone
      {FindingCategory::ValuesInAnotherOrder, 2, true},      // notes, more than one
  };
  for (const Kind& kind : kinds)
    for (int i = 0; i < kind.count; ++i)
      report.Add(kind.category, "elemento " + std::to_string(i), "detalle");
  report.SortWorstFirst();
  PersonScript script;
  test::ScriptedPrompts prompts{script};
  ReportWindow window(report, prompts, "/tmp/informe.csv");
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTableView* view = window.Findings();
  ASSERT_NE(view, nullptr);
  const auto rowsOf = [&](FindingCategory category) {
    int rows = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row)
      if (view->model()->index(row, 1).data().toString().endsWith(PersonTitle(category))) ++rows;
    return rows;
  };
  const auto foldedLineOf = [&](FindingCategory category) {
    for (int row = 0; row < view->model()->rowCount(); ++row)
      if (window.IsFoldedLine(row) &&
          view->model()->index(row, 1).data().toString().endsWith(PersonTitle(category)))
        return row;
    return -1;
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(PersonTitle(kind.category).toStdString());
    EXPECT_EQ(rowsOf(kind.category), kind.folds ? 1 : kind.count);
    EXPECT_EQ(foldedLineOf(kind.category) >= 0, kind.folds);
  }
  const int rooms = foldedLineOf(FindingCategory::UnknownRoom);
  ASSERT_GE(rooms, 0);
  EXPECT_TRUE(view->model()->index(rooms, 2).data().toString().startsWith("5 errores"));

  // Enter on the folded line shows every one of them, under it; again, folds them.
  view->setFocus();
  view->setCurrentIndex(view->model()->index(rooms, 0));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(window.isVisible());  // the window's default button was not pressed
  EXPECT_EQ(rowsOf(FindingCategory::UnknownRoom), 6);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(rowsOf(FindingCategory::UnknownRoom), 1);

  // The filter, reached with Alt+M: errors alone, then warnings alone, then all.
  auto* filter = Find<QComboBox>(window, "InformeFiltro");
  QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), filter);
  const auto severities = [&] {
    std::set<QString> seen;
    for (int row = 0; row < view->model()->rowCount(); ++row)
      seen.insert(view->model()->index(row, 0).data().toString());
    return seen;
  };
  QTest::keyClick(filter, Qt::Key_Down);
  EXPECT_EQ(severities(), (std::set<QString>{"Error"}));
  QTest::keyClick(filter, Qt::Key_Down);
  EXPECT_EQ(severities(), (std::set<QString>{"Aviso"}));
  EXPECT_EQ(rowsOf(FindingCategory::TeacherWithoutActivities), 1);
  QTest::keyClick(filter, Qt::Key_Up);
  QTest::keyClick(filter, Qt::Key_Up);
  EXPECT_EQ(severities(), (std::set<QString>{"Error", "Aviso", "Información"}));
}

// After importar with errors the end is a warning, not "Proceso finalizado": it leads with
// what the errors mean, gives their count and where the document went, and its default
// button opens the report.
TEST(JobReport, AnImportarWithErrorsEndsInAWarningThatOpensTheReport) {
  ConversionReport report;
  report.direction = ConversionDirection::Importar;
  report.resultFile = "/tmp/ResultadoVelmoraseneca.xml";
  report.Add(FindingCategory::UnknownRoom, "Aula 9", "X_DEPENDENCIA 99");
  report.Add(FindingCategory::UnknownRoom, "Aula 8", "X_DEPENDENCIA 98");
  report.Add(FindingCategory::TeacherWithoutActivities, "GLA", "");
  const EndBox box = EndBoxFor(report, QStringLiteral("Proceso finalizado"), "/tmp/VTEMP");
  EXPECT_EQ(box.kind, MessageKind::Warning);
  EXPECT_EQ(box.text, QString::fromUtf8(ErrorsLeadSentence()));
  EXPECT_TRUE(box.details.contains(QStringLiteral("2 errores y 1 aviso")))
      << box.details.toStdString();
  EXPECT_TRUE(box.details.contains(QStringLiteral("/tmp/ResultadoVelmoraseneca.xml")));
  EXPECT_FALSE(box.details.contains(QStringLiteral("Suba")));

  // The same report clean: the closing message, where the file went and the next step.
  ConversionReport clean = report;
  clean.findings.clear();
  const EndBox done = EndBoxFor(clean, QStringLiteral("Proceso finalizado"), "/tmp/VTEMP");
  EXPECT_EQ(done.kind, MessageKind::Information);
  EXPECT_EQ(done.text, QStringLiteral("Proceso finalizado"));
  EXPECT_TRUE(done.details.contains(
      QStringLiteral("Siguiente paso: suba «ResultadoVelmoraseneca.xml» a Séneca.")));
  ConversionReport exported;
  const EndBox tables = EndBoxFor(exported, QStringLiteral("Proceso finalizado"), "/tmp/VTEMP");
  EXPECT_TRUE(tables.details.contains(QStringLiteral("/tmp/VTEMP")));
  EXPECT_TRUE(tables.details.contains(QStringLiteral("abra Velmora y cargue las tablas")));

  // The real box, from the keyboard: Enter takes its default button, the report.
  std::unique_ptr<Prompts> dialogs = MakeDialogPrompts();
  bool asked = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    auto* end = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->icon(), QMessageBox::Warning);
    EXPECT_EQ(end->text(), box.text);
    EXPECT_EQ(end->defaultButton()->objectName(), QStringLiteral("BVerInforme"));
    QTest::keyClick(end, Qt::Key_Return);
  });
  asked = dialogs->ShowEnd(nullptr, box.text, box.details, box.kind);
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace travalen
