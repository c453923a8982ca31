// The teacher and activity blocks of the import document, from SOLUC and the exchange tables.
#pragma once

#include <string>

#include "exchange/DbfTable.h"
#include "job/ConversionReport.h"

namespace travalen {

class ExportKeys;
class StreamedImportDocument;

// The nine tables an import run reads, in the order they are opened (each read whole when
// opened; the folder lock, not these, keeps an exportar out meanwhile); they close
// together when the object goes.
struct ImportTables {
  DbfTable soluc;     // SOLUC: the timetable program's solution, one row per entry
  DbfTable grupos;    // GRUPOST: unit key and course key of a group
  DbfTable cursos;    // CURSOST: only there to be counted in the report
  DbfTable profesor;  // PROFT: one teacher block per row
  DbfTable aulas;     // AULAT: likewise
  DbfTable nomAsg;    // ASIGNOMT: activity code of a subject
  DbfTable nomAsg2;   // ASIGNOMT2: Séneca subject key per course offer
  DbfTable tramos;    // DIASHORAST: day, slot code, start and end of a time slot
  DbfTable asig;      // ASIGT: subject key and course key of a subject in a group
};

// The school year as PERIODOS.DBF holds it, 8-bit texts exactly as stored.
struct SchoolYearDates {
  std::string start;
  std::string end;
};

// Throws TravalenError naming the table, the row (counted from 1) and the field when
// `text`, read from there, holds a character that XML 1.0 cannot carry (a control
// character other than tab, line feed and carriage return; a NUL among them). The advice
// is to compute the timetable again when `fromSolution` (SOLUC), else to mend the value or
// export again.
void RefuseControlCharacters(const DbfTable& table, std::size_t row, int field,
                             const std::string& text, bool fromSolution);

// Writes into `out` one teacher block per PROFT row, in table order, each with one
// activity block per SOLUC entry of that teacher placed on a day. Throws TravalenError
// when a table lacks a field read here, a DIA or HORA of SOLUC is not a whole number, or
// a text going into the document holds a character XML cannot carry (naming table, row
// and field). `report` hears, per teacher, of every activity block written without a key
// it needs (EmptyKey, naming the SOLUC entry and the code that matched nothing), of a
// teacher without activity blocks, of entries not placed on a day (DIA 0), of a teacher
// placed twice in one time slot in different rooms or for different subjects or
// activities, and of placed entries whose PROF is no PROFT teacher. Every teacher and
// activity block is checked against the export (`exportKeys`), each problem an error
// finding naming teacher, day, slot, group and subject.
void WriteTeacherTimetables(StreamedImportDocument& out, const SchoolYearDates& dates,
                            const ImportTables& tables, ConversionReport& report,
                            const ExportKeys& exportKeys);

}  // namespace travalen
