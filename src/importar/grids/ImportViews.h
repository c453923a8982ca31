// What importar shows besides its report: the week grids of the saved result and what
// changed since the result it replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "importar/grids/ResultTimetable.h"
#include "importar/grids/TimetableGrids.h"
#include "job/ConversionReport.h"

namespace travalen {

// Handed to BImportarClick by a front that shows the grids or the changes.
struct ImportViews {
  // Build the grids even when no earlier result was replaced (the CLI without --horarios
  // needs them only for the comparison, and a large region's result is not read back
  // for nothing).
  bool alwaysGrids = true;
  // Filled once the result is saved: the grids, with the comparison when an earlier
  // result was replaced (and kept as PreviousResultPath).
  std::optional<TimetableGrids> grids;
};

// Keeps the result about to be replaced as PreviousResultPath(result), written atomically,
// so that what may have gone to Séneca is never lost; nothing when there is no earlier
// result. Throws TravalenError naming the files when it cannot be kept: the new result
// must then not replace it.
std::optional<std::filesystem::path> KeepPreviousResult(const std::filesystem::path& result);

// The grids of the saved `result`, compared with `previous` when given. An earlier result
// that cannot be read is said in the grids' changes, not thrown.
TimetableGrids ResultGrids(const ExportNames& names, const std::filesystem::path& result,
                           const std::optional<std::filesystem::path>& previous,
                           const ConversionReport& report);
// The same with the saved result's teacher blocks gathered while it was written
// (WrittenTimetable), rather than read from the disk again.
TimetableGrids ResultGrids(const ExportNames& names, const std::vector<ResultTeacher>& written,
                           const std::optional<std::filesystem::path>& previous,
                           const ConversionReport& report);

}  // namespace travalen
