// What a conversion did and what the person should look at: rows per table and findings.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace travalen {

enum class ConversionDirection { Exportar, Importar };

enum class Severity {
  Information,  // how something was done, for the record
  Warning,      // something the person should check; the result is usable
  Error,        // the result is not what it should be
};

// Each kind of finding. CategoryId gives the stable name used in CSV and JSON.
enum class FindingCategory {
  // exportar
  ShortRecord,              // a record with fewer than two values, not read
  SubjectWithoutName,       // a MATERIAS record without name, not read
  SubjectCodeFromLookup,    // a subject's short code taken from the look-up table
  SubjectCodeGenerated,     // a subject's short code built from its name
  SubjectCodeNumbered,      // a short code already given, numbered to tell them apart
  TeacherInitialsNumbered,  // a teacher's initials already given, numbered
  UnitWithoutLevel,         // a unit whose course has no NIVEL or CURSO
  UnitWithoutCourse,        // a unit whose course is not in CURSOST
  GroupLetterPastZ,         // a course with so many groups that their letters went past Z
  SubjectNotAssigned,       // a MATERIAS record without short code: no ASIGT row
  OfferWithoutGroups,       // a MATERIAS record whose course has no group: no ASIGT row
  CourseWithoutLevel,       // courses left without NIVEL or CURSO
  LevelsShareFirstFive,     // different levels with the same first five characters
  CourseNumbersShareFirst,  // course numbers of one level with the same first character
  StudiesShareSeries,       // courses of different studies whose groups share one series
  LevelsNotRemembered,      // the confirmed levels could not be kept for the next run
  ValuesInAnotherOrder,     // a block's values named in another order, read by their names
  KeyCut,                   // a Séneca key longer than its field, stored cut
  // importar
  EmptyKey,                  // an activity block written without a key it needs
  TeacherWithoutActivities,  // a teacher block without activity blocks
  TeacherTwiceInSlot,        // a teacher placed more than once in one time slot
  AcademicYearMismatch,      // the chosen document is of another year than the tables
  ResultCheckFailed,         // the saved result does not read back as written
  UnplacedEntries,           // SOLUC entries with DIA 0, which do not reach Séneca
  // importar, the document against the export it comes from: what Séneca would reject
  UnknownEmployee,          // X_EMPLEADO not in EMPLEADOS
  UnknownTimeSlot,          // X_TRAMO not in TRAMOS_HORARIOS
  UnknownRoom,              // X_DEPENDENCIA not in DEPENDENCIAS
  UnknownActivity,          // X_ACTIVIDAD not in ACTIVIDADES
  UnknownUnitForCourse,     // X_UNIDAD not in UNIDADES with the activity's X_OFERTAMATRIG
  UnknownSubjectForCourse,  // X_MATERIAOMG not in MATERIAS with the activity's X_OFERTAMATRIG
  MissingRequiredUnit,      // an activity that requires a unit without X_UNIDAD
  MissingRequiredSubject,   // an activity that requires a subject without X_MATERIAOMG
  TimesDifferFromSlot,      // N_HORINI or N_HORFIN not the times of the slot
  TakingUpDiffers,          // F_TOMAPOS not the date EMPLEADOS gives the employee
  DatesOutsideYear,         // F_INICIO or F_FIN outside the export's academic year
  // importar, SOLUC against the tables
  UnknownTeacherInSolution,  // placed SOLUC entries whose PROF is no PROFT teacher
};

struct Finding {
  FindingCategory category;
  Severity severity;
  std::string item;    // what it is about: a teacher, a course, a subject, a record
  std::string detail;  // what happened and, where it helps, what to do
};

struct TableRowCount {
  std::string table;  // "PROFT.DBF"
  std::size_t rows = 0;
};

// Filled by the steps of one run and handed to the port at its end. Every text is UTF-8.
struct ConversionReport {
  ConversionDirection direction = ConversionDirection::Exportar;
  // exportar: the nine tables written; importar: the tables read.
  std::vector<TableRowCount> tables;
  std::vector<Finding> findings;
  // importar: the document saved; empty for exportar.
  std::filesystem::path resultFile;

  // Adds a finding with the severity its category has (SeverityOf).
  void Add(FindingCategory category, std::string item, std::string detail);
  std::size_t Count(FindingCategory category) const;
  bool HasErrors() const;
  // Puts the errors first, then the warnings, then the notes, each in the run's order.
  void SortWorstFirst();
};

// The one sentence a report with errors leads with: the result must not go to Séneca yet.
const char* ErrorsLeadSentence();

Severity SeverityOf(FindingCategory category);
// Stable lower-case ASCII names for files and scripts ("clave_vacia", "aviso").
const char* CategoryId(FindingCategory category);
const char* SeverityId(Severity severity);
// A heading for people, in Spanish ("Claves vacías en el documento").
const char* CategoryTitle(FindingCategory category);

// The report as CSV: UTF-8 with a byte-order mark, ';' between fields, header
// GRAVEDAD;CATEGORIA;ELEMENTO;DETALLE; first one line per table (category "filas_tabla",
// the count as detail), then the result file for importar ("documento_resultado"), then
// one line per finding.
std::string ReportCsv(const ConversionReport& report);

// The report as one JSON object: {"sentido", "resultado" (importar, else null), "tablas":
// [{"tabla", "filas"}], "hallazgos": [{"gravedad", "categoria", "elemento", "detalle"}]}.
std::string ReportJson(const ConversionReport& report);

}  // namespace travalen
