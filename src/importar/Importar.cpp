// The importar job: the exchange tables and SOLUC back into a Séneca import document.
#include "importar/Importar.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "exchange/Clipper.h"
#include "exchange/DbfTable.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "importar/ExportCrossCheck.h"
#include "importar/TeacherTimetable.h"
#include "importar/grids/ImportViews.h"
#include "job/ConversionReport.h"
#include "job/JobBoundary.h"
#include "seneca/ImportDocument.h"

namespace travalen {

namespace {

constexpr const char* kNoCalendar =
    "ATENCIÓN - PERIODOS.DBF No encontrado - Importe de nuevo XML de SÉNECA.";
constexpr const char* kDone = "Proceso finalizado";

constexpr const char* kComputeFirst = "Calcule el horario en Velmora antes de importar.";
constexpr const char* kExportFirst =
    "Exporte de nuevo el XML de Séneca hacia Velmora antes de importar.";

DbfTable OpenRunTable(const std::filesystem::path& dir, const std::string& name,
                      const char* whatToDo) {
  if (!FindTableFile(dir, name))
    throw TravalenError("No se encuentra la tabla " + UpperAsciiOnly(name) + " en «" +
                        PathUtf8(dir) + "». " + whatToDo);
  return DbfTable::OpenIn(dir, name);
}

ImportTables OpenImportTables(const std::filesystem::path& dir) {
  // In this order, SOLUC first: when the timetable has not been computed yet, that is
  // what the person has to hear about. The braces open them left to right, and the ones
  // already open close again when a later one fails.
  return ImportTables{
      OpenRunTable(dir, "SOLUC", kComputeFirst),    OpenRunTable(dir, "GRUPOST", kExportFirst),
      OpenRunTable(dir, "CursosT", kExportFirst),   OpenRunTable(dir, "PROFT", kExportFirst),
      OpenRunTable(dir, "AULAT", kExportFirst),     OpenRunTable(dir, "ASIGNOMT", kExportFirst),
      OpenRunTable(dir, "ASIGNOMT2", kExportFirst), OpenRunTable(dir, "DIASHORAST", kExportFirst),
      OpenRunTable(dir, "ASIGT", kExportFirst),
  };
}

struct Calendar {
  SchoolYearDates dates;
  std::string year;  // CURSOANNO, only to compare with the document's year
  std::size_t rows = 0;
};

// A date of the first row, exactly as stored, as it goes into every activity block.
std::string CalendarDate(const DbfTable& periods, const char* field) {
  const int column = periods.FieldIndex(field);
  std::string text = periods.TextAt(0, column);
  RefuseControlCharacters(periods, 0, column, text, false);
  return text;
}

// The first row's dates exactly as stored. A table without rows, or without real dates
// in its first row, would give every activity dates Séneca cannot take: refused, before
// anything is written.
Calendar ReadCalendar(const std::filesystem::path& file) {
  DbfTable periods = DbfTable::Open(file);
  const std::string name = UpperAsciiOnly(PathUtf8(file.filename()));
  if (periods.RowCount() == 0)
    throw TravalenError("La tabla " + name + " de «" + PathUtf8(file.parent_path()) +
                        "» no tiene filas: faltan las fechas del curso. " + kExportFirst +
                        " No se ha escrito nada.");
  Calendar calendar{{CalendarDate(periods, "F_INICIO"), CalendarDate(periods, "F_FIN")},
                    periods.HasField("CURSOANNO")
                        ? periods.TextAt(0, periods.FieldIndex("CURSOANNO"))
                        : std::string(),
                    periods.RowCount()};
  const std::optional<long> start = CalendarDay(calendar.dates.start);
  const std::optional<long> end = CalendarDay(calendar.dates.end);
  if (!start || !end || *start > *end)
    throw TravalenError("La tabla " + name + " de «" + PathUtf8(file.parent_path()) +
                        "» no trae fechas válidas del curso: F_INICIO «" +
                        Cp1252ToUtf8(StripBlanks(calendar.dates.start)) + "» y F_FIN «" +
                        Cp1252ToUtf8(StripBlanks(calendar.dates.end)) +
                        "» (deben ser fechas dd/mm/aaaa, la primera antes que la segunda). " +
                        kExportFirst + " No se ha escrito nada.");
  return calendar;
}

// A table the run cannot do without that holds no rows: an empty timetable sent to Séneca
// would pass for a complete one.
void RefuseEmptyTable(const DbfTable& table, const std::filesystem::path& dir,
                      const char* whatToDo) {
  if (table.RowCount() > 0) return;
  throw TravalenError("La tabla " + UpperAsciiOnly(PathUtf8(table.Path().filename())) + " de «" +
                      PathUtf8(dir) + "» no tiene filas. " + whatToDo + " No se ha escrito nada.");
}

// The tables were written from this year's export; a document of another year is most
// likely last year's file picked by mistake, whose year would go to Séneca.
void NoteYearMismatch(ConversionReport& report, const std::filesystem::path& file,
                      const std::string& documentYear, const std::string& tablesYear) {
  const std::string document = StripBlanks(documentYear);
  const std::string tables = StripBlanks(tablesYear);
  if (document.empty() || tables.empty() || document == tables) return;
  report.Add(FindingCategory::AcademicYearMismatch, PathUtf8(file.filename()),
             "el documento elegido es del año académico «" + Cp1252ToUtf8(document) +
                 "» y las tablas (PERIODOS.DBF) del «" + Cp1252ToUtf8(tables) +
                 "»: puede ser el archivo de otro curso. El resultado lleva el año del documento; "
                 "compruebe que ha elegido la exportación de Séneca de este curso.");
}

void NoteTableRows(ConversionReport& report, const ImportTables& tables,
                   const std::filesystem::path& calendarFile, std::size_t calendarRows) {
  for (const DbfTable* table :
       {&tables.soluc, &tables.grupos, &tables.cursos, &tables.profesor, &tables.aulas,
        &tables.nomAsg, &tables.nomAsg2, &tables.tramos, &tables.asig})
    report.tables.push_back({PathUtf8(table->Path().filename()), table->RowCount()});
  report.tables.push_back({PathUtf8(calendarFile.filename()), calendarRows});
}

// The import document's bytes, or nothing when the school calendar is missing. The
// tables are closed again when this returns, before anything is saved. `written`, when
// given, gathers the teacher blocks as they are written.
std::optional<std::string> BuildImportDocument(Session& session, const std::filesystem::path& file,
                                               JobPort& port, ConversionReport& report,
                                               ExportNames& names, WrittenTimetable* written) {
  port.ShowProgress("Abriendo tablas");
  ImportTables tables = OpenImportTables(session.exchangeDir);
  RefuseEmptyTable(tables.soluc, session.exchangeDir, kComputeFirst);
  RefuseEmptyTable(tables.profesor, session.exchangeDir, kExportFirst);

  port.ShowProgress("Leyendo el documento de Séneca");
  session.XmlDoc.reset();
  // The keys the result is checked against are taken record by record as the document
  // is read, and the records dropped: a region's export never stands whole in memory.
  ExportKeys exportKeys;
  session.XmlDoc = SenecaDocument::Load(file, [&](const std::string& seq, xmlNode* record) {
    exportKeys.Add(seq, record);
    names.Add(seq, record);
  });
  // A result of ours chosen by mistake has the timetable block we write: it is named as
  // such, before the tables are called "of another export".
  if (HasBlock(*session.XmlDoc, kImportTimetableBlock))
    throw TravalenError("El archivo «" + PathUtf8(file) +
                        "» es un resultado de Travalen (el horario que importar prepara para "
                        "Séneca), no una exportación de Séneca. Elija el archivo que exportó "
                        "Séneca, el mismo que usó en la conversión hacia Velmora; no se ha "
                        "guardado nada.");
  xmlDoc* doc = session.XmlDoc->Raw();
  // Read before the document is taken apart: the year lives in the old root.
  const std::string academicYear = AcademicYear(doc, PathUtf8(file));
  RefuseForeignTables(exportKeys, tables.profesor, PathUtf8(file.filename()), session.exchangeDir);

  std::optional<std::filesystem::path> calendar =
      FindTableFile(session.exchangeDir, "PERIODOS.DBF");
  if (!calendar) return std::nullopt;
  const Calendar school = ReadCalendar(*calendar);
  NoteYearMismatch(report, file, academicYear, school.year);
  for (const CrossCheckProblem& problem :
       CheckSchoolYearDates(academicYear, school.dates.start, school.dates.end))
    report.Add(problem.category, PathUtf8(calendar->filename()), problem.what);
  NoteTableRows(report, tables, *calendar, school.rows);

  port.ShowProgress("Escribiendo horarios");
  xmlNode* timetable =
      BuildImportFrame(doc, academicYear, NowAsFecha(), tables.profesor.RowCount());
  // A region has a million values: each teacher block is written out as bytes as soon as
  // it is complete, so the document never stands whole in memory as a tree.
  StreamedImportDocument document(doc, timetable);
  document.TellWrittenBlocks(written);
  WriteTeacherTimetables(document, school.dates, tables, report, exportKeys);
  return document.Finish();
}

}  // namespace

void BImportarClick(Session& session, JobPort& port) { BImportarClick(session, port, nullptr); }

void BImportarClick(Session& session, JobPort& port, ImportViews* views) {
  RunJob(port, {"Error inesperado al importar: ", "Error inesperado al importar."},
         [&](BusyCursor& busy) {
           const std::optional<std::filesystem::path> chosen = ChooseSenecaFile(session, port);
           if (!chosen) return;
           const std::filesystem::path file = *chosen;

           busy.Set();
           // Held until the result is saved: an exportar on the same folder meanwhile
           // would hand us tables from two runs.
           const std::unique_ptr<FolderLock> folderLock = HoldExchangeDir(session.exchangeDir);
           ConversionReport report;
           report.direction = ConversionDirection::Importar;
           ExportNames names;  // for the grids: the export is read once
           const std::filesystem::path result = ImportResultPath(file);
           // The result this run will replace is read for the comparison meanwhile.
           EarlierResult earlier(views != nullptr ? result : std::filesystem::path());
           // The grids' timetable, gathered as it is written: a region's result is tens
           // of megabytes, which would take half as long as the whole run to parse again.
           // Only when the grids will be wanted: a run that replaces no earlier result and
           // shows no grids does without.
           std::optional<WrittenTimetable> written;
           if (views != nullptr && (views->alwaysGrids || earlier.Started())) written.emplace();
           std::optional<std::string> document = BuildImportDocument(
               session, file, port, report, names, written ? &*written : nullptr);
           if (!document) {
             busy.Clear();
             port.ShowMessage(kNoCalendar, MessageKind::Warning);
             return;
           }
           // All or nothing: a save that fails leaves no half-written file and keeps the
           // result of an earlier run as it was. What reaches Séneca is the file, not our
           // document in memory: it is read back and compared with what was written
           // before it takes the place of anything.
           port.ShowProgress("Guardando");
           report.resultFile = result;
           // The grids are built on the second core while the result is saved.
           std::optional<GridsWhileSaving> grids;
           if (written) grids.emplace(names, written->Take(), earlier, result, report);
           std::optional<std::filesystem::path> previous;
           WriteFileAtomically(result, *document, [&](const std::filesystem::path& temporary) {
             CompareSavedFile(temporary, *document, result);
             // The earlier result is closed first: on Windows an open file keeps its name.
             earlier.WaitForFile();
             // The new file is sound: what may have gone to Séneca is kept before the new
             // one takes its place (a save that fails earlier leaves the folder as it was).
             previous = KeepPreviousResult(result);
           });
           if (views != nullptr && (previous || views->alwaysGrids)) {
             port.ShowProgress("Preparando los horarios");
             // Nothing gathered (an earlier result appeared while the run was under way):
             // the new one is read back from the disk.
             views->grids = grids ? grids->Take(previous)
                                  : ResultGrids(names, result, previous, earlier, report);
           }
           // What Séneca would reject comes first, wherever the report is read.
           report.SortWorstFirst();

           busy.Clear();
           FinishJob(session, port, kDone, report);
         });
}

}  // namespace travalen
