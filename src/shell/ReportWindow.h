// "Informe de la conversión": the rows of each table and the findings of a completed job.
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>

#include "job/ConversionReport.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace travalen {

class Prompts;
struct TimetableGrids;

class FindingsFilter;

// Modal: the job waits on it before it ends (and, launched by the host, before the
// window closes). A report with errors leads with what they mean for the result. More
// than three findings of one kind, and notes of one kind, are folded into one line with
// their count (Enter or a double click on it unfolds them); a filter shows errors or
// warnings alone. The findings can be sorted by any column, and copied or saved for
// whoever has to act on them.
class ReportWindow : public QDialog {
  Q_OBJECT

 public:
  // Keeps a copy of `report`. "Guardar CSV…" asks through `prompts`, proposing
  // `suggestedCsv`, and reports there a file it could not write.
  // With `grids` (importar; the caller's, outliving the window), "Ver horarios" opens them.
  ReportWindow(const ConversionReport& report, Prompts& prompts, std::filesystem::path suggestedCsv,
               QWidget* parent = nullptr, const TimetableGrids* grids = nullptr);

  // The findings as shown; null when the report has none.
  QTableView* Findings() const { return findings_; }
  // The selected findings, or all of them under a line of titles, as lines of
  // tab-separated cells in the order shown: what Ctrl+C and "Copiar todo" put on the
  // clipboard.
  QString SelectedText() const;
  QString AllText() const;

  // What the filter shows: every finding, or only those of one severity.
  enum class Shown { All, Errors, Warnings };
  void Show(Shown shown);
  // Unfolds the folded line at `row` of the view, or folds its kind again.
  void ToggleFold(int row);
  bool IsFoldedLine(int row) const;

  // A button in the row at the bottom, before "Cerrar", for a window that offers one
  // more thing to do with the report.
  QPushButton* AddButton(const QString& text, const char* objectName);

 private:
  void CopyAll();
  void SaveCsv();

  ConversionReport report_;
  Prompts& prompts_;
  std::filesystem::path suggestedCsv_;
  QTableView* findings_ = nullptr;
  FindingsFilter* filter_ = nullptr;
  QComboBox* shown_ = nullptr;
  QLabel* saved_;
  QHBoxLayout* buttons_;
  QPushButton* close_;
};

}  // namespace travalen
