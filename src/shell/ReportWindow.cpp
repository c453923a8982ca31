// The findings live in an item model behind a sorting proxy; copying reads the proxy, so
// what lands on the clipboard is in the order the person sees.
#include "shell/ReportWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"
#include "shell/PathText.h"
#include "shell/Prompts.h"
#include "shell/ReportTexts.h"
#include "shell/TimetablesWindow.h"

namespace travalen {

namespace {

enum FindingColumn { kGravedad = 0, kTipo, kElemento, kDetalle, kFindingColumns };

// What the columns sort by: the severity by its weight, the rest by their text.
constexpr int kSortRole = Qt::UserRole + 1;
// On a row's first cell: its kind of finding, and whether it is a finding of a folded
// kind, the line that stands for them, or a finding shown on its own.
constexpr int kCategoryRole = Qt::UserRole + 2;
constexpr int kLineRole = Qt::UserRole + 3;
enum LineKind { kSingle = 0, kMember, kFolded };

// Errors and warnings of one kind beyond this many read as one line, as the command
// line's summary does; notes of one kind always do, when there is more than one: they say
// how something was done, and a run gives dozens of them.
constexpr std::size_t kListedOfOneKind = 3;

bool Folds(Severity severity, std::size_t count) {
  return severity == Severity::Information ? count > 1 : count > kListedOfOneKind;
}

QString SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Information:
      return QStringLiteral("Información");
    case Severity::Warning:
      return QStringLiteral("Aviso");
    case Severity::Error:
      return QStringLiteral("Error");
  }
  return {};
}

QStyle::StandardPixmap SeverityIcon(Severity severity) {
  switch (severity) {
    case Severity::Information:
      return QStyle::SP_MessageBoxInformation;
    case Severity::Warning:
      return QStyle::SP_MessageBoxWarning;
    case Severity::Error:
      return QStyle::SP_MessageBoxCritical;
  }
  return QStyle::SP_MessageBoxInformation;
}

// One cell of a copied line: a tab or a line break inside it would split the line.
QString CopiedCell(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.remove(QLatin1Char('\r'));
  return text;
}

QString CopiedLine(const QAbstractItemModel& model, int row) {
  QStringList cells;
  for (int column = 0; column < model.columnCount(); ++column)
    cells << CopiedCell(model.index(row, column).data().toString());
  return cells.join(QLatin1Char('\t'));
}

// Ctrl+C copies whole findings; a table view on its own copies the current cell only.
class FindingsView : public QTableView {
 public:
  FindingsView(ReportWindow& window, QWidget* parent) : QTableView(parent), window_(window) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      QApplication::clipboard()->setText(window_.SelectedText());
      event->accept();
      return;
    }
    // Enter on a folded line unfolds it (or folds it back); elsewhere it is the
    // window's, whose default button closes it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid() && window_.IsFoldedLine(currentIndex().row())) {
      window_.ToggleFold(currentIndex().row());
      event->accept();
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  ReportWindow& window_;
};

// Wrapped texts get a little air above and below, or two lines touch the grid lines.
class RoomyDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 6);
  }
};

QString TablesText(const ConversionReport& report) {
  // Three tables to a line, each with its rows: nine or ten tables in a glance.
  QString html = QStringLiteral("<table cellspacing='0' cellpadding='1'>");
  for (std::size_t i = 0; i < report.tables.size(); ++i) {
    if (i % 3 == 0) html += QStringLiteral("<tr>");
    html += QStringLiteral(
                "<td>%1</td><td align='right'>&nbsp;<b>%2</b></td>"
                "<td width='28'></td>")
                .arg(QString::fromStdString(report.tables[i].table).toHtmlEscaped())
                .arg(report.tables[i].rows);
    if (i % 3 == 2 || i + 1 == report.tables.size()) html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

QString SummaryText(const ConversionReport& report) {
  if (report.findings.empty()) return QStringLiteral("Sin observaciones: no hay nada que revisar.");
  std::size_t counts[3] = {};
  for (const Finding& finding : report.findings) ++counts[static_cast<int>(finding.severity)];
  QStringList parts;
  const auto part = [&](Severity severity, const char* one, const char* many) {
    const std::size_t n = counts[static_cast<int>(severity)];
    if (n > 0) parts << QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
  };
  part(Severity::Error, "error", "errores");
  part(Severity::Warning, "aviso", "avisos");
  part(Severity::Information, "nota", "notas");
  return QStringLiteral(
             "Observaciones: %1. Intro o doble clic en una línea con ▸ muestra todos los "
             "de su tipo; pulse un título para ordenar; Ctrl+C copia las filas elegidas.")
      .arg(parts.join(QStringLiteral(", ")));
}

// The detail as the person reads it, with the report's own title of its kind under it:
// that one names the fields and tables, for whoever mends them.
QString DetailText(const Finding& finding) {
  const QString title = QString::fromUtf8(CategoryTitle(finding.category));
  const QString detail = QString::fromStdString(finding.detail);
  if (title == PersonTitle(finding.category)) return detail;
  return detail.isEmpty() ? QStringLiteral("(%1)").arg(title)
                          : QStringLiteral("%1\n(%2)").arg(detail, title);
}

}  // namespace

// Hides what the filter leaves out and the findings of folded kinds.
class FindingsFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void SetSeverity(int severity) {
    severity_ = severity;
    invalidateFilter();
  }
  bool IsUnfolded(int category) const { return unfolded_.contains(category); }
  void Toggle(int category) {
    if (!unfolded_.remove(category)) unfolded_.insert(category);
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QModelIndex first = sourceModel()->index(row, kGravedad, parent);
    if (severity_ >= 0 && first.data(kSortRole).toInt() != severity_) return false;
    if (first.data(kLineRole).toInt() == kMember)
      return unfolded_.contains(first.data(kCategoryRole).toInt());
    return true;
  }

 private:
  int severity_ = -1;
  QSet<int> unfolded_;
};

ReportWindow::ReportWindow(const ConversionReport& report, Prompts& prompts,
                           std::filesystem::path suggestedCsv, QWidget* parent,
                           const TimetableGrids* grids)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      report_(report),
      prompts_(prompts),
      suggestedCsv_(std::move(suggestedCsv)) {
  setObjectName(QStringLiteral("InformeConversion"));
  setWindowTitle(QStringLiteral("Informe de la conversión"));
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);

  if (report_.HasErrors()) {
    // What the errors mean for the result comes before anything else.
    auto* lead = new QLabel(QString::fromUtf8(ErrorsLeadSentence()), this);
    lead->setObjectName(QStringLiteral("InformeAviso"));
    lead->setWordWrap(true);
    lead->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4ce; color: #8a1f11; border: 1px solid #e0b252; "
                       "padding: 6px; font-weight: bold; }"));
    layout->addWidget(lead);
  }

  auto* heading = new QLabel(report_.direction == ConversionDirection::Exportar
                                 ? QStringLiteral("Séneca → Velmora: filas de las tablas escritas")
                                 : QStringLiteral("Velmora → Séneca: filas de las tablas leídas"),
                             this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* tables = new QLabel(TablesText(report_), this);
  tables->setObjectName(QStringLiteral("InformeTablas"));
  tables->setTextFormat(Qt::RichText);
  layout->addWidget(tables);

  if (!report_.resultFile.empty()) {
    auto* result = new QLabel(
        QStringLiteral("Documento guardado: %1").arg(ToQString(report_.resultFile)), this);
    result->setObjectName(QStringLiteral("InformeResultado"));
    result->setWordWrap(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(result);
  }

  auto* summary = new QLabel(SummaryText(report_), this);
  summary->setObjectName(QStringLiteral("InformeResumen"));
  summary->setWordWrap(true);
  layout->addWidget(summary);

  if (!report_.findings.empty()) {
    auto* model = new QStandardItemModel(0, kFindingColumns, this);
    model->setHorizontalHeaderLabels({QStringLiteral("Gravedad"), QStringLiteral("Tipo"),
                                      QStringLiteral("Elemento"), QStringLiteral("Detalle")});
    const auto addRow = [&](Severity severity, FindingCategory category, LineKind kind,
                            const QString& title, const QString& item, const QString& detail) {
      QList<QStandardItem*> cells;
      auto* first =
          new QStandardItem(style()->standardIcon(SeverityIcon(severity)), SeverityName(severity));
      first->setData(static_cast<int>(severity), kSortRole);
      first->setData(static_cast<int>(category), kCategoryRole);
      first->setData(static_cast<int>(kind), kLineRole);
      cells << first;
      for (const QString& text : {title, item, detail}) {
        auto* cell = new QStandardItem(text);
        cell->setData(text, kSortRole);
        cell->setToolTip(text);
        cells << cell;
      }
      for (QStandardItem* cell : cells) cell->setEditable(false);
      if (kind == kFolded) {
        QFont bold = cells[kTipo]->font();
        bold.setBold(true);
        cells[kTipo]->setFont(bold);
        cells[kElemento]->setFont(bold);
      }
      model->appendRow(cells);
    };
    std::map<FindingCategory, std::size_t> counts;
    for (const Finding& finding : report_.findings) ++counts[finding.category];
    // A folded kind's line stands where its first finding was, with its findings after
    // it, so that sorting (which keeps the order of equals) keeps them together.
    QSet<int> placed;
    for (const Finding& finding : report_.findings) {
      const std::size_t count = counts[finding.category];
      const QString title = PersonTitle(finding.category);
      if (!Folds(finding.severity, count)) {
        addRow(finding.severity, finding.category, kSingle, title,
               QString::fromStdString(finding.item), DetailText(finding));
        continue;
      }
      const int category = static_cast<int>(finding.category);
      if (placed.contains(category)) continue;
      placed.insert(category);
      addRow(finding.severity, finding.category, kFolded, QStringLiteral("▸ %1").arg(title),
             QStringLiteral("%1 de este tipo").arg(CountOf(count, finding.severity)),
             QStringLiteral("Pulse Intro para verlos todos. El primero: %1: %2")
                 .arg(QString::fromStdString(finding.item), DetailText(finding)));
      for (const Finding& member : report_.findings) {
        if (member.category != finding.category) continue;
        addRow(member.severity, member.category, kMember, title,
               QString::fromStdString(member.item), DetailText(member));
      }
    }
    filter_ = new FindingsFilter(this);
    FindingsFilter* sorted = filter_;
    sorted->setSourceModel(model);
    sorted->setSortRole(kSortRole);
    sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    sorted->setSortLocaleAware(true);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Mostrar:"), this);
    shown_ = new QComboBox(this);
    shown_->setObjectName(QStringLiteral("InformeFiltro"));
    shown_->addItems({QStringLiteral("Todo"), QStringLiteral("Errores"), QStringLiteral("Avisos")});
    filterLabel->setBuddy(shown_);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(shown_);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);
    connect(shown_, &QComboBox::currentIndexChanged, this,
            [this](int index) { Show(static_cast<Shown>(index)); });

    findings_ = new FindingsView(*this, this);
    findings_->setObjectName(QStringLiteral("InformeHallazgos"));
    findings_->setModel(sorted);
    findings_->setItemDelegate(new RoomyDelegate(findings_));
    findings_->setSelectionBehavior(QAbstractItemView::SelectRows);
    findings_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    findings_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findings_->setWordWrap(true);
    findings_->setTextElideMode(Qt::ElideRight);
    findings_->setAlternatingRowColors(true);
    findings_->verticalHeader()->hide();
    findings_->setSortingEnabled(true);
    // The worst first; the sort is stable, so within a severity the run's own order stays.
    findings_->sortByColumn(kGravedad, Qt::DescendingOrder);
    QHeaderView* titles = findings_->horizontalHeader();
    titles->setStretchLastSection(true);
    findings_->setColumnWidth(kGravedad, 110);
    findings_->setColumnWidth(kTipo, 290);
    findings_->setColumnWidth(kElemento, 230);
    // Rows as tall as their wrapped texts, again whenever a column changes width.
    findings_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(findings_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      if (IsFoldedLine(index.row())) ToggleFold(index.row());
    });
    layout->addWidget(findings_, 1);
  }

  saved_ = new QLabel(this);
  saved_->setObjectName(QStringLiteral("InformeGuardado"));
  saved_->setWordWrap(true);
  saved_->hide();
  layout->addWidget(saved_);

  buttons_ = new QHBoxLayout;
  QHBoxLayout* buttons = buttons_;
  auto* copyAll = new QPushButton(QStringLiteral("Copiar todo"), this);
  copyAll->setObjectName(QStringLiteral("BCopiarTodo"));
  copyAll->setEnabled(findings_ != nullptr);
  copyAll->setAutoDefault(false);
  auto* save = new QPushButton(QStringLiteral("Guardar CSV…"), this);
  save->setObjectName(QStringLiteral("BGuardarCsv"));
  save->setAutoDefault(false);
  close_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                           QStringLiteral("Cerrar"), this);
  QPushButton* close = close_;
  close->setObjectName(QStringLiteral("BCerrar"));
  close->setDefault(true);
  buttons->addWidget(copyAll);
  buttons->addWidget(save);
  if (grids != nullptr) AddTimetablesButton(this, buttons, *grids, report_.resultFile);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  connect(copyAll, &QPushButton::clicked, this, &ReportWindow::CopyAll);
  connect(save, &QPushButton::clicked, this, &ReportWindow::SaveCsv);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // With nothing to list, the counts alone make a small window.
  if (findings_) {
    resize(1000, 560);
  } else {
    adjustSize();
    resize(std::max(width(), 480), height());
  }
  close->setFocus();
}

QPushButton* ReportWindow::AddButton(const QString& text, const char* objectName) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setAutoDefault(false);
  // Before the stretch that keeps "Cerrar" at the right.
  buttons_->insertWidget(buttons_->count() - 2, button);
  return button;
}

void ReportWindow::Show(Shown shown) {
  if (!filter_) return;
  if (shown_->currentIndex() != static_cast<int>(shown))
    shown_->setCurrentIndex(static_cast<int>(shown));
  switch (shown) {
    case Shown::All:
      filter_->SetSeverity(-1);
      break;
    case Shown::Errors:
      filter_->SetSeverity(static_cast<int>(Severity::Error));
      break;
    case Shown::Warnings:
      filter_->SetSeverity(static_cast<int>(Severity::Warning));
      break;
  }
}

bool ReportWindow::IsFoldedLine(int row) const {
  if (!findings_) return false;
  return findings_->model()->index(row, kGravedad).data(kLineRole).toInt() == kFolded;
}

void ReportWindow::ToggleFold(int row) {
  if (!IsFoldedLine(row)) return;
  const QModelIndex line = findings_->model()->index(row, kGravedad);
  const int category = line.data(kCategoryRole).toInt();
  filter_->Toggle(category);
  // The line keeps the cursor, and says which way Enter goes now.
  const bool open = filter_->IsUnfolded(category);
  QAbstractItemModel* source = filter_->sourceModel();
  const QModelIndex sourceLine = filter_->mapToSource(findings_->model()->index(row, kTipo));
  QString title = sourceLine.data().toString();
  title.replace(0, 1, open ? QStringLiteral("▾") : QStringLiteral("▸"));
  source->setData(sourceLine, title);
  const QModelIndex detail = sourceLine.siblingAtColumn(kDetalle);
  QString text = detail.data().toString();
  text.replace(open ? QStringLiteral("Pulse Intro para verlos todos.")
                    : QStringLiteral("Pulse Intro para plegarlos."),
               open ? QStringLiteral("Pulse Intro para plegarlos.")
                    : QStringLiteral("Pulse Intro para verlos todos."));
  source->setData(detail, text);
  findings_->setCurrentIndex(filter_->mapFromSource(sourceLine.siblingAtColumn(kGravedad)));
}

QString ReportWindow::SelectedText() const {
  if (!findings_) return {};
  QList<int> rows;
  for (const QModelIndex& index : findings_->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  QStringList lines;
  for (int row : rows) lines << CopiedLine(*findings_->model(), row);
  return lines.join(QLatin1Char('\n'));
}

QString ReportWindow::AllText() const {
  if (!findings_) return {};
  // Every finding, folded or filtered out or not, the worst first: what "todo" means.
  const QAbstractItemModel& model = *filter_->sourceModel();
  QStringList titles;
  for (int column = 0; column < model.columnCount(); ++column)
    titles << model.headerData(column, Qt::Horizontal).toString();
  QStringList lines{titles.join(QLatin1Char('\t'))};
  for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Information}) {
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex first = model.index(row, kGravedad);
      if (first.data(kLineRole).toInt() == kFolded) continue;
      if (first.data(kSortRole).toInt() != static_cast<int>(severity)) continue;
      lines << CopiedLine(model, row);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

void ReportWindow::CopyAll() { QApplication::clipboard()->setText(AllText()); }

void ReportWindow::SaveCsv() {
  const auto file = prompts_.ChooseCsvFile(this, suggestedCsv_);
  if (!file) return;
  try {
    WriteFileAtomically(*file, ReportCsv(report_));
  } catch (const TravalenError& failure) {
    prompts_.ShowMessage(this, QString::fromUtf8(failure.what()), MessageKind::Error);
    return;
  }
  saved_->setText(QStringLiteral("Guardado en %1").arg(ToQString(*file)));
  saved_->show();
}

}  // namespace travalen
