// The import document checked against the export it comes from: keys Séneca knows.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/DbfTable.h"
#include "exchange/TextIndex.h"
#include "job/ConversionReport.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

// What the export says an import document may name, read once (values by name, as the
// exportar steps read them) into hash sets: a region's timetable has a million values,
// and each activity is checked with a few look-ups. Texts are 8-bit.
class ExportKeys {
 public:
  // Empty, to be filled record by record while the document is read (Add).
  ExportKeys() = default;

  // The keys of one record of a block whose "seq" is `seq`; records of other blocks than
  // the six the keys come from are passed over.
  void Add(const std::string& seq, xmlNode* record);

  struct Slot {
    std::string label;  // T_HORCEN
    std::string start;  // N_INICIO, minutes since midnight
    std::string end;    // N_FIN
  };
  struct ActivityNeeds {
    bool unit = false;     // L_REQUNIDAD "S"
    bool subject = false;  // L_REQMATERIA "S"
  };

  bool HasEmployee(std::string_view key) const { return employees_.Contains(key); }
  // The date of taking up the post the export gives the employee; null for an unknown one.
  const std::string* FindTakingUp(std::string_view key) const;
  // The one export key longer than `key` that starts with it, when `key` fills its field's
  // `width` and there is exactly one: `key` is then that key cut to the width. Else empty.
  std::string LongerKeyCutTo(std::string_view key, std::size_t width) const;
  // The first slot of that key in the document; null when there is none.
  const Slot* FindSlot(std::string_view key) const;
  bool HasRoom(std::string_view key) const { return rooms_.Contains(key); }
  const ActivityNeeds* FindActivity(std::string_view key) const;
  bool HasUnitInCourse(std::string_view unit, std::string_view course) const;
  bool HasSubjectInCourse(std::string_view subject, std::string_view course) const;

 private:
  const std::string& Pair(std::string_view first, std::string_view second) const;
  // The keys of the record `reader` holds, of a block whose "seq" is `seq`.
  void Take(const std::string& seq, const BlockReader& reader);

  BlockReader reader_;  // for Add

  // Looked up by views of the texts being written, a hundred thousand times in a region.
  TextIndex employees_;                // the position of each employee in takingUp_
  std::vector<std::string> takingUp_;  // F_TOMAPOS of each employee
  std::vector<std::string> employeeKeys_;
  TextIndex slotKeys_;  // the position of each slot in slots_
  std::vector<Slot> slots_;
  TextIndex rooms_;
  TextIndex activityKeys_;  // the position of each activity in activities_
  std::vector<ActivityNeeds> activities_;
  TextIndex unitsInCourses_;     // unit, NUL, course
  TextIndex subjectsInCourses_;  // subject, NUL, course
  mutable std::string pair_;     // the last key Pair built
};

// One thing Séneca would reject in a teacher or activity block; `what` says it in Spanish (UTF-8).
struct CrossCheckProblem {
  FindingCategory category;
  std::string what;
};

// Every problem of one teacher block against the export: X_EMPLEADO is in EMPLEADOS, and
// F_TOMAPOS is the date the export gives that employee; a key cut to `employeeWidth` (the
// width of PROFT's field) is named as such. `employee` and `takingUp` are the 8-bit texts
// as written.
std::vector<CrossCheckProblem> CheckTeacher(const ExportKeys& keys, std::string_view employee,
                                            std::string_view takingUp, std::size_t employeeWidth);

// The values of one activity block as written, 8-bit texts.
struct WrittenActivity {
  std::string_view slot, room, unit, course, subject, start, end, activity;
};

// Every problem of one activity block against the export, in the order of its values:
//   - X_TRAMO is in TRAMOS_HORARIOS, and N_HORINI and N_HORFIN are its N_INICIO and N_FIN as
//     minutes (the "0" put before a short time is no difference);
//   - a non-empty X_DEPENDENCIA is in DEPENDENCIAS;
//   - a non-empty X_UNIDAD is in UNIDADES with the block's X_OFERTAMATRIG;
//   - a non-empty X_MATERIAOMG is in MATERIAS with the block's X_OFERTAMATRIG;
//   - X_ACTIVIDAD is in ACTIVIDADES, and the unit and subject it requires are there.
std::vector<CrossCheckProblem> CheckActivity(const ExportKeys& keys, const WrittenActivity& a);

// A date written dd/mm/yyyy that names a real day, as the number yyyymmdd; nothing for
// any other text (blanks around it aside).
std::optional<long> CalendarDay(std::string_view text);

// The school year's first and last day (PERIODOS.DBF, both real dates) lie inside the
// export's academic year, from 1 September of `academicYear` to 31 August of the next
// year; a problem (DatesOutsideYear) for each that does not. Nothing to say when the year
// is not a number.
std::vector<CrossCheckProblem> CheckSchoolYearDates(std::string_view academicYear,
                                                    std::string_view start, std::string_view end);

// The exchange tables come from this document when at least half of PROFT's employee keys
// (the blank ones aside) are among its EMPLEADOS, a key cut to its field's width (see
// LongerKeyCutTo) counting as its whole one. Tables of another school, or of an
// exportar that stopped before PROFT was rewritten, would give a document full of keys
// Séneca does not know: throws TravalenError saying so, before anything is written.
// `documentName` and `exchangeDir` go into the message.
void RefuseForeignTables(const ExportKeys& keys, const DbfTable& profesor,
                         const std::string& documentName, const std::filesystem::path& exchangeDir);

}  // namespace travalen
