// The main window TMForm: the two job buttons, the launch protocol, the host handshake.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <vector>

#include "exportar/levels/RememberedLevels.h"
#include "importar/grids/ImportViews.h"
#include "job/JobPort.h"
#include "job/Session.h"
#include "shell/LaunchProtocol.h"
#include "shell/Prompts.h"

class QLabel;
class QPushButton;
class QWindow;

namespace travalen {

class GradientPanel;
class HelpWindow;

// Where the window meets the outside world; tests replace these, the program does not.
struct MFormSetup {
  std::unique_ptr<Prompts> prompts;   // null: the toolkit's file dialog and message boxes
  std::filesystem::path hostIniFile;  // empty: "Velmora.ini" beside the executable
  std::filesystem::path helpDir;      // empty: "help" in the program's DataDir()
  // false: the level/course dialog shows the table alone, with no proposals and no group
  // names beside it, as a person meets it who types every level.
  bool courseLevelAids = true;
};

// The window owns the job state (Session) and is the jobs' port to the person. The jobs
// themselves are the core's BExportarClick and BImportarClick.
//
// The names of the form's parts are those of the form it was drawn from, kept so that its
// description and this code can be read side by side:
//   MForm               this window, "Exportar e importar datos entre Velmora y Séneca"
//   Draw3D2, Label3     the left panel, "Transformar datos desde Séneca hacia Velmora "
//   BExportar           its "Aceptar": exportar
//   Draw3D3, Label4     the right panel, "Transformar datos desde Velmora hacia Séneca"
//   BImportar           its "Aceptar": importar
//   Draw3D1             the bottom band
//   BClose              "&Salir"
//   Button1             "F1 AYUDA"
//   Label1              the version, "Travalen V-…"
// Our own additions: LabelProgreso (the step a job is at), and under the band Draw3D4
// with LabelEstado (the exchange folder's state) and BRestaurar ("Restaurar las tablas
// anteriores").
class TMForm : public QWidget, public JobPort {
  Q_OBJECT

 public:
  // `parameters`: the program's arguments without its name. Runs FormCreate: parses them
  // and, for the host's launch, embeds the window in the host's window.
  explicit TMForm(QStringList parameters, MFormSetup setup = {});
  ~TMForm() override;

  Session& session() { return session_; }
  // Whether the window sits inside a window of another program.
  bool Embedded() const { return host_ != nullptr; }

  // The port.
  std::optional<std::filesystem::path> ChooseXmlFile() override;
  void ShowMessage(const std::string& text, MessageKind kind) override;
  void SetBusy(bool busy) override;
  CourseDialogResult EditCourseLevels(CoursesTable& courses, bool retry) override;
  void CloseWindow() override;
  void ShowProgress(const std::string& step) override;
  void ShowReport(const ConversionReport& report) override;
  void ShowEnd(const std::string& message, const ConversionReport& report) override;

  // Reads the exchange folder again into the state lines at the bottom.
  void UpdateFolderState();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildForm();
  void FormCreate();
  void FormShow();
  void FormClose();
  void BExportarClick();
  void BImportarClick();
  void Button1Click();
  void ShowContextHelp();
  void BRestaurarClick();
  // Runs a job and then does what the window does after every job.
  template <typename Job>
  void RunJob(Job job);

  QStringList parameters_;
  LaunchRequest launch_;
  Session session_;
  std::unique_ptr<Prompts> prompts_;
  std::filesystem::path hostIniFile_;
  std::filesystem::path helpDir_;
  bool courseLevelAids_;
  // What the level/course dialog proposed in the current run's first pass.
  std::vector<CourseProposal> runProposals_;
  std::unique_ptr<QWindow> host_;
  bool busy_ = false;
  bool closeRequested_ = false;
  bool jobRunning_ = false;
  bool shown_ = false;
  // The person cancelled the file dialog: the "No existe archivo" that follows informs,
  // it does not alarm.
  bool fileChoiceCancelled_ = false;
  // The document of the last exportar completed since the program started.
  std::filesystem::path lastExportDocument_;

  GradientPanel* Draw3D1;
  GradientPanel* Draw3D2;
  GradientPanel* Draw3D3;
  QPushButton* BExportar;
  QPushButton* BImportar;
  QPushButton* BClose;
  QPushButton* Button1;
  QLabel* Label1;
  QLabel* Label3;
  QLabel* Label4;
  // The step a job is at, in the bottom band while the job runs.
  QLabel* progress_;
  // The state of the exchange folder, and the way back to the tables of before.
  GradientPanel* Draw3D4;
  QLabel* state_;
  QPushButton* BRestaurar;
  // What the last importar built besides its document: the grids its report offers.
  ImportViews importViews_;
  QPointer<HelpWindow> help_;
};

}  // namespace travalen
