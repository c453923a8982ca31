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

  // Whether there was a file to read when the run began.
  bool Started() const { return read_.has_value(); }
  // Whether `file` is the one read: it has the size and time it had when the reading began.
  bool IsTheFileRead(const std::filesystem::path& file) const;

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

// The grids of the new result built on another core while it is saved, compared with the
// earlier result as it stands before the save. They serve once the save has kept that same
// file as the earlier result, else they are built again with the file kept.
class GridsWhileSaving {
 public:
  // Starts building; `result` is where the new result, `current`, is about to be saved.
  // The arguments are read until Take, and must not change meanwhile.
  GridsWhileSaving(const ExportNames& names, std::vector<ResultTeacher> current,
                   EarlierResult& earlier, const std::filesystem::path& result,
                   const ConversionReport& report);
  ~GridsWhileSaving();
  GridsWhileSaving(const GridsWhileSaving&) = delete;
  GridsWhileSaving& operator=(const GridsWhileSaving&) = delete;

  // The grids, once the save has kept the earlier result as `previous` (nothing when there
  // was none).
  TimetableGrids Take(const std::optional<std::filesystem::path>& previous);

 private:
  const ExportNames& names_;
  std::vector<ResultTeacher> current_;
  EarlierResult& earlier_;
  const ConversionReport& report_;
  bool compared_ = false;  // an earlier result was there before the save
  std::optional<std::vector<ResultTeacher>> earlierTeachers_;
  std::string unreadable_;  // why it could not be read, if so
  std::future<TimetableGrids> building_;
};

// The grids of the saved `result`, compared with the earlier result when one was kept as
// `previous` (read by `earlier`). An earlier result that cannot be read is said in the
// grids' changes, not thrown.
TimetableGrids ResultGrids(const ExportNames& names, const std::filesystem::path& result,
                           const std::optional<std::filesystem::path>& previous,
                           EarlierResult& earlier, const ConversionReport& report);

}  // namespace travalen
