// The main window: its layout, the launch protocol, the jobs' port and the handshake.
#include "shell/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "exchange/DbfTable.h"
#include "exchange/IniFile.h"
#include "exchange/Platform.h"
#include "exchange/TravalenError.h"
#include "exportar/Exportar.h"
#include "exportar/TableSets.h"
#include "importar/Importar.h"
#include "shell/CoursesDialog.h"
#include "shell/FormLook.h"
#include "shell/GradientPanel.h"
#include "shell/HelpWindow.h"
#include "shell/HostEmbedding.h"
#include "shell/PathText.h"
#include "shell/Prompts.h"
#include "shell/ReportTexts.h"

namespace travalen {

namespace {

const QColor kJobPanelStart(249, 211, 125);
const QColor kJobPanelEnd(255, 238, 221);
const QColor kBandStart(194, 205, 254);
const QColor kBandMiddle(207, 242, 254);
const QColor kBandEnd(204, 216, 230);

QPushButton* PlaceButton(QWidget* parent, const char* name, const QIcon& icon, const QString& text,
                         const QRect& geometry) {
  auto* button = new QPushButton(icon, text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

// A file's time as the person reads it.
QString FileTime(const std::filesystem::path& file) {
  return QFileInfo(ToQString(file)).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The rows of a table, or nothing when it cannot be read now.
std::optional<std::size_t> TableRows(const std::filesystem::path& file) {
  try {
    return DbfTable::Open(file).RowCount();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

LabelLook JobLabelLook() {
  LabelLook look;
  look.font = ArialFont(12, true);
  return look;
}

}  // namespace

TMForm::TMForm(QStringList parameters, MFormSetup setup)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      parameters_(std::move(parameters)),
      prompts_(setup.prompts ? std::move(setup.prompts) : MakeDialogPrompts()),
      hostIniFile_(setup.hostIniFile.empty() ? ProgramDir() / "Velmora.ini" : setup.hostIniFile),
      helpDir_(setup.helpDir.empty() ? DataDir() / "help" : setup.helpDir),
      courseLevelAids_(setup.courseLevelAids) {
  session_.exchangeDir = DefaultExchangeDir();
  session_.subjectLookupTable = DataDir() / "SENEMATERIAS.DBF";
  BuildForm();
  FormCreate();
  UpdateFolderState();
}

TMForm::~TMForm() {
  // The foreign window object would take our native window down with it.
  if (host_) ReleaseFromHost(this);
  if (busy_) QApplication::restoreOverrideCursor();
}

void TMForm::BuildForm() {
  setObjectName(QStringLiteral("MForm"));
  setWindowTitle(QStringLiteral("Exportar e importar datos entre Velmora y Séneca"));
  setFont(FormFont());
  // The form as designed (632×266), with the state of the exchange folder under it.
  setFixedSize(632, 350);

  const QIcon okGlyph = style()->standardIcon(QStyle::SP_DialogOkButton);
  const QIcon closeGlyph = style()->standardIcon(QStyle::SP_DialogCloseButton);

  Draw3D2 = new GradientPanel(kJobPanelStart, kWhite, kJobPanelEnd, this);
  Draw3D2->setObjectName(QStringLiteral("Draw3D2"));
  Draw3D2->setGeometry(1, 0, 315, 169);
  Label3 =
      PlaceLabel(Draw3D2, "Label3", QStringLiteral("Transformar datos desde Séneca hacia Velmora "),
                 {24, 24, 265, 57}, JobLabelLook());
  BExportar =
      PlaceButton(Draw3D2, "BExportar", okGlyph, QStringLiteral("Aceptar"), {96, 120, 89, 25});

  Draw3D3 = new GradientPanel(kJobPanelStart, kWhite, kJobPanelEnd, this);
  Draw3D3->setObjectName(QStringLiteral("Draw3D3"));
  Draw3D3->setGeometry(316, 0, 317, 169);
  Label4 =
      PlaceLabel(Draw3D3, "Label4", QStringLiteral("Transformar datos desde Velmora hacia Séneca"),
                 {8, 24, 305, 57}, JobLabelLook());
  BImportar =
      PlaceButton(Draw3D3, "BImportar", okGlyph, QStringLiteral("Aceptar"), {96, 120, 89, 25});

  Draw3D1 = new GradientPanel(kBandStart, kBandMiddle, kBandEnd, this);
  Draw3D1->setObjectName(QStringLiteral("Draw3D1"));
  Draw3D1->setGeometry(0, 168, 633, 97);
  BClose = PlaceButton(Draw3D1, "BClose", closeGlyph, QStringLiteral("&Salir"), {256, 32, 89, 25});
  Button1 = PlaceButton(Draw3D1, "Button1", QIcon(), QStringLiteral("F1 AYUDA"), {264, 67, 75, 19});
  {
    LabelLook look;
    look.font = FormFont(true);
    look.text = kRed;
    look.wrap = false;
    Label1 = PlaceLabel(Draw3D1, "Label1", QStringLiteral("Travalen V-" TRAVALEN_VERSION),
                        {8, 72, 227, 13}, look);
  }
  {
    // On the line of the version, mirrored at the band's right: the one stretch of the
    // window that is free whatever the job does.
    LabelLook look;
    look.font = FormFont(true);
    look.text = kBlue;
    look.wrap = false;
    look.alignment = Qt::AlignRight | Qt::AlignVCenter;
    progress_ = PlaceLabel(Draw3D1, "LabelProgreso", QString(), {352, 72, 273, 13}, look);
  }

  Draw3D4 = new GradientPanel(kWhite, kBandMiddle, kWhite, this);
  Draw3D4->setObjectName(QStringLiteral("Draw3D4"));
  Draw3D4->setGeometry(0, 265, 633, 85);
  {
    LabelLook look;
    look.wrap = false;
    look.alignment = Qt::AlignLeft | Qt::AlignTop;
    state_ = PlaceLabel(Draw3D4, "LabelEstado", QString(), {8, 6, 414, 74}, look);
    state_->setTextFormat(Qt::RichText);
  }
  BRestaurar = PlaceButton(Draw3D4, "BRestaurar", QIcon(),
                           QStringLiteral("&Restaurar las tablas anteriores"), {428, 30, 196, 25});
  BRestaurar->setToolTip(
      QStringLiteral("Vuelve a poner en la carpeta de intercambio las tablas que sustituyó la "
                     "última exportación; antes pregunta."));

  // The bottom band first, then the two job panels, then the restore.
  setTabOrder(BClose, Button1);
  setTabOrder(Button1, BExportar);
  setTabOrder(BExportar, BImportar);
  setTabOrder(BImportar, BRestaurar);
  // The keyboard starts where the tab order does, whatever order the toolkit met the
  // buttons in: a person counting Tab presses reaches each button the same way every time.
  BClose->setFocus(Qt::OtherFocusReason);

  connect(BExportar, &QPushButton::clicked, this, &TMForm::BExportarClick);
  connect(BImportar, &QPushButton::clicked, this, &TMForm::BImportarClick);
  connect(BClose, &QPushButton::clicked, this, &QWidget::close);
  connect(Button1, &QPushButton::clicked, this, &TMForm::Button1Click);
  connect(BRestaurar, &QPushButton::clicked, this, &TMForm::BRestaurarClick);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &TMForm::ShowContextHelp);
  // The two job buttons share the caption "Aceptar" as designed, so no marked letter can
  // tell them apart; each has the initial of its direction instead: Alt+E for the export
  // from Séneca, Alt+I for the import into Séneca. The tooltips say so.
  const auto jobKey = [this](QKeySequence keys, QPushButton* button, const char* name) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setObjectName(QString::fromLatin1(name));
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
  };
  jobKey(QKeySequence(Qt::ALT | Qt::Key_E), BExportar, "AtajoExportar");
  jobKey(QKeySequence(Qt::ALT | Qt::Key_I), BImportar, "AtajoImportar");
  BExportar->setToolTip(QStringLiteral("Exportar de Séneca a Velmora (Alt+E)"));
  BImportar->setToolTip(QStringLiteral("Importar de Velmora a Séneca (Alt+I)"));
  PressFocusedButtonOnEnter();

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TMForm::FormCreate() {
  session_.TransformResult = 0;
  launch_ = ParseLaunch(parameters_);
  if (!launch_.HostProtocol()) return;
  if (!launch_.hostWindow) {
    // The window keeps its border and the program runs on its own; the job named by
    // parameter 1 still starts when the window shows.
    prompts_->ShowMessage(this, launch_.conversionError, MessageKind::Error);
    return;
  }
  if (const auto hostSize = ForeignWindowSize(*launch_.hostWindow)) {
    host_.reset(EmbedInForeignWindow(this, *launch_.hostWindow, *hostSize));
  } else {
    // A well-formed handle that names no window (the host's window is gone, or we are
    // not on X11): the host still waits for the result in its INI file, so we stay in
    // host mode and report there, only in a window of our own.
    qWarning("travalen: %s names no window; running unembedded",
             qPrintable(QStringLiteral("$%1").arg(parameters_[1])));
  }
  session_.HostLaunched = static_cast<int>(parameters_.size());
}

void TMForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // Once the window is on the screen, not while it is being mapped: a dialog opened
  // during the show could otherwise appear before the window does.
  QTimer::singleShot(0, this, &TMForm::FormShow);
}

void TMForm::FormShow() {
  // A folder set after the window was made (the tests do) is read again now.
  UpdateFolderState();
  if (!launch_.HostProtocol()) return;
  if (launch_.RunsImportar()) BImportarClick();
  if (launch_.RunsExportar()) BExportarClick();
}

void TMForm::closeEvent(QCloseEvent* event) {
  // The window paints during a job and so may be asked to close then; the job uses it to
  // its end, and in host mode the result is not known yet.
  if (jobRunning_) {
    event->ignore();
    return;
  }
  FormClose();
  QWidget::closeEvent(event);
  // An embedded window is no top-level window of ours, so closing it would not end the
  // program on its own.
  if (session_.InHostMode()) QCoreApplication::quit();
}

void TMForm::FormClose() {
  if (!session_.InHostMode()) return;
  try {
    WriteIniInteger(hostIniFile_, "Transformadores", "Transformado", session_.TransformResult);
  } catch (const std::exception& error) {
    prompts_->ShowMessage(this, QString::fromUtf8(error.what()), MessageKind::Error);
  }
}

template <typename Job>
void TMForm::RunJob(Job job) {
  if (jobRunning_) return;
  jobRunning_ = true;
  // The window keeps painting during the job (ShowProgress lets it); its buttons must
  // not start a second job or restore tables under the running one meanwhile.
  const QPointer<QWidget> focus = focusWidget();
  BExportar->setEnabled(false);
  BImportar->setEnabled(false);
  BRestaurar->setEnabled(false);
  job();
  jobRunning_ = false;
  BExportar->setEnabled(true);
  BImportar->setEnabled(true);
  BRestaurar->setEnabled(!session_.InHostMode());
  // The keyboard goes back where it was before the buttons were held.
  if (focus && focus->isEnabled()) focus->setFocus(Qt::OtherFocusReason);
  // Whatever way the job ended, the cursor is the normal one again.
  SetBusy(false);
  // One completed job per start of the program.
  if (session_.TransformResult == 1) {
    BExportar->setEnabled(false);
    BImportar->setEnabled(false);
  }
  UpdateFolderState();
  if (closeRequested_) {
    closeRequested_ = false;
    close();
  }
}

void TMForm::BExportarClick() {
  RunJob([this] {
    travalen::BExportarClick(session_, *this);
    if (session_.TransformResult == 1) lastExportDocument_ = session_.XmlFileName;
  });
}

void TMForm::BImportarClick() {
  importViews_ = {};
  RunJob([this] { travalen::BImportarClick(session_, *this, &importViews_); });
}

void TMForm::Button1Click() { OpenHelpPage(help_, this, helpDir_ / kHelpContents); }

void TMForm::ShowContextHelp() { OpenHelpPage(help_, this, helpDir_ / kHelpContextPage); }

std::optional<std::filesystem::path> TMForm::ChooseXmlFile() {
  // Séneca's files usually wait in "seneca" inside the exchange folder.
  std::error_code ec;
  std::filesystem::path initialDir = session_.exchangeDir / "seneca";
  if (!std::filesystem::is_directory(initialDir, ec)) initialDir = session_.exchangeDir;
  if (!std::filesystem::is_directory(initialDir, ec)) initialDir = ToPath(QDir::homePath());
  auto chosen = prompts_->ChooseXmlFile(this, initialDir);
  fileChoiceCancelled_ = !chosen;
  return chosen;
}

void TMForm::ShowMessage(const std::string& text, MessageKind kind) {
  // "No existe archivo" keeps its words and its result for the host; after a cancelled
  // dialog it only tells what the person chose, so it comes without the error's icon.
  if (fileChoiceCancelled_ && kind == MessageKind::Error) kind = MessageKind::Information;
  fileChoiceCancelled_ = false;
  prompts_->ShowMessage(this, QString::fromStdString(text), kind);
  if (Embedded() && kind != MessageKind::Information) {
    // Inside the host's window the keyboard went to the box, and when the box goes the
    // window manager hands it to the host's window, which it manages, not to ours inside
    // it: we take it back ourselves, with the focus ring showing where it is. The window
    // manager acts a moment after the box is gone, so we ask again then.
    const auto takeKeyboard = [this] {
      TakeKeyboardInHost(this);
      QWidget* target = focusWidget();
      if (!target || !target->isEnabled()) target = BClose;
      target->setFocus(Qt::TabFocusReason);
      // The style draws the focus ring once the keyboard has moved the focus.
      setAttribute(Qt::WA_KeyboardFocusChange, true);
      target->update();
    };
    takeKeyboard();
    for (const int ms : {150, 500}) QTimer::singleShot(ms, this, takeKeyboard);
  }
}

void TMForm::SetBusy(bool busy) {
  // The steps are over when the busy time is: the last words of a job (its end, or its
  // failure) come with an empty progress line.
  if (!busy) progress_->clear();
  // One entry on the toolkit's cursor stack at most, so that every exit, early or not,
  // leaves it as it found it.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

CourseDialogResult TMForm::EditCourseLevels(CoursesTable& courses, bool retry) {
  CourseLevelAids aids;
  if (courseLevelAids_ && session_.XmlDoc) {
    aids.document = session_.XmlDoc.get();
    aids.exchangeDir = session_.exchangeDir;
    // Only the first pass of a run proposes. A later pass follows an OK that found
    // courses without level: a cell empty then was left or emptied by the person, and
    // filling it again behind their back would undo what they did and what OK told them.
    aids.propose = !retry;
    if (!retry) runProposals_.clear();
    aids.proposals = &runProposals_;
  }
  TControlCursos dialog(courses, retry, *prompts_, helpDir_, DialogParent(this), std::move(aids));
  StayOverHost(&dialog, this);
  // The dialog waits for the person: the normal cursor while it does, the job's busy one
  // again once it has returned.
  // (The cursor alone: the progress line still names the step.)
  if (busy_) QApplication::restoreOverrideCursor();
  dialog.exec();
  if (busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (dialog.Failure()) std::rethrow_exception(dialog.Failure());
  CourseDialogResult result;
  result.missingData = dialog.FaltanDatos();
  result.forcedExit = dialog.ForcedExit();
  result.cancelled = dialog.Cancelled();
  return result;
}

void TMForm::ShowProgress(const std::string& step) {
  progress_->setText(QString::fromStdString(step) + QStringLiteral("…"));
  // The job runs on this thread and holds the event loop until it next asks something;
  // between its steps the window catches up on what waits (painting, the window
  // manager's requests), so that a slow folder does not leave a ghost of the last dialog
  // on it. What the person types waits for the job: nothing can start twice.
  progress_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMForm::ShowReport(const ConversionReport& report) {
  // "Guardar CSV…" proposes the folder of the chosen Séneca file, where the result of
  // importar goes too.
  const std::string direction =
      report.direction == ConversionDirection::Exportar ? "exportar" : "importar";
  const std::filesystem::path folder = session_.XmlFileName.parent_path();
  const std::filesystem::path suggested =
      folder /
      ToPath(QStringLiteral("Informe-%1-%2.csv")
                 .arg(QString::fromStdString(direction), ToQString(session_.XmlFileName.stem())));
  const bool grids = report.direction == ConversionDirection::Importar && importViews_.grids;
  prompts_->ShowReport(this, report, suggested, grids ? &*importViews_.grids : nullptr);
}

void TMForm::ShowEnd(const std::string& message, const ConversionReport& report) {
  // The report opens from the box; "Ver el informe" is the default, so Enter goes on to it
  // as before, and Escape leaves it closed.
  const EndBox box = EndBoxFor(report, QString::fromStdString(message), session_.exchangeDir);
  if (prompts_->ShowEnd(this, box.text, box.details, box.kind)) ShowReport(report);
}

void TMForm::UpdateFolderState() {
  const std::filesystem::path& dir = session_.exchangeDir;
  const auto line = [](const QString& title, const QString& value) {
    return QStringLiteral("<b>%1:</b> %2").arg(title.toHtmlEscaped(), value.toHtmlEscaped());
  };
  QStringList lines;
  lines << line(QStringLiteral("Carpeta de intercambio"), ToQString(dir));
  std::error_code ec;
  const std::filesystem::path teachers = dir / "PROFT.DBF";
  if (std::filesystem::is_regular_file(teachers, ec)) {
    QString text = FileTime(teachers);
    if (const auto rows = TableRows(teachers)) text += QStringLiteral(", %1 profesores").arg(*rows);
    if (!lastExportDocument_.empty())
      text += QStringLiteral(", de %1").arg(ToQString(lastExportDocument_.filename()));
    lines << line(QStringLiteral("Última exportación"), text);
  } else {
    lines << line(QStringLiteral("Última exportación"), QStringLiteral("ninguna en esta carpeta"));
  }
  const std::filesystem::path soluc = dir / "SOLUC.DBF";
  if (std::filesystem::is_regular_file(soluc, ec)) {
    QString text = FileTime(soluc);
    if (const auto rows = TableRows(soluc)) text += QStringLiteral(", %1 filas").arg(*rows);
    lines << line(QStringLiteral("Horario de Velmora (SOLUC)"), text);
  } else {
    lines << line(QStringLiteral("Horario de Velmora (SOLUC)"),
                  QStringLiteral("todavía no está en la carpeta"));
  }
  // The result goes beside the chosen Séneca file, which usually waits in "seneca".
  QFileInfo newest;
  std::vector<std::filesystem::path> folders = {dir / "seneca", dir};
  if (!session_.XmlFileName.empty()) folders.push_back(session_.XmlFileName.parent_path());
  for (const std::filesystem::path& folder : folders) {
    const QFileInfoList found =
        QDir(ToQString(folder))
            .entryInfoList({QStringLiteral("ResultadoVelmora*.xml")}, QDir::Files, QDir::Time);
    if (!found.isEmpty() &&
        (!newest.exists() || found.first().lastModified() > newest.lastModified()))
      newest = found.first();
  }
  lines << line(QStringLiteral("Último resultado"),
                newest.exists() ? QStringLiteral("%1, %2").arg(
                                      newest.fileName(), newest.lastModified().toString(
                                                             QStringLiteral("dd/MM/yyyy HH:mm")))
                                : QStringLiteral("ninguno"));
  state_->setText(lines.join(QStringLiteral("<br>")));
  state_->setToolTip(newest.exists() ? newest.absoluteFilePath() : QString());
  BRestaurar->setEnabled(!jobRunning_ && !session_.InHostMode());
}

void TMForm::BRestaurarClick() {
  if (jobRunning_) return;
  const std::filesystem::path& dir = session_.exchangeDir;
  const TableSetDates dates = ReadTableSetDates(dir);
  if (!dates.previous) {
    prompts_->ShowMessage(
        this, QStringLiteral("No hay tablas anteriores que restaurar en %1.").arg(ToQString(dir)),
        MessageKind::Information);
    return;
  }
  const QString current = dates.current ? QString::fromStdString(TableSetDateText(*dates.current))
                                        : QStringLiteral("ninguna");
  const QString details =
      QStringLiteral(
          "Tablas actuales: %1\nTablas anteriores: %2\n\nLas anteriores vuelven a %3 y las "
          "actuales pasan a «anterior»; restaurar otra vez las devuelve.")
          .arg(current, QString::fromStdString(TableSetDateText(*dates.previous)), ToQString(dir));
  if (!prompts_->Confirm(this, QStringLiteral("¿Restaurar las tablas anteriores?"), details,
                         QStringLiteral("&Restaurar")))
    return;
  try {
    RestorePreviousSet(dir);
    prompts_->ShowMessage(
        this, QStringLiteral("Tablas anteriores restauradas en %1.").arg(ToQString(dir)),
        MessageKind::Information);
  } catch (const TravalenError& failure) {
    prompts_->ShowMessage(this, QString::fromUtf8(failure.what()), MessageKind::Error);
  }
  UpdateFolderState();
}

void TMForm::CloseWindow() {
  // Closed once the job has returned: the job goes on after asking (it still ends its
  // run and hands over its report), and the window must not go while the job still
  // uses it.
  closeRequested_ = true;
}

}  // namespace travalen
