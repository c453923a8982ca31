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
#include "importar/BlockBytesCheck.h"
#include "importar/ExportCrossCheck.h"
#include "importar/ResultCheck.h"
#include "importar/TeacherTimetable.h"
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

// The first row's dates exactly as stored, no date parsed; a table without rows gives
// two empty texts and the run goes on.
Calendar ReadCalendar(const std::filesystem::path& file) {
  DbfTable periods = DbfTable::Open(file);
  if (periods.RowCount() == 0) return {};
  return {{CalendarDate(periods, "F_INICIO"), CalendarDate(periods, "F_FIN")},
          periods.HasField("CURSOANNO") ? periods.TextAt(0, periods.FieldIndex("CURSOANNO"))
                                        : std::string(),
          periods.RowCount()};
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

// What the saved file is checked against.
struct WrittenResult {
  // Every value written, when libxml2 wrote the teacher blocks: the file is read back
  // through libxml2 and compared with them.
  WrittenDatos datos;
  // When we wrote the blocks' bytes ourselves: what reading each block back found as it
  // was completed. The file is then compared with those bytes.
  std::optional<std::vector<Finding>> blockFindings;
};

// The import document's bytes, or nothing when the school calendar is missing; `written`
// gets what the check of the saved file needs. The tables are closed again when this
// returns, before anything is saved.
std::optional<std::string> BuildImportDocument(Session& session, const std::filesystem::path& file,
                                               JobPort& port, ConversionReport& report,
                                               WrittenResult& written) {
  port.ShowProgress("Abriendo tablas");
  ImportTables tables = OpenImportTables(session.exchangeDir);

  port.ShowProgress("Leyendo el documento de Séneca");
  session.XmlDoc.reset();
  // The keys the result is checked against are taken record by record as the document
  // is read, and the records dropped: a region's export never stands whole in memory.
  ExportKeys exportKeys;
  session.XmlDoc = SenecaDocument::Load(
      file, [&](const std::string& seq, xmlNode* record) { exportKeys.Add(seq, record); });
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
  NoteTableRows(report, tables, *calendar, school.rows);

  port.ShowProgress("Escribiendo horarios");
  xmlNode* timetable =
      BuildImportFrame(doc, academicYear, NowAsFecha(), tables.profesor.RowCount());
  // A region has a million values: each teacher block is written out as soon as it is
  // complete, so the document never stands whole in memory as a tree. Blocks we write
  // as bytes are read back at once, while they are fresh in memory.
  std::optional<BlockBytesCheck> blockCheck;
  StreamedImportDocument document(
      doc, timetable,
      [&](std::string_view bytes, std::size_t offset, const TimetableRecord& record) {
        blockCheck->Block(bytes, offset, record);
      });
  if (const std::optional<BlockEncoding> encoding = document.BlockBytesEncoding())
    blockCheck.emplace(PathUtf8(ImportResultPath(file).filename()), *encoding);
  else
    written.datos.AddDocument(doc);  // the frame's values, before any block joins them
  WriteTeacherTimetables(document, school.dates, tables, &report, &exportKeys);
  FinishedImportDocument finished = document.Finish();
  if (blockCheck) {
    written.blockFindings = blockCheck->Finish(tables.profesor.RowCount());
  } else {
    written.datos.AddTimetable(std::move(finished.blocks));
  }
  return std::move(finished.bytes);
}

// The saved document does not read back as it was written: it must not replace an
// earlier result, nor reach Séneca. The findings say where; since every value was checked
// before it was written, what is left is the disk or something else writing the folder.
void RefuseUnsoundResult(const std::filesystem::path& result,
                         const std::vector<Finding>& problems) {
  if (problems.empty()) return;
  std::string detail = problems.front().detail;
  while (!detail.empty() && detail.back() == '.') detail.pop_back();
  std::string message = "No se ha guardado «" + PathUtf8(result) +
                        "»: al leerlo de nuevo antes de ponerlo en su sitio, " + detail;
  if (problems.size() > 1)
    message += " (y " + std::to_string(problems.size() - 1) + " problemas más)";
  message +=
      ". El resultado anterior, si lo había, sigue como estaba. Compruebe que queda espacio "
      "en el disco y que ningún otro programa escribe en esa carpeta, y vuelva a importar.";
  throw TravalenError(message);
}

}  // namespace

void BImportarClick(Session& session, JobPort& port) {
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
           WrittenResult written;
           std::optional<std::string> document =
               BuildImportDocument(session, file, port, report, written);
           if (!document) {
             busy.Clear();
             port.ShowMessage(kNoCalendar, MessageKind::Warning);
             return;
           }
           // All or nothing: a save that fails leaves no half-written file and keeps the
           // result of an earlier run as it was. What reaches Séneca is the file, not our
           // document in memory: it is read back before it takes the place of anything.
           port.ShowProgress("Guardando");
           const std::filesystem::path result = ImportResultPath(file);
           WriteFileAtomically(result, *document, [&](const std::filesystem::path& temporary) {
             port.ShowProgress("Comprobando el resultado");
             if (!written.blockFindings) {
               RefuseUnsoundResult(result, CheckImportResultFile(temporary, written.datos));
               return;
             }
             // Every block read back as written: what is left to see is that the disk
             // holds those very bytes.
             RefuseUnsoundResult(result, !written.blockFindings->empty()
                                             ? *written.blockFindings
                                             : CompareSavedFile(temporary, *document));
           });
           report.resultFile = result;
           // What Séneca would reject comes first, wherever the report is read.
           report.SortWorstFirst();

           busy.Clear();
           FinishJob(session, port, kDone, report);
         });
}

}  // namespace travalen
