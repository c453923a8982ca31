// travalen-cli: both conversions without a screen, for scripts, tests and outside checks.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/CliPort.h"
#include "cli/ReportSummary.h"
#include "exchange/Platform.h"
#include "exchange/SystemErrorText.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "exportar/Courses.h"
#include "exportar/Exportar.h"
#include "exportar/TableSets.h"
#include "exportar/levels/RememberedLevels.h"
#include "importar/Importar.h"
#include "importar/grids/GridsHtml.h"
#include "importar/grids/ImportViews.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUsageError = 2;

// A path argument as a full path. An empty one, or a relative one once the working folder
// is gone, is said with the argument it came from.
fs::path ArgumentPath(const std::string& argument, const std::string& what) {
  if (argument.empty())
    throw travalen::TravalenError("Falta la ruta de " + what + ": el argumento está vacío.");
  std::error_code error;
  fs::path full = fs::absolute(travalen::PathFromUtf8(argument), error);
  if (error)
    throw travalen::TravalenError("No se puede usar «" + argument + "» como " + what + ": " +
                                  travalen::SystemErrorText(error) + ".");
  return full.lexically_normal();
}

// --dir when given, even empty; else the usual folder.
fs::path ExchangeDirArgument(const std::optional<std::string>& dir) {
  return dir ? ArgumentPath(*dir, "carpeta de intercambio (--dir)")
             : travalen::DefaultExchangeDir();
}

travalen::Session NewSession(const fs::path& exchangeDir) {
  travalen::Session session;
  session.exchangeDir = exchangeDir;
  session.subjectLookupTable = travalen::DataDir() / "SENEMATERIAS.DBF";
  return session;
}

// How a completed run tells what it did.
struct ReportOptions {
  std::string csvFile;   // --report: the report as CSV, besides what is printed
  bool json = false;     // --json: the report as JSON is all that goes to the output
  std::string htmlFile;  // --horarios (importar): the week grids as one HTML page
};

// A path as it will be written: links and ".." resolved as far as the path exists.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;  // also a hard link to it
  return Resolved(a) == Resolved(b);
}

bool Inside(const fs::path& path, const fs::path& folder) {
  const fs::path file = Resolved(path);
  const fs::path dir = Resolved(folder);
  for (fs::path at = file.parent_path(); !at.empty(); at = at.parent_path()) {
    if (at == dir) return true;
    if (at == at.parent_path()) break;
  }
  return false;
}

// Where --report may go: a new name or a regular file that is none of the files the run
// reads or writes and lies outside the exchange folder, whose files belong to the
// timetable program. Checked before the run, so that a wrong name costs nothing. Gives
// the full path; throws TravalenError saying why not. The same for --horarios, named in
// the message by `option`, `what` and `sentenceStart`.
fs::path CheckReportTarget(const std::string& argument,
                           const std::vector<std::pair<fs::path, std::string>>& given,
                           const fs::path& exchangeDir, const std::string& option = "--report",
                           const std::string& what = "informe",
                           const std::string& sentenceStart = "El informe") {
  const fs::path target = ArgumentPath(argument, what + " (" + option + ")");
  auto refuse = [&](const std::string& why) {
    throw travalen::TravalenError(sentenceStart + " no se puede guardar en «" +
                                  travalen::PathUtf8(target) + "»: " + why +
                                  ". Indique otro archivo con " + option + ".");
  };
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular)
    refuse(status.type() == fs::file_type::directory ? "es una carpeta"
                                                     : "no es un archivo normal");
  for (const auto& [path, what] : given)
    if (!path.empty() && SameFile(target, path)) refuse("es " + what);
  if (Inside(target, exchangeDir) || SameFile(target, exchangeDir))
    refuse("está en la carpeta de intercambio, cuyos archivos son del programa de horarios");
  // The files the program ships with (SENEMATERIAS.DBF, the manual) are not to be
  // written over, whatever the direction.
  fs::path dataDir;
  try {
    dataDir = travalen::DataDir();
  } catch (const travalen::TravalenError&) {
  }
  if (!dataDir.empty() && (Inside(target, dataDir) || SameFile(target, dataDir)))
    refuse("está en la carpeta de datos del programa («" + travalen::PathUtf8(dataDir) +
           "»), cuyos archivos necesita el programa");
  return target;
}

// Exit status of importar when the document it saved has errors Séneca would reject.
constexpr int kSavedWithErrors = 3;

// The end of a run on the standard output: the report first, then the run's closing
// message and, for importar, the result's path as the very last line. With --json the
// JSON alone, which names the result itself. `errorsStatus`: what a completed run ends
// with when its report has errors.
int Conclude(travalen::CliPort& port, bool completed, const ReportOptions& options,
             int errorsStatus, const fs::path& reportFile, const std::string& lastLine = {},
             const std::vector<std::string>& changes = {}) {
  if (!completed || !port.Report()) {
    port.PrintNotices();
    return 1;
  }
  const travalen::ConversionReport& report = *port.Report();
  // The run completed, but what it saved is not what it should be: said where a script
  // or a person looks for trouble, whatever goes to the output.
  if (report.HasErrors())
    std::cerr << "El informe señala errores: revíselo antes de usar el resultado.\n";
  if (!reportFile.empty()) travalen::WriteFileAtomically(reportFile, travalen::ReportCsv(report));
  const int status = report.HasErrors() ? errorsStatus : 0;
  if (options.json) {
    std::cout << travalen::ReportJson(report);
    return status;
  }
  travalen::PrintReportSummary(std::cout, report);
  if (!changes.empty()) std::cout << "\nCambios respecto al resultado anterior\n";
  for (const std::string& line : changes) std::cout << line << '\n';
  port.PrintNotices();
  if (!lastLine.empty()) std::cout << lastLine << '\n';
  return status;
}

int Exportar(const std::string& xml, const std::optional<std::string>& dir,
             const std::string& levels, const std::string& materias, bool force,
             const ReportOptions& options) {
  const fs::path file = ArgumentPath(xml, "documento de Séneca");
  travalen::Session session = NewSession(ExchangeDirArgument(dir));
  if (!materias.empty())
    session.subjectLookupTable = ArgumentPath(materias, "tabla de materias (--materias)");
  const fs::path levelsFile = ArgumentPath(levels, "archivo de niveles (--niveles)");
  const fs::path reportFile =
      options.csvFile.empty()
          ? fs::path()
          : CheckReportTarget(options.csvFile,
                              {{file, "el documento de Séneca"},
                               {levelsFile, "el archivo de niveles"},
                               {session.subjectLookupTable, "la tabla de materias"}},
                              session.exchangeDir);
  travalen::CliPort port(file, std::cout, std::cerr);
  // The whole levels file is read and checked before any table is touched.
  port.SetCourseLevels(travalen::ReadLevelsFile(levelsFile), force);
  travalen::BExportarClick(session, port);
  return Conclude(port, session.TransformResult == 1, options, 0, reportFile);
}

int Importar(const std::string& xml, const std::optional<std::string>& dir,
             const ReportOptions& options) {
  const fs::path file = ArgumentPath(xml, "documento de Séneca");
  travalen::Session session = NewSession(ExchangeDirArgument(dir));
  const fs::path result = travalen::ImportResultPath(file);
  const fs::path previous = travalen::PreviousResultPath(result);
  const fs::path reportFile = options.csvFile.empty()
                                  ? fs::path()
                                  : CheckReportTarget(options.csvFile,
                                                      {{file, "el documento de Séneca"},
                                                       {result, "el resultado"},
                                                       {previous, "el resultado anterior"}},
                                                      session.exchangeDir);
  const fs::path htmlFile = options.htmlFile.empty()
                                ? fs::path()
                                : CheckReportTarget(options.htmlFile,
                                                    {{file, "el documento de Séneca"},
                                                     {result, "el resultado"},
                                                     {previous, "el resultado anterior"},
                                                     {reportFile, "el informe"}},
                                                    session.exchangeDir, "--horarios",
                                                    "página de horarios", "La página de horarios");
  travalen::CliPort port(file, std::cout, std::cerr);
  travalen::ImportViews views;
  views.alwaysGrids = !htmlFile.empty();
  travalen::BImportarClick(session, port, &views);
  std::vector<std::string> changes;
  if (session.TransformResult == 1 && views.grids) {
    if (!htmlFile.empty())
      travalen::WriteFileAtomically(htmlFile, travalen::TimetableGridsHtml(*views.grids));
    changes = travalen::ChangeLines(*views.grids);
  }
  return Conclude(port, session.TransformResult == 1, options, kSavedWithErrors, reportFile,
                  travalen::PathUtf8(result), changes);
}

// A LEVELS.csv to start from: what the person chose before, else what the descriptions
// suggest. The descriptions go to the error stream, so the output can be fed back as it
// is.
int Niveles(const std::string& xml, const std::optional<std::string>& dir) {
  const fs::path file = ArgumentPath(xml, "documento de Séneca");
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    std::cerr << "No existe archivo\n";
    return 1;
  }
  const auto document = travalen::SenecaDocument::Load(file);
  const std::vector<travalen::CourseRow> courses = travalen::DocumentCourses(*document);
  std::string notice;
  const auto proposals = travalen::ProposeCourseLevels(ExchangeDirArgument(dir), courses, &notice);
  if (!notice.empty()) std::cerr << "Nota: " << notice << '\n';
  for (std::size_t i = 0; i < courses.size(); ++i) {
    const auto& proposal = proposals[i];
    std::cerr << travalen::Cp1252ToUtf8(courses[i].clave) << "  "
              << travalen::Cp1252ToUtf8(courses[i].estud) << "  ("
              << (proposal.origin == travalen::ProposalOrigin::Remembered  ? "recordado"
                  : proposal.origin == travalen::ProposalOrigin::Suggested ? "sugerido"
                                                                           : "sin propuesta")
              << ")" << (proposal.note.empty() ? "" : " " + proposal.note) << '\n';
  }
  std::cout << travalen::LevelsFileText(courses, proposals);
  return 0;
}

// Puts the tables of the run before the last back in place, keeping the ones it replaces
// in `anterior/`: a second restaurar undoes the first.
int Restaurar(const std::optional<std::string>& dir) {
  const fs::path exchangeDir = ExchangeDirArgument(dir);
  const travalen::TableSetDates dates = travalen::ReadTableSetDates(exchangeDir);
  travalen::RestorePreviousSet(exchangeDir);
  const auto dated = [](const std::optional<fs::file_time_type>& time) {
    return time ? " (del " + travalen::TableSetDateText(*time) + ")" : std::string();
  };
  std::cout << "Tablas anteriores" << dated(dates.previous) << " restauradas en «"
            << travalen::PathUtf8(exchangeDir) << "».\n";
  if (dates.current)
    std::cout << "Las que había" << dated(dates.current) << " están ahora en «"
              << travalen::PathUtf8(travalen::PreviousSetDir(exchangeDir))
              << "»; restaurar otra vez las devuelve.\n";
  return 0;
}

// CLI11 says what is wrong with a command line in English; the person reads it in
// Spanish. Its messages name the option or argument, which is kept.
std::string UsageErrorText(const CLI::ParseError& error) {
  const std::string name = error.get_name();
  std::string text = error.what();
  const auto after = [&](const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    return at == std::string::npos ? std::string() : text.substr(at + prefix.size());
  };
  if (name == "RequiredError") {
    if (text.find("subcommand") != std::string::npos)
      return "Falta la orden: exportar, importar, niveles o restaurar.";
    const std::size_t at = text.find(" is required");
    if (at != std::string::npos) return "Falta " + text.substr(0, at) + ".";
  }
  if (const std::string extras = after("not expected: "); !extras.empty())
    return "Sobra en la orden: " + extras + ".";
  if (name == "ArgumentMismatch") {
    const std::size_t at = text.find(':');
    return "La opción " + text.substr(0, at) + " necesita un valor (y solo uno).";
  }
  if (name == "RequiresError" || name == "ExcludesError")
    return "Estas opciones no van juntas así: " + text + ".";
  if (name == "ConversionError" || name == "ValidationError")
    return "Un valor de la orden no es válido: " + text + ".";
  return "La orden está mal escrita (" + text + ").";
}

// Every command runs inside this: whatever it throws, from a path operation to the
// table layer, ends as exit 1 with the message, never as an abort.
template <typename Command>
int Guarded(Command command) {
  try {
    return command();
  } catch (const travalen::TravalenError& error) {
    std::cerr << error.what() << '\n';
  } catch (const std::exception& error) {
    std::cerr << "Error inesperado: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "Error inesperado.\n";
  }
  return 1;
}

void AddReportOptions(CLI::App* command, ReportOptions& options, const char* jsonHelp) {
  command
      ->add_option("--report", options.csvFile,
                   "Guarda además el informe en FILE.csv (UTF-8, separado por ';')")
      ->option_text("FILE.csv");
  command->add_flag("--json", options.json, jsonHelp);
}

}  // namespace

int main(int argc, char** argv) try {
  travalen::UseUtf8Console();
  CLI::App app{"Travalen: convierte los datos de horario entre Séneca y Velmora."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "travalen-cli " TRAVALEN_VERSION,
                       "Muestra la versión y termina");

  std::string xml, levels, materias;
  std::optional<std::string> dir;
  bool force = false;
  ReportOptions exportReport;
  auto* exportar = app.add_subcommand(
      "exportar",
      "Séneca → tablas de intercambio de Velmora. Al terminar imprime un informe (filas por "
      "tabla, avisos) y después \"Proceso finalizado\".");
  exportar->add_option("SENECA.xml", xml, "Exportación de Séneca")->required();
  exportar->add_option("--dir", dir, "Carpeta de intercambio (tablas .DBF)");
  exportar->add_option("--niveles", levels, "LEVELS.csv: CLAVE;NIVEL;CURSO por curso")->required();
  exportar->add_option("--materias", materias, "Tabla de materias (SENEMATERIAS.DBF)");
  exportar->add_flag("--forzar", force, "Seguir aunque algún curso no tenga NIVEL o CURSO");
  AddReportOptions(exportar, exportReport,
                   "Imprime solo el informe en JSON, en lugar del resumen y del mensaje final");

  std::string importXml;
  std::optional<std::string> importDir;
  ReportOptions importReport;
  auto* importar = app.add_subcommand(
      "importar",
      "Solución de Velmora → documento para Séneca. Imprime un informe y, como última línea, "
      "la ruta del documento guardado. Antes de guardarlo comprueba cada actividad contra la "
      "exportación (empleado, tramo y sus horas, dependencia, unidad y materia con su curso, "
      "actividad y lo que esta requiere). Sale con 0 si todo está bien, 1 si no se ha podido "
      "importar (nada guardado), 2 si la orden está mal escrita y 3 si el documento se ha "
      "guardado pero tiene errores que Séneca rechazaría (el informe los señala).");
  importar->add_option("SENECA.xml", importXml, "Exportación de Séneca")->required();
  importar->add_option("--dir", importDir, "Carpeta de intercambio (tablas .DBF y SOLUC)");
  AddReportOptions(importar, importReport,
                   "Imprime solo el informe en JSON; la ruta del documento guardado va en él, "
                   "en \"resultado\", y no en una última línea aparte");
  importar
      ->add_option("--horarios", importReport.htmlFile,
                   "Guarda además los horarios del documento (uno por profesor y por grupo, "
                   "con sus errores y los cambios respecto al resultado anterior) en una "
                   "página FILE.html que se lee sin conexión y se imprime un horario por hoja")
      ->option_text("FILE.html");

  std::string levelsXml;
  std::optional<std::string> levelsDir;
  auto* niveles = app.add_subcommand(
      "niveles",
      "Imprime un LEVELS.csv (CLAVE;NIVEL;CURSO) para --niveles con los niveles elegidos "
      "antes o, si no, los que sugieren las descripciones; las descripciones van a la "
      "salida de errores.");
  niveles->add_option("SENECA.xml", levelsXml, "Exportación de Séneca")->required();
  niveles->add_option("--dir", levelsDir,
                      "Carpeta de intercambio, donde se recuerdan los niveles elegidos");

  std::optional<std::string> restoreDir;
  auto* restaurar = app.add_subcommand(
      "restaurar",
      "Vuelve a poner en la carpeta de intercambio las tablas que sustituyó la última "
      "exportación completada (guardadas en su subcarpeta \"anterior\") y deja en \"anterior\" "
      "las que había, así que restaurar otra vez las devuelve. Sale con 1 si no hay nada que "
      "restaurar.");
  restaurar->add_option("--dir", restoreDir, "Carpeta de intercambio (tablas .DBF)");

  try {
    // Names as UTF-8, as the rest of the program takes them, on Windows too.
    std::vector<std::string> arguments = travalen::Utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << UsageErrorText(e)
              << "\nEscriba «travalen-cli --help» o «travalen-cli ORDEN --help» para ver cómo se "
                 "usa.\n";
    return kUsageError;
  }
  if (*exportar)
    return Guarded([&] { return Exportar(xml, dir, levels, materias, force, exportReport); });
  if (*niveles) return Guarded([&] { return Niveles(levelsXml, levelsDir); });
  if (*restaurar) return Guarded([&] { return Restaurar(restoreDir); });
  return Guarded([&] { return Importar(importXml, importDir, importReport); });
} catch (...) {
  // Nothing may leave main: even a failure to print the usage ends as exit 1.
  return 1;
}
