// The week grids as Qt widgets: the same cells, marks and notes as the HTML page.
#include "shell/TimetablesWindow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"
#include "importar/grids/GridsHtml.h"
#include "shell/PathText.h"

namespace travalen {

namespace {

QString Esc(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

// One entry as a box of the cell: lessons blue, duties yellow and in italics, an error
// red with its reason, a change with its word. The words carry the marks, not only the
// colours.
QString EntryHtml(const GridEntry& e, bool withTeacher) {
  const QString background = !e.errors.empty() ? QStringLiteral("#ffe0e0")
                             : e.duty          ? QStringLiteral("#fff3c4")
                                               : QStringLiteral("#e3edff");
  QString html = QStringLiteral(
                     "<table width='100%' cellspacing='0' cellpadding='2' "
                     "style='margin-bottom:2px' bgcolor='%1'><tr><td>")
                     .arg(background);
  html += e.duty ? QStringLiteral("<i><b>%1</b> (actividad)</i>").arg(Esc(e.title))
                 : QStringLiteral("<b>%1</b>").arg(Esc(e.title));
  for (const std::string_view line : {e.group, e.room})
    if (!line.empty()) html += QStringLiteral("<br>") + Esc(line);
  if (withTeacher) html += QStringLiteral("<br>") + Esc(e.teacher);
  if (!e.dates.empty()) html += QStringLiteral("<br>") + Esc(e.dates);
  for (const std::string& error : e.errors)
    html += QStringLiteral("<br><b><font color='#b00000'>⚠ %1</font></b>").arg(Esc(error));
  if (e.changed) html += QStringLiteral("<br><b><font color='#a05a00'>● cambiado</font></b>");
  html += QStringLiteral("</td></tr></table>");
  return html;
}

QString LinesHtml(const QString& heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  QString html = QStringLiteral("<p><b>%1</b></p><ul>").arg(heading);
  for (const std::string& line : lines) html += QStringLiteral("<li>%1</li>").arg(Esc(line));
  return html + QStringLiteral("</ul>");
}

QString HoursText(double hours) { return QString::number(hours, 'g', 4); }

}  // namespace

TimetablesWindow::TimetablesWindow(const TimetableGrids& grids, std::filesystem::path suggestedHtml,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      grids_(grids),
      suggestedHtml_(std::move(suggestedHtml)) {
  setObjectName(QStringLiteral("Horarios"));
  setWindowTitle(QStringLiteral("Horarios del documento para Séneca"));
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);

  const std::vector<std::string> changes = ChangeLines(grids_);
  if (!changes.empty()) {
    auto* summary = new QLabel(QString::fromStdString(changes.front()), this);
    summary->setObjectName(QStringLiteral("HorariosCambios"));
    summary->setWordWrap(true);
    summary->setStyleSheet(QStringLiteral(
        "QLabel{font-weight:bold;padding:4px;background:#fff4e0;border-left:4px solid #e08a00}"));
    layout->addWidget(summary);
  }

  auto* splitter = new QSplitter(this);
  list_ = new QListWidget(splitter);
  list_->setObjectName(QStringLiteral("HorariosLista"));
  auto heading = [&](const QString& text) {
    auto* item = new QListWidgetItem(text, list_);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setFlags(Qt::NoItemFlags);
  };
  auto add = [&](const Grid& grid, std::size_t index) {
    QString text = QString::fromStdString(grid.title);
    if (grid.HasErrors()) text += QStringLiteral("  ⚠");
    if (grid.Changed()) text += QStringLiteral("  ●");
    auto* item = new QListWidgetItem(text, list_);
    item->setData(Qt::UserRole, static_cast<qulonglong>(index));
    item->setToolTip(QString::fromStdString(grid.subtitle));
  };
  heading(QStringLiteral("Profesores"));
  for (std::size_t i = 0; i < grids_.teachers.size(); ++i) add(grids_.teachers[i], i);
  heading(QStringLiteral("Grupos"));
  for (std::size_t i = 0; i < grids_.groups.size(); ++i)
    add(grids_.groups[i], grids_.teachers.size() + i);

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  title_ = new QLabel(right);
  title_->setObjectName(QStringLiteral("HorariosTitulo"));
  title_->setTextFormat(Qt::RichText);
  rightLayout->addWidget(title_);
  table_ = new QTableWidget(right);
  table_->setObjectName(QStringLiteral("HorariosRejilla"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  rightLayout->addWidget(table_, 1);
  below_ = new QLabel(right);
  below_->setObjectName(QStringLiteral("HorariosNotas"));
  below_->setWordWrap(true);
  below_->setTextFormat(Qt::RichText);
  below_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rightLayout->addWidget(below_);
  splitter->addWidget(list_);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({230, 900});
  layout->addWidget(splitter, 1);

  saved_ = new QLabel(this);
  saved_->setObjectName(QStringLiteral("HorariosGuardado"));
  saved_->setWordWrap(true);
  saved_->hide();
  layout->addWidget(saved_);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(QStringLiteral("Guardar como HTML…"), this);
  save->setObjectName(QStringLiteral("BGuardarHtml"));
  save->setAutoDefault(false);
  auto* close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                QStringLiteral("Cerrar"), this);
  close->setObjectName(QStringLiteral("BCerrarHorarios"));
  buttons->addWidget(save);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, &TimetablesWindow::SaveAs);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item != nullptr && (item->flags() & Qt::ItemIsSelectable))
      ShowGrid(item->data(Qt::UserRole).toULongLong());
  });

  resize(1240, 900);
  if (!grids_.teachers.empty() || !grids_.groups.empty()) list_->setCurrentRow(1);
}

void TimetablesWindow::ShowGrid(std::size_t index) {
  const bool group = index >= grids_.teachers.size();
  const Grid& grid =
      group ? grids_.groups.at(index - grids_.teachers.size()) : grids_.teachers.at(index);
  title_->setText(QStringLiteral("<h3 style='margin:0'>%1</h3>%2 · %3")
                      .arg(Esc(grid.title),
                           group ? QStringLiteral("Grupo") : QStringLiteral("Profesor"),
                           Esc(grid.subtitle)));
  table_->clear();
  table_->setRowCount(static_cast<int>(grids_.timeSlots.size()));
  table_->setColumnCount(static_cast<int>(grids_.days.size()));
  QStringList days;
  for (const int day : grids_.days) days << QString::fromUtf8(DayName(day));
  table_->setHorizontalHeaderLabels(days);
  QStringList slotLabels;
  for (const ExportNames::Slot& slot : grids_.timeSlots)
    slotLabels << QStringLiteral("%1\n%2–%3")
                      .arg(QString::fromStdString(slot.label),
                           QString::fromStdString(ClockTime(slot.start)),
                           QString::fromStdString(ClockTime(slot.end)));
  table_->setVerticalHeaderLabels(slotLabels);
  for (std::size_t row = 0; row < grids_.timeSlots.size(); ++row) {
    for (std::size_t column = 0; column < grids_.days.size(); ++column) {
      const GridCell& cell = grid.At(row, grids_.days[column]);
      if (cell.entries.empty() && cell.before.empty()) continue;
      QString html;
      for (const GridEntry& entry : cell.entries) html += EntryHtml(entry, group);
      for (const std::string& line : cell.before)
        html += QStringLiteral("<font color='#7a4a00'><s>%1</s></font><br>").arg(Esc(line));
      auto* label = new QLabel(html);
      label->setWordWrap(true);
      label->setTextFormat(Qt::RichText);
      label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
      label->setMargin(2);
      if (cell.Changed()) label->setStyleSheet(QStringLiteral("QLabel{background:#fff4e0}"));
      label->setToolTip(label->text());
      table_->setCellWidget(static_cast<int>(row), static_cast<int>(column), label);
    }
  }
  QString below = QStringLiteral(
                      "<p><b>Horas de clase: %1 · Horas de guardia y otras "
                      "actividades: %2</b></p>")
                      .arg(HoursText(grid.lessonHours), HoursText(grid.dutyHours));
  below += LinesHtml(QStringLiteral("Fuera de la tabla y avisos"), grid.notes);
  below += LinesHtml(QStringLiteral("Cambios respecto al resultado anterior"), grid.changes);
  below_->setText(below);
  FitRows();
}

void TimetablesWindow::FitRows() {
  for (int row = 0; row < table_->rowCount(); ++row) {
    int height = table_->verticalHeader()->sectionSizeHint(row);
    for (int column = 0; column < table_->columnCount(); ++column)
      if (auto* label = qobject_cast<QLabel*>(table_->cellWidget(row, column)))
        height = std::max(height, label->heightForWidth(table_->columnWidth(column)) + 2);
    table_->setRowHeight(row, height);
  }
}

void TimetablesWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Once the columns have taken their new width.
  QTimer::singleShot(0, this, [this] { FitRows(); });
}

bool TimetablesWindow::SaveHtml(const std::filesystem::path& file) {
  // The page never takes the place of a document or a table: a slip in the file dialog
  // must not cost the result that goes to Séneca.
  const QString extension = ToQString(file.extension()).toLower();
  if (extension != QStringLiteral(".html") && extension != QStringLiteral(".htm")) {
    saved_->setText(QStringLiteral("No se han guardado los horarios en %1: elija un nombre "
                                   "terminado en .html.")
                        .arg(ToQString(file)));
    saved_->show();
    return false;
  }
  try {
    WriteFileAtomically(file, TimetableGridsHtml(grids_));
  } catch (const TravalenError& failure) {
    saved_->setText(QStringLiteral("No se han guardado los horarios: %1")
                        .arg(QString::fromUtf8(failure.what())));
    saved_->show();
    return false;
  }
  saved_->setText(QStringLiteral("Horarios guardados en %1").arg(ToQString(file)));
  saved_->show();
  return true;
}

void TimetablesWindow::SaveAs() {
  const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar horarios"),
                                                      ToQString(suggestedHtml_),
                                                      QStringLiteral("Página HTML (*.html *.htm)"));
  if (chosen.isEmpty()) return;
  SaveHtml(ToPath(chosen));
}

void AddTimetablesButton(QDialog* owner, QBoxLayout* buttons, const TimetableGrids& grids,
                         const std::filesystem::path& resultFile) {
  auto* show = new QPushButton(QStringLiteral("Ver horarios"), owner);
  show->setObjectName(QStringLiteral("BVerHorarios"));
  show->setAutoDefault(false);
  show->setToolTip(
      QStringLiteral("Los horarios de cada profesor y de cada grupo tal como van a "
                     "Séneca, con los errores y los cambios señalados"));
  buttons->addWidget(show);
  // In the tab order where it stands: between the other buttons and "Cerrar".
  if (auto* close = owner->findChild<QPushButton*>(QStringLiteral("BCerrar")))
    QWidget::setTabOrder(show, close);
  std::filesystem::path suggested = resultFile.parent_path();
  suggested /= ToPath(QStringLiteral("Horarios-%1.html").arg(ToQString(resultFile.stem())));
  QObject::connect(show, &QPushButton::clicked, owner, [owner, &grids, suggested] {
    TimetablesWindow window(grids, suggested, owner);
    window.exec();
  });
}

}  // namespace travalen
