// The Séneca → timetable direction as one job: BExportarClick.
#include "exportar/Exportar.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "exchange/Platform.h"
#include "exchange/SystemErrorText.h"
#include "exchange/TravalenError.h"
#include "exportar/Assignments.h"
#include "exportar/Calendar.h"
#include "exportar/Courses.h"
#include "exportar/ExportRun.h"
#include "exportar/Staff.h"
#include "exportar/Subjects.h"
#include "exportar/TableSets.h"
#include "exportar/TimeSlots.h"
#include "exportar/Units.h"
#include "job/JobBoundary.h"
#include "seneca/SenecaDocument.h"

namespace travalen {

namespace {

constexpr const char* kFinished = "Proceso finalizado";
constexpr const char* kCancelled =
    "Exportación cancelada: no se ha cambiado ninguna tabla de la carpeta de intercambio.";

void PrepareExchangeDir(const std::filesystem::path& dir) {
  if (dir.empty())
    throw TravalenError(
        "No se ha indicado la carpeta de intercambio donde se escriben las tablas para el "
        "programa de horarios.");
  std::error_code error;
  // A first run on a machine may find the folder missing; the tables need it.
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir))
    throw TravalenError("No se puede crear la carpeta de intercambio «" + PathUtf8(dir) +
                        "»: " + SystemErrorText(error) +
                        ". Compruebe que existe y que puede escribir en ella.");
}

// The nine tables, in the order the steps write them.
constexpr const char* kTables[] = {"PERIODOS.DBF",  "CURSOST.DBF", "ASIGNOMT.DBF",
                                   "ASIGNOMT2.DBF", "PROFT.DBF",   "AULAT.DBF",
                                   "GRUPOST.DBF",   "ASIGT.DBF",   "DIASHORAST.DBF"};

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

enum class RunEnd { Completed, Stopped, Cancelled };

// The blocks the steps read by name. A Séneca export has them all, empty or not; a
// document without them is another kind of file, and the person hears so before any
// table is touched.
constexpr const char* kBlocksRead[] = {"CURSOS_DEL_CENTRO", "MATERIAS",          "ACTIVIDADES",
                                       "EMPLEADOS",         "DEPENDENCIAS",      "UNIDADES",
                                       "TRAMOS_HORARIOS",   "JORNADAS_ESCOLARES"};

void CheckIsSenecaExport(const SenecaDocument& document) {
  const auto has = [&](const std::string& seq) { return HasBlock(document, seq); };
  if (has(kImportTimetableBlock))
    throw TravalenError("El archivo «" + document.Name() +
                        "» es un resultado de Travalen (el horario que importar prepara para "
                        "Séneca), no una exportación de Séneca. Elija el archivo que exportó "
                        "Séneca; no se ha cambiado ninguna tabla.");
  std::vector<std::string> missing;
  for (const char* seq : kBlocksRead)
    if (!has(seq)) missing.emplace_back(seq);
  if (missing.empty()) return;
  throw TravalenError(
      "El archivo «" + document.Name() + "» no es una exportación de horarios de Séneca: le " +
      (missing.size() == 1 ? "falta el bloque " : "faltan los bloques ") + NameList(missing) +
      ". Expórtelo de nuevo desde Séneca; no se ha cambiado ninguna tabla.");
}

// Some regional systems write a block's values in another order (MATERIAS with the name
// before the key); they are read by their names all the same. Said once per block, so that
// whoever compares the tables with an older run knows why nothing moved.
void NoteValueOrder(const SenecaDocument& document, ConversionReport& report) {
  for (const BlockValueOrder& block : BlocksInAnotherOrder(document))
    report.Add(FindingCategory::ValuesInAnotherOrder, block.seq,
               "los valores vienen en el orden " + NameList(block.found) + " en lugar de " +
                   NameList(block.usual) + "; se han tomado por su nombre");
}

// The nine steps, in the order the timetable program's tables depend on each other.
RunEnd RunSteps(Session& session, JobPort& port, ConversionReport& report,
                const std::filesystem::path& tablesDir, const StorageFactory& tableStorage) {
  const ExportRun run{*session.XmlDoc, tablesDir, session.subjectLookupTable, &report,
                      tableStorage};
  NoteValueOrder(*session.XmlDoc, report);
  port.ShowProgress("Leyendo periodos");
  LeePeriodos(run);
  port.ShowProgress("Leyendo cursos");
  // A forced exit of the level/course dialog leaves courses without level; the groups
  // built from them would be wrong, so nothing more is written. Cancelling says the same.
  switch (LeeCursos(run, port, session.Reintento)) {
    case CoursesOutcome::ForcedExit:
      return RunEnd::Stopped;
    case CoursesOutcome::Cancelled:
      return RunEnd::Cancelled;
    case CoursesOutcome::Completed:
      break;
  }
  port.ShowProgress("Leyendo materias");
  LeeMaterias(run);
  port.ShowProgress("Leyendo actividades");
  LeeActividades(run);
  port.ShowProgress("Leyendo empleados");
  LeeEmpleados(run);
  port.ShowProgress("Leyendo dependencias");
  LeeDependencias(run);
  port.ShowProgress("Leyendo unidades");
  LeeUnidades(run);
  port.ShowProgress("Leyendo asignaciones");
  LeeAsignaciones(run);
  port.ShowProgress("Leyendo tramos horarios");
  LeeTramos(run);
  for (const char* table : kTables)
    report.tables.push_back({table, run.OpenTable(table).RowCount()});
  return RunEnd::Completed;
}

}  // namespace

void BExportarClick(Session& session, JobPort& port, const StorageFactory& tableStorage,
                    const FileMover& mover) {
  // The tables are written aside and swapped in only at the end, so whatever stops the run
  // leaves the earlier ones as they were.
  const UnexpectedFailureTexts unexpected{
      "Error inesperado durante la exportación; las tablas anteriores siguen sin cambios. "
      "Vuelva a intentarlo. Detalle: ",
      "Error inesperado durante la exportación; las tablas anteriores siguen sin cambios. "
      "Vuelva a intentarlo."};
  RunJob(port, unexpected, [&](BusyCursor& busy) {
    if (!ChooseSenecaFile(session, port)) return;

    // A document that cannot be loaded leaves none behind to be mistaken for this one.
    session.XmlDoc.reset();
    session.XmlDoc = SenecaDocument::Load(session.XmlFileName);
    busy.Set();
    CheckIsSenecaExport(*session.XmlDoc);
    // Every argument is checked before a table is touched: a wrong subject table found
    // after PERIODOS and CURSOST were rewritten would leave the folder half new.
    CheckSubjectLookupTable(session.subjectLookupTable);
    PrepareExchangeDir(session.exchangeDir);
    const std::unique_ptr<FolderLock> folderLock = HoldExchangeDir(session.exchangeDir);

    // Dropped, with all it holds, on every way out but the swap below.
    StagedTableSet staged(session.exchangeDir, mover);

    ConversionReport report;
    report.direction = ConversionDirection::Exportar;
    const RunEnd end = RunSteps(session, port, report, staged.Dir(), tableStorage);
    if (end == RunEnd::Stopped) {
      busy.Clear();
      port.CloseWindow();
      return;
    }
    if (end == RunEnd::Cancelled) {
      busy.Clear();
      port.ShowMessage(kCancelled, MessageKind::Information);
      // The host launched us for this one conversion: it hears Transformado=0 now.
      if (session.InHostMode()) port.CloseWindow();
      return;
    }
    staged.Commit();
    busy.Clear();
    FinishJob(session, port, kFinished, report);
  });
}

bool BRestaurarClick(Session& session, JobPort& port) {
  bool restored = false;
  const UnexpectedFailureTexts unexpected{
      "Error inesperado al restaurar las tablas anteriores. Detalle: ",
      "Error inesperado al restaurar las tablas anteriores."};
  RunJob(port, unexpected, [&](BusyCursor&) {
    RestorePreviousSet(session.exchangeDir);
    restored = true;
    port.ShowMessage("Tablas anteriores restauradas en «" + PathUtf8(session.exchangeDir) +
                         "»; las que había están ahora en «" +
                         PathUtf8(PreviousSetDir(session.exchangeDir)) +
                         "» (restaurar otra vez las devuelve).",
                     MessageKind::Information);
  });
  return restored;
}

}  // namespace travalen
