// The level/course dialog: one pass over CURSOST.DBF in a grid, with OK and force exit.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <exception>
#include <filesystem>
#include <vector>

#include "exportar/levels/RememberedLevels.h"

class QLabel;
class QPushButton;

namespace travalen {

class CoursesGrid;
class CoursesModel;
class CoursesTable;
class GradientPanel;
class GroupPreviewWindow;
class HelpWindow;
class Prompts;
class RecordNavigator;
class SenecaDocument;

// What the dialog offers the person beyond the table, when the run can tell it.
struct CourseLevelAids {
  // The run's document, which outlives the dialog; null: the table alone, with neither
  // proposals nor the group names beside it.
  const SenecaDocument* document = nullptr;
  // The exchange folder, where the levels of earlier runs are remembered.
  std::filesystem::path exchangeDir;
  // Whether this pass fills the courses that have no NIVEL and no CURSO with proposals.
  bool propose = false;
  // The proposals of the run, one per row: a pass that proposes keeps them here, and a
  // later pass marks the cells that still hold them. Null: nothing is kept.
  std::vector<CourseProposal>* proposals = nullptr;
};

// The names of the form's parts are those of the form this dialog was drawn from, kept so
// that its description and this code can be read side by side:
//   Draw3D1        the green panel behind everything
//   Label1         the title "ASIGNACIÓN DE NIVELES Y CURSOS"
//   wwDBNavigator1 the record navigator above the grid
//   CursosTDBGrid  the grid of CURSOST.DBF
//   Label3, Label2 "INCIDENCIAS EN EL TRASPASO" and the warning under it
//   BitBtn1        "Aceptar"
//   BitBtn2        "Forzar Salida Sin Terminar Proceso " (the forced exit)
//   Label8         the warning under the forced exit
// Our own additions have names in Spanish: BCancelar ("Cancelar"), BVistaPrevia, the
// legends LeyendaRecordado and LeyendaSugerido.
//
// A new dialog is made for every pass. It edits the table while it is shown and closes it
// when it closes, whichever way that happens.
class TControlCursos : public QDialog {
  Q_OBJECT

 public:
  // `reintento`: a pass after one that found missing data; the force-exit button and its
  // warning show from the start, with the missing courses marked. Messages go through
  // `prompts`; F1 opens the manual's page on levels in `helpDir`.
  TControlCursos(CoursesTable& coursesTable, bool reintento, Prompts& prompts,
                 std::filesystem::path helpDir, QWidget* parent = nullptr,
                 CourseLevelAids aids = {});
  ~TControlCursos() override;

  // OK found a course without NIVEL or CURSO.
  bool FaltanDatos() const { return faltanDatos_; }
  // The forced exit was pressed: the run goes on with the data as they are.
  bool ForcedExit() const { return forcedExit_; }
  // "Cancelar", Escape or the title-bar close: the run stops and writes nothing.
  bool Cancelled() const { return cancelled_; }
  // An error of the table layer that ended the pass early, or null. The caller rethrows
  // it once the dialog has closed, so that the job reports it as every table error.
  std::exception_ptr Failure() const { return failure_; }

  CoursesGrid* Grid() const { return CursosTDBGrid; }
  // The group names beside the dialog; null without a document, or before the dialog is
  // on the screen.
  GroupPreviewWindow* Preview() const;

 public slots:
  void done(int result) override;
  // Every way of saying no to the pass (the button, Escape, the title bar) comes here.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void CursosTDBGridEnter();
  void CursosTDBGridExit();
  void CursosTDBGridColEnter();
  void NavigatorClick(int button);
  // Runs `handler`; a table error it raises ends the pass (see Failure).
  template <typename Handler>
  void Guarded(Handler handler);
  void CloseTable();
  void ProposeLevels();
  // A pass after OK found courses without level: the warning panel, the empty cells
  // marked, the cursor on the first of them.
  void ShowMissing();
  // The courses without NIVEL or CURSO, by name, for the warning.
  QString MissingNames() const;
  void OpenPreview();
  void UpdatePreview();

  CoursesTable& coursesTable_;
  bool reintento_;
  Prompts& prompts_;
  std::filesystem::path helpDir_;
  bool faltanDatos_ = false;
  bool forcedExit_ = false;
  bool cancelled_ = false;
  std::exception_ptr failure_;
  bool shown_ = false;

  CoursesModel* model_;
  GradientPanel* Draw3D1;
  QLabel* Label1;
  RecordNavigator* wwDBNavigator1;
  CoursesGrid* CursosTDBGrid;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label8;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BCancelar;
  QPointer<HelpWindow> help_;

  CourseLevelAids aids_;
  // Why nothing was proposed although the pass should have; empty when all went well.
  QString proposalTrouble_;
  QLabel* rememberedLegend_;
  QLabel* suggestedLegend_;
  QPushButton* previewButton_;
  QPointer<GroupPreviewWindow> preview_;
  // The names wait for the dialog to be on the screen (see showEvent).
  bool previewPending_ = false;
};

}  // namespace travalen
