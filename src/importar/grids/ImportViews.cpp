// The earlier result kept, and the grids of the new one built from the saved file.
#include "importar/grids/ImportViews.h"

#include <fstream>
#include <sstream>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"

namespace travalen {

std::optional<std::filesystem::path> KeepPreviousResult(const std::filesystem::path& result) {
  std::error_code error;
  // Anything but a file there is for the save itself to refuse, with its own words.
  if (!std::filesystem::is_regular_file(result, error)) return std::nullopt;
  const std::filesystem::path kept = PreviousResultPath(result);
  // The earlier file itself takes the second name, its bytes untouched: a region's result
  // is tens of megabytes, and the new result then takes the first name as a new file (the
  // earlier one is never written over). Where the disk has no such links, a copy.
  if (LinkFileAtomically(result, kept)) return kept;
  std::ifstream in(result, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad())
    throw TravalenError("No se ha guardado el resultado nuevo: no se puede leer el anterior, «" +
                        PathUtf8(result) + "», para conservarlo como «" +
                        PathUtf8(kept.filename()) + "». El resultado anterior sigue como estaba.");
  try {
    WriteFileAtomically(kept, bytes.str());
  } catch (const TravalenError& failure) {
    throw TravalenError(
        "No se ha guardado el resultado nuevo: no se puede conservar el anterior "
        "como «" +
        PathUtf8(kept) + "» (" + failure.what() + "). El resultado anterior sigue como estaba.");
  }
  return kept;
}

namespace {

TimetableGrids GridsOf(const ExportNames& names, const std::vector<ResultTeacher>& current,
                       const std::optional<std::filesystem::path>& previous,
                       const ConversionReport& report) {
  std::optional<std::vector<ResultTeacher>> earlier;
  std::string unreadable;
  if (previous) {
    try {
      earlier = ReadResultTimetable(*previous);
    } catch (const TravalenError& failure) {
      unreadable = "No se ha podido comparar con el resultado anterior («" +
                   PathUtf8(previous->filename()) + "»): " + failure.what();
    }
  }
  TimetableGrids grids = BuildTimetableGrids(names, current, report, earlier ? &*earlier : nullptr);
  grids.changes.unreadable = unreadable;
  return grids;
}

}  // namespace

TimetableGrids ResultGrids(const ExportNames& names, const std::filesystem::path& result,
                           const std::optional<std::filesystem::path>& previous,
                           const ConversionReport& report) {
  return GridsOf(names, ReadResultTimetable(result), previous, report);
}

TimetableGrids ResultGrids(const ExportNames& names, const std::vector<ResultTeacher>& written,
                           const std::optional<std::filesystem::path>& previous,
                           const ConversionReport& report) {
  return GridsOf(names, written, previous, report);
}

}  // namespace travalen
