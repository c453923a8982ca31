// "Horarios": the week grids of the import result, one teacher or group at a time.
#pragma once

#include <QDialog>
#include <filesystem>

#include "importar/grids/TimetableGrids.h"

class QBoxLayout;
class QLabel;
class QListWidget;
class QTableWidget;

namespace travalen {

// A list of teachers and groups (errors and changes flagged) and the grid of the one
// selected, with the same content and marks as the HTML page; "Guardar como HTML" writes
// that page. The grids are the caller's and must outlive the window.
class TimetablesWindow : public QDialog {
  Q_OBJECT

 public:
  TimetablesWindow(const TimetableGrids& grids, std::filesystem::path suggestedHtml,
                   QWidget* parent = nullptr);

  QListWidget* List() const { return list_; }
  QTableWidget* Table() const { return table_; }
  // Shows the grid at `index`: teachers first, then groups, as the list has them.
  void ShowGrid(std::size_t index);
  // Writes the page to `file`; false, with the reason shown in the window, when it cannot.
  bool SaveHtml(const std::filesystem::path& file);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SaveAs();
  // Each row as tall as its tallest cell at the columns' present width: the table sizes
  // rows by their items, not by the labels in them.
  void FitRows();

  const TimetableGrids& grids_;
  std::filesystem::path suggestedHtml_;
  QListWidget* list_;
  QLabel* title_;
  QTableWidget* table_;
  QLabel* below_;
  QLabel* saved_;
};

// Adds "Ver horarios" to `buttons` of `owner` (the report window of importar): it opens
// the window of `grids` over it, proposing "Horarios-<name>.html" beside `resultFile`.
void AddTimetablesButton(QDialog* owner, QBoxLayout* buttons, const TimetableGrids& grids,
                         const std::filesystem::path& resultFile);

}  // namespace travalen
