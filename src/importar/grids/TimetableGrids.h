// The import document as week grids, one per teacher and one per group, in Séneca's names,
// with the conversion's errors and the changes since the earlier result marked where they
// are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "importar/grids/ResultTimetable.h"
#include "job/ConversionReport.h"

namespace travalen {

// Where the entries' texts live: the export's names, and the texts made for the grids
// ("Materia 12", the dates of a block). A region's grids hold two hundred thousand
// entries, mostly of a few hundred names: each name is held once.
struct GridTexts;

// One activity block as a grid shows it. Every text is UTF-8; the views are into the
// grids' texts (TimetableGrids::texts) and last as long as any copy of the grids.
struct GridEntry {
  bool duty = false;                // an activity without subject (a duty, a meeting), not a lesson
  std::string_view title;           // D_MATERIAC of a lesson, D_ACTIVIDAD of a duty
  std::string_view group;           // T_NOMBRE; empty when the block has no unit
  std::string_view room;            // D_DEPENDENCIA; empty when the block has none
  std::string_view teacher;         // the teacher's name, in group grids only
  std::string_view dates;           // "del 01/10/2025 al …" when not the year's dates
  std::vector<std::string> errors;  // the reasons of the error findings about it
  bool changed = false;             // added or changed since the earlier result
};

// One cell of a grid: views into the grid's lists, valid while the grid is.
struct GridCell {
  std::span<const GridEntry> entries;
  // What the earlier result had here and this one has not, one line each.
  std::span<const std::string> before;
  bool Changed() const;
};

struct Grid {
  enum class Kind { Teacher, Group };
  Kind kind = Kind::Teacher;
  std::string anchor;    // "p3", "g7": unique within the grids, for links
  std::string title;     // "García López, Ana" or "1ºESO-A"
  std::string subtitle;  // "Empleado 2831752", or the course for a group
  // The entries of every cell, cell after cell: cell i (row * 7 + day - 1, row as
  // TimetableGrids::timeSlots, day 1, lunes, to 7, domingo) holds those from entryStart[i]
  // to entryStart[i + 1]. One list per grid rather than one per cell: a region's grids
  // have seven hundred thousand cells.
  std::vector<GridEntry> entries;
  std::vector<std::uint32_t> entryStart;
  // What the earlier result had in each cell and this one has not, laid out the same way.
  std::vector<std::string> before;
  std::vector<std::uint32_t> beforeStart;
  // Said under the grid: entries that are in no cell (not placed, a slot or day the export
  // does not have), errors that name no cell, the teacher without activities.
  std::vector<std::string> notes;
  // Per teacher, what changed since the earlier result, one line each.
  std::vector<std::string> changes;
  double lessonHours = 0;
  double dutyHours = 0;
  // Found once, as the cells are laid out, so that a list of thousands of grids marks
  // their names without walking their cells again.
  bool errorsInCells = false;   // an entry with an error finding
  bool changesInCells = false;  // an entry added or changed, or what was there before

  // The marks of the grid's name: an error in a cell or said under the grid; a change in a
  // cell or said under it.
  bool HasErrors() const;
  bool Changed() const;

  // The cell of `row` and `day` (1 to 7); an empty one in a grid not laid out.
  GridCell At(std::size_t row, int day) const;
};

// What changed between two results of the same document.
struct TimetableChanges {
  bool compared = false;   // an earlier result was there and could be read
  std::string unreadable;  // why the earlier result could not be compared, if so
  std::size_t teachersChanged = 0;
  std::size_t teachersUnchanged = 0;
  std::size_t teachersAdded = 0;
  std::size_t teachersGone = 0;
  std::size_t entriesAdded = 0, entriesRemoved = 0, entriesChanged = 0;
  // "12 profesores con cambios, 3 sin cambios…" or "Sin cambios respecto al resultado
  // anterior".
  std::string Summary() const;
  // Teachers of the earlier result that this one has no more, with their lines.
  std::vector<std::string> gone;
};

struct TimetableGrids {
  std::shared_ptr<const GridTexts> texts;    // what the entries' texts are views into
  std::string documentName;                  // the result's file name
  std::vector<ExportNames::Slot> timeSlots;  // the rows, in order of start
  std::vector<int> days;                     // the columns: 1 to 5, and 6, 7 when used
  std::vector<Grid> teachers;                // in the document's order
  std::vector<Grid> groups;                  // by name
  TimetableChanges changes;                  // compared only when an earlier result was kept
  std::vector<std::string> unplacedErrors;   // error findings that name no teacher we know
};

// Spanish day name for N_DIASEMANA 1..7 ("Lunes"); empty for anything else.
const char* DayName(int day);

// The grids of `current` (the teacher blocks of the saved result) in the names of `names`;
// the error findings of `report` marked on the cells they are about (or under the grid of
// their teacher), its unplaced entries under the grid; with `previous`, the changes since
// that earlier result. `yearStart`/`yearEnd` are the dates most blocks carry: others are
// shown.
TimetableGrids BuildTimetableGrids(const ExportNames& names,
                                   const std::vector<ResultTeacher>& current,
                                   const ConversionReport& report,
                                   const std::vector<ResultTeacher>* previous);

// The comparison as lines for a terminal or a list: the summary, then each teacher with
// changes and the lines under it (indented by two blanks), then the teachers gone. Empty
// when nothing was compared.
std::vector<std::string> ChangeLines(const TimetableGrids& grids);

// Where importar keeps the earlier result when it replaces it:
// "ResultadoVelmora<name>.anterior.xml" beside it.
std::filesystem::path PreviousResultPath(const std::filesystem::path& result);

}  // namespace travalen
