// What importar shows besides its report: the week grids of the saved result and what
// changed since the result it replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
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

// The result a run is about to replace, read on another thread while the conversion
// runs: a region's is tens of megabytes, and reading it takes half as long as the whole
// conversion. What was read serves only if the file kept is the one read; else it is read
// again from the kept file.
class EarlierResult {
 public:
  // Starts reading `result` when it is a file; nothing to read otherwise.
  explicit EarlierResult(const std::filesystem::path& result);
  // Waits for a reading under way: it uses the file and the memory the run gives back.
  ~EarlierResult();
  EarlierResult(const EarlierResult&) = delete;
  EarlierResult& operator=(const EarlierResult&) = delete;

  // Waits until the file is read and closed, not yet its values: on Windows a file open
  // cannot be replaced, and the new result is about to take its name.
  void WaitForFile();

  // The teacher blocks of `kept`, the earlier result under the name it was kept by.
  // Throws TravalenError naming the file when it cannot be read.
  std::vector<ResultTeacher> Take(const std::filesystem::path& kept);

 private:
  // What tells one file from its replacement: its size and the time it was last written.
  struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const Stamp&) const = default;
  };
  static std::optional<Stamp> StampOf(const std::filesystem::path& file);

  std::optional<Stamp> read_;  // of the file when its reading started
  std::future<void> fileRead_;
  std::future<std::vector<ResultTeacher>> reading_;
};

// The grids of the saved `result`, compared with the earlier result when one was kept as
// `previous` (read by `earlier`). An earlier result that cannot be read is said in the
// grids' changes, not thrown.
TimetableGrids ResultGrids(const ExportNames& names, const std::filesystem::path& result,
                           const std::optional<std::filesystem::path>& previous,
                           EarlierResult& earlier, const ConversionReport& report);
// The same with the saved result's teacher blocks gathered while it was written
// (WrittenTimetable), rather than read from the disk again.
TimetableGrids ResultGrids(const ExportNames& names, const std::vector<ResultTeacher>& written,
                           const std::optional<std::filesystem::path>& previous,
                           EarlierResult& earlier, const ConversionReport& report);

}  // namespace travalen
