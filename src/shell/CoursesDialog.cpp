// Layout, visibility rules and handlers of the level/course dialog.
#include "shell/CoursesDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "exchange/TravalenError.h"
#include "exportar/CoursesTable.h"
#include "exportar/levels/CourseLevels.h"
#include "exportar/levels/RememberedLevels.h"
#include "shell/CoursesGrid.h"
#include "shell/CoursesModel.h"
#include "shell/FormLook.h"
#include "shell/GradientPanel.h"
#include "shell/GroupPreviewWindow.h"
#include "shell/HelpWindow.h"
#include "shell/HostEmbedding.h"
#include "shell/Prompts.h"
#include "shell/ProposalMarks.h"
#include "shell/RecordNavigator.h"

namespace travalen {

namespace {

LabelLook Look(QColor text, bool underline = false, QColor background = {}) {
  LabelLook look;
  look.font = FormFont(true);
  look.text = text;
  look.underline = underline;
  look.background = background;
  return look;
}

// Over the middle of the main window, on the screen. The toolkit's own placement of a
// dialog, made before the dialog has a frame, leaves it higher than the middle by about
// a title bar. Launched into the host's window there is no parent, and StayOverHost
// centres it.
void CentreOnParentWindow(QWidget& dialog) {
  const QWidget* parent = dialog.parentWidget();
  if (!parent) return;
  const QWidget& main = *parent->window();
  QRect place = dialog.geometry();
  place.moveCenter(main.geometry().center());
  if (const QScreen* screen = main.screen()) {
    // The dialog's frame is not known before it shows; the main window's stands in for it.
    const QRect area = screen->availableGeometry().marginsRemoved(FrameMargins(main));
    place.moveLeft(std::clamp(place.left(), area.left(),
                              std::max(area.left(), area.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - place.height())));
  }
  dialog.move(place.topLeft());
}

}  // namespace

TControlCursos::TControlCursos(CoursesTable& coursesTable, bool reintento, Prompts& prompts,
                               std::filesystem::path helpDir, QWidget* parent, CourseLevelAids aids)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      coursesTable_(coursesTable),
      reintento_(reintento),
      prompts_(prompts),
      helpDir_(std::move(helpDir)),
      model_(new CoursesModel(this)),
      aids_(std::move(aids)) {
  setObjectName(QStringLiteral("ControlCursos"));
  setWindowTitle(QStringLiteral("Asignación de Niveles y Cursos"));
  setFont(FormFont());
  setFixedSize(686, 499);
  // No place of its own: over the middle of the main window (its parent), or of the
  // host's window when launched into it (StayOverHost), wherever that is on the screen.

  Draw3D1 = new GradientPanel(kGreen, kWhite, kGreen, this);
  Draw3D1->setObjectName(QStringLiteral("Draw3D1"));
  Draw3D1->setGeometry(1, 1, 684, 496);
  QWidget* panel = Draw3D1;

  {
    LabelLook look = Look(kWhite, true);
    look.font = FormFont(true, 12);
    Label1 = PlaceLabel(panel, "Label1", QStringLiteral("ASIGNACIÓN DE NIVELES Y CURSOS"),
                        {86, 5, 320, 20}, look);
  }

  wwDBNavigator1 = new RecordNavigator(panel);
  wwDBNavigator1->setObjectName(QStringLiteral("wwDBNavigator1"));
  wwDBNavigator1->setGeometry(105, 29, 275, 24);

  CursosTDBGrid = new CoursesGrid(panel);
  CursosTDBGrid->setObjectName(QStringLiteral("CursosTDBGrid"));
  CursosTDBGrid->setGeometry(3, 56, 454, 433);
  model_->SetErrorHandler([this](std::exception_ptr error) {
    if (!failure_) failure_ = error;
    QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
  });
  CursosTDBGrid->SetCoursesModel(model_);
  // The model goes with the grid, after it: a view never shows a model that is gone.
  model_->setParent(CursosTDBGrid);

  {
    LabelLook look = Look(kRed, true, kWhite);
    look.wrap = false;
    look.alignment = Qt::AlignHCenter | Qt::AlignTop;
    Label3 = PlaceLabel(panel, "Label3", QStringLiteral("INCIDENCIAS EN EL TRASPASO"),
                        {468, 56, 190, 13}, look);
  }
  Label2 = PlaceLabel(panel, "Label2",
                      QStringLiteral("Se ha detectado que falta por indicar algún NIVEL  o "
                                     "CURSO. Complete el/los datos que falten, para poder "
                                     "concluir el proceso, antes de Salir."),
                      {473, 72, 180, 65}, Look(kRed, false, kYellow));
  {
    LabelLook look = Look(kRed, true);
    look.font = FormFont(true, 10);
    PlaceLabel(panel, "Label4", QStringLiteral("¡ IMPORTANTE !"), {471, 140, 116, 16}, look);
  }
  PlaceLabel(panel, "Label5",
             QStringLiteral("Las Abreviaturas de sus Grupos (Unidades), se formarán, en función "
                            "del NIVEL y CURSO, del siguiente modo: "),
             {472, 156, 185, 52}, Look(kMaroon));
  PlaceLabel(panel, "Label6",
             QStringLiteral("Por ejemplo, NIVEL=ESO y CURSO=1 daría como resultado"),
             {472, 207, 140, 39}, Look(kBlue));
  PlaceLabel(panel, "Label10", QStringLiteral("Abreviatura del Grupo = ESO1A"), {473, 244, 180, 13},
             Look(kFuchsia, true));
  PlaceLabel(panel, "Label7",
             QStringLiteral("y así secuencialmente para el resto de Grupos del mismo NIVEL y "
                            "CURSO, ESO1B, ESO1C."),
             {472, 257, 200, 39}, Look(kPurple));
  PlaceLabel(panel, "Label11",
             QStringLiteral("Ejemplos de Niveles: BCT=Bach.C.T., BHC=Bach.Hum., "
                            "BT=Bach.Tecnol., LS=Leng.Signos, GAD=Gest.Admin., EDSO=ESO "
                            "Diversificación, etc..."),
             {462, 300, 215, 52}, Look(kMaroon, false, kWhite));
  PlaceLabel(panel, "Label9",
             QStringLiteral("Luego es de vital IMPORTANCIA que para cada NIVEL sus 5 Primeros "
                            "caracteres sean DISTINTOS."),
             {462, 354, 217, 39}, Look(kRed, true, kSkyBlue));

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                            QStringLiteral("Aceptar"), panel);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  // Beside "Cancelar", in the place the two share below the panel's last note.
  BitBtn1->setGeometry(468, 397, 101, 25);
  BitBtn1->setFont(FormFont(true));
  BitBtn1->setDefault(true);

  BCancelar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancelar"), panel);
  BCancelar->setObjectName(QStringLiteral("BCancelar"));
  BCancelar->setGeometry(575, 397, 101, 25);
  BCancelar->setFont(FormFont(true));
  BCancelar->setToolTip(
      QStringLiteral("Cancelar la exportación sin escribir nada (Esc). Las tablas que ya "
                     "había quedan como estaban."));

  BitBtn2 = new QPushButton(QStringLiteral("Forzar Salida Sin Terminar Proceso "), panel);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(463, 424, 218, 24);
  BitBtn2->setFont(FormFont(true));
  SetTextColour(BitBtn2, kRed);

  {
    LabelLook look = Look(kRed, false, kYellow);
    look.alignment = Qt::AlignHCenter | Qt::AlignTop;
    Label8 = PlaceLabel(panel, "Label8",
                        QStringLiteral("¡ Atención ! Si fuerza la Salida, los Datos recogidos "
                                       "serán INCOHERENTES."),
                        {479, 450, 182, 39}, look);
  }

  Label3->hide();
  Label2->hide();
  BitBtn2->hide();
  Label8->hide();

  // The legend of the proposed cells goes in the one free corner that is still beside the
  // grid, left of the navigator, where it reads as a caption of the grid; each cell's
  // tooltip says the same in full. It shows only in a pass that opens with proposed cells.
  {
    auto legend = [panel](const char* name, ProposalOrigin origin, int top) {
      LabelLook look;
      look.background = ProposalTint(origin);
      look.wrap = false;
      look.alignment = Qt::AlignCenter;
      QLabel* label = PlaceLabel(panel, name, ProposalLegendWord(origin), {4, top, 96, 13}, look);
      label->setToolTip(ProposalMeaning(origin));
      label->hide();
      return label;
    };
    rememberedLegend_ = legend("LeyendaRecordado", ProposalOrigin::Remembered, 28);
    suggestedLegend_ = legend("LeyendaSugerido", ProposalOrigin::Suggested, 42);
  }
  // Above the incidences, in the strip the title leaves free. It takes no focus on a
  // click, so that opening the names does not end the edit of a cell.
  previewButton_ = new QPushButton(QStringLiteral("Vista previa de grupos"), panel);
  previewButton_->setObjectName(QStringLiteral("BVistaPrevia"));
  previewButton_->setGeometry(468, 29, 190, 24);
  previewButton_->setFocusPolicy(Qt::TabFocus);
  previewButton_->setVisible(aids_.document != nullptr);

  setTabOrder(CursosTDBGrid, BitBtn1);
  setTabOrder(BitBtn1, BCancelar);
  setTabOrder(BCancelar, BitBtn2);

  connect(BitBtn1, &QPushButton::clicked, this, &TControlCursos::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TControlCursos::BitBtn2Click);
  connect(BCancelar, &QPushButton::clicked, this, &TControlCursos::reject);
  connect(CursosTDBGrid, &CoursesGrid::Entered, this, &TControlCursos::CursosTDBGridEnter);
  connect(CursosTDBGrid, &CoursesGrid::Exited, this, &TControlCursos::CursosTDBGridExit);
  connect(CursosTDBGrid, &CoursesGrid::ColumnEntered, this, &TControlCursos::CursosTDBGridColEnter);
  connect(previewButton_, &QPushButton::clicked, this, &TControlCursos::OpenPreview);
  connect(wwDBNavigator1, &RecordNavigator::Clicked, this,
          [this](RecordNavigator::Button button) { NavigatorClick(button); });
  // "Aceptar" keeps its caption as designed, so its shortcut is not a marked letter in it:
  // Alt+A (the caption's initial, as a marked letter would be) and Ctrl+Enter, the usual
  // "done" of a grid whose Enter moves between cells. The tooltip tells both.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::ALT | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Return),
        QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* accept = new QShortcut(keys, this);
    accept->setObjectName(QStringLiteral("AtajoAceptar"));
    connect(accept, &QShortcut::activated, BitBtn1, [this] {
      if (BitBtn1->isVisible() && BitBtn1->isEnabled()) BitBtn1->click();
    });
  }
  BitBtn1->setToolTip(QStringLiteral("Aceptar (Alt+A o Ctrl+Intro)"));
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] {
    // Where the screen has no room beside the dialog, the page may lie over the notes
    // right of the grid (and the names' button above them), never over the grid or the
    // buttons under the notes. A few pixels spare: the page's frame may be deeper than
    // the dialog's.
    constexpr int kSpare = 8;
    const QRect notes(QPoint(Draw3D1->x() + CursosTDBGrid->geometry().right() + 1, 0),
                      QPoint(width() - 1, Draw3D1->y() + BitBtn1->y() - kSpare));
    OpenHelpPage(help_, this, helpDir_ / kHelpLevelsPage, notes);
  });
  PressFocusedButtonOnEnter();
}

TControlCursos::~TControlCursos() {
  // The grid outlives this object's own part; what it signals while it goes down must not
  // reach the handlers of a dialog that is already gone.
  disconnect(CursosTDBGrid, nullptr, this, nullptr);
}

template <typename Handler>
void TControlCursos::Guarded(Handler handler) {
  // Nothing may be thrown through the toolkit's event loop: the error is kept, the pass
  // ends, and the caller hands the error to the job once the dialog has closed.
  try {
    handler();
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
    CloseTable();
    QDialog::done(QDialog::Rejected);
  }
}

void TControlCursos::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CentreOnParentWindow(*this);
  if (aids_.document) {
    // Centred already, over the main window or the host's; moved aside now, before it is
    // seen, where the screen has room for the names beside it only that way.
    GroupPreviewWindow::MakeRoomBeside(*this);
    // The names open once the window manager has the dialog on the screen: a window
    // shown before the one it belongs to is not taken as the dialog's by the window
    // manager, and the main window would then stay above it; and only then is the
    // dialog's frame known, beside which it goes.
    if (QWindow* native = windowHandle()) {
      previewPending_ = true;
      native->installEventFilter(this);
    }
  }
  FormShow();
}

bool TControlCursos::eventFilter(QObject* watched, QEvent* event) {
  if (previewPending_ && watched == windowHandle() && event->type() == QEvent::Expose &&
      windowHandle()->isExposed()) {
    previewPending_ = false;
    watched->removeEventFilter(this);
    if (!failure_ && isVisible()) OpenPreview();
  }
  return QDialog::eventFilter(watched, event);
}

void TControlCursos::FormShow() {
  try {
    model_->Open(coursesTable_);
  } catch (...) {
    failure_ = std::current_exception();
    // Not while the dialog is still being shown: close it once its loop runs.
    QTimer::singleShot(0, this, [this] { QDialog::done(QDialog::Rejected); });
    return;
  }
  ProposeLevels();
  // The cursor waits where the person starts typing: the first course's NIVEL.
  CursosTDBGrid->setCurrentIndex(model_->index(0, CoursesModel::kNivel));
  if (reintento_) {
    // The cursor first: entering another column hides the forced exit, which a pass
    // after missing data shows from the start.
    ShowMissing();
    BitBtn2->show();
    Label8->show();
  }
}

void TControlCursos::ShowMissing() {
  Label3->show();
  Label2->show();
  model_->SetMarkMissing(true);
  const std::vector<int> missing = model_->MissingRows();
  if (missing.empty()) return;
  const QModelIndex first = model_->index(missing.front(), CoursesModel::kNivel);
  const bool nivelMissing =
      model_->IsMissing(first) || !model_->IsMissing(first.siblingAtColumn(CoursesModel::kCurso));
  CursosTDBGrid->setCurrentIndex(nivelMissing ? first
                                              : first.siblingAtColumn(CoursesModel::kCurso));
}

QString TControlCursos::MissingNames() const {
  // Named as the grid shows them, with the code that tells two of one name apart; a long
  // list is cut, the grid marks them all.
  constexpr int kNamed = 8;
  const std::vector<int> missing = model_->MissingRows();
  QStringList names;
  for (int row : missing) {
    if (names.size() == kNamed) {
      names << QStringLiteral("y %1 más").arg(missing.size() - kNamed);
      break;
    }
    const QString name = model_->index(row, CoursesModel::kEstud).data().toString().trimmed();
    const QString code = model_->index(row, CoursesModel::kClave).data().toString().trimmed();
    if (name.isEmpty() && code.isEmpty())
      names << QStringLiteral("una fila en blanco (la %1)").arg(row + 1);
    else if (name.isEmpty())
      names << code;
    else
      names << QStringLiteral("«%1» (%2)").arg(name, code);
  }
  return names.join(QStringLiteral("\n"));
}

void TControlCursos::ProposeLevels() {
  if (!aids_.document || failure_) return;
  if (aids_.propose) {
    std::vector<CourseProposal> proposals;
    try {
      proposals = ProposeCourseLevels(aids_.exchangeDir, model_->CourseRows());
    } catch (const TravalenError& trouble) {
      // The remembered levels are only a help: the pass goes on without proposals, and
      // the preview says why the grid came up empty.
      proposalTrouble_ =
          QStringLiteral("No se proponen niveles: %1").arg(QString::fromUtf8(trouble.what()));
    }
    for (std::size_t row = 0; row < proposals.size() && !failure_; ++row)
      model_->ApplyProposal(static_cast<int>(row), proposals[row]);
    if (aids_.proposals) *aids_.proposals = std::move(proposals);
  } else if (aids_.proposals) {
    // A value proposed in an earlier pass and left as it was is still not the person's
    // own: it keeps its mark until they change it.
    for (std::size_t row = 0; row < aids_.proposals->size(); ++row)
      model_->MarkProposal(static_cast<int>(row), (*aids_.proposals)[row]);
  }
  const bool marked = model_->HasProposedCells();
  rememberedLegend_->setVisible(marked);
  suggestedLegend_->setVisible(marked);
}

void TControlCursos::OpenPreview() {
  if (!aids_.document) return;
  if (!preview_) {
    preview_ = new GroupPreviewWindow(*aids_.document, this);
    preview_->SetNotice(proposalTrouble_);
    // Every committed cell, and the navigator's refresh, shows in the names at once.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TControlCursos::UpdatePreview);
    connect(model_, &QAbstractItemModel::modelReset, this, &TControlCursos::UpdatePreview);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TControlCursos::UpdatePreview);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TControlCursos::UpdatePreview);
    UpdatePreview();
    preview_->PlaceBeside(*this);
    // Launched into the host's window, the dialog is kept above the host as its transient
    // (the embedded main window cannot have one). The names go the same way: a transient
    // of the dialog alone is left behind when the person clicks the host, and a maximised
    // host would cover it from the start.
    StayOverHost(preview_, this);
  }
  preview_->show();
  preview_->raise();
  // It shows without taking the keyboard; a platform that gives it the keyboard anyway
  // (at once or when its event comes) has it given back to the grid's window.
  auto keepKeyboard = [this] {
    if (preview_ && QApplication::activeWindow() == preview_) activateWindow();
  };
  keepKeyboard();
  QTimer::singleShot(0, this, keepKeyboard);
}

GroupPreviewWindow* TControlCursos::Preview() const { return preview_; }

void TControlCursos::UpdatePreview() {
  if (!preview_ || !model_->IsOpen()) return;
  Guarded([this] { preview_->ShowCourses(model_->CourseRows()); });
}

void TControlCursos::hideEvent(QHideEvent* event) {
  // A window of the dialog's own goes when the dialog goes, whichever way it ends.
  if (preview_) preview_->hide();
  QDialog::hideEvent(event);
}

void TControlCursos::CursosTDBGridEnter() { model_->BeginBlankRowIfEmpty(); }

void TControlCursos::CursosTDBGridExit() { model_->PostPending(); }

void TControlCursos::CursosTDBGridColEnter() {
  BitBtn2->hide();
  Label8->hide();
}

void TControlCursos::BitBtn1Click() {
  Guarded([this] {
    // A value still in the cell editor is saved first, whether or not the click moved
    // the focus out of the grid (a keyboard shortcut does not).
    CursosTDBGrid->CommitEditor();
    model_->PostPending();
    faltanDatos_ = false;
    if (failure_) return;
    faltanDatos_ = !coursesTable_.MissingLevels().empty();
    if (faltanDatos_) {
      Label3->show();
      Label2->show();
      // The warning names what is missing; the next pass marks the same cells.
      prompts_.ShowMessage(this,
                           QStringLiteral("¡Atención! Falta algún Dato\n\n"
                                          "Falta el NIVEL o el CURSO de:\n%1")
                               .arg(MissingNames()),
                           MessageKind::Warning);
      BitBtn2->show();
    }
    CloseTable();
    accept();
  });
}

void TControlCursos::BitBtn2Click() {
  Guarded([this] {
    CloseTable();
    faltanDatos_ = false;
    forcedExit_ = true;
    QDialog::done(QDialog::Rejected);
  });
}

void TControlCursos::NavigatorClick(int button) {
  Guarded([this, button] {
    switch (button) {
      case RecordNavigator::kFirst:
        CursosTDBGrid->MoveToRow(0);
        break;
      case RecordNavigator::kPriorPage:
        CursosTDBGrid->MoveRows(-RecordNavigator::kPageRows);
        break;
      case RecordNavigator::kPrior:
        CursosTDBGrid->MoveRows(-1);
        break;
      case RecordNavigator::kNext:
        CursosTDBGrid->MoveRows(1);
        break;
      case RecordNavigator::kNextPage:
        CursosTDBGrid->MoveRows(RecordNavigator::kPageRows);
        break;
      case RecordNavigator::kLast:
        CursosTDBGrid->MoveToRow(model_->rowCount() - 1);
        break;
      case RecordNavigator::kEdit:
        CursosTDBGrid->setFocus(Qt::OtherFocusReason);
        CursosTDBGrid->EditCurrent();
        break;
      case RecordNavigator::kPost:
        CursosTDBGrid->CommitEditor();
        model_->PostPending();
        break;
      case RecordNavigator::kCancel:
        CursosTDBGrid->RevertEditor();
        model_->CancelPending();
        break;
      case RecordNavigator::kRefresh:
        CursosTDBGrid->CommitEditor();
        model_->Refresh();
        break;
    }
  });
}

void TControlCursos::CloseTable() {
  if (!model_->IsOpen()) return;
  try {
    CursosTDBGrid->CommitEditor();
    model_->Close();
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
  }
}

void TControlCursos::done(int result) {
  // Closing by the title bar keeps what was typed, as leaving the grid does.
  CloseTable();
  QDialog::done(result);
}

void TControlCursos::reject() {
  // What was typed is kept in the table as on every close; the run that asked stops and
  // leaves the exchange folder as it was.
  cancelled_ = true;
  QDialog::reject();
}

}  // namespace travalen
