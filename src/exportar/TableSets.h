// The set of files an exportar run leaves in the exchange folder, written aside first and
// swapped in whole; the set it replaced kept in `anterior/` and put back by restaurar.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace travalen {

// The files of one set: the nine tables and NIVELES_RECORDADOS.csv.
const std::vector<std::string>& TableSetFiles();

// The folder inside the exchange folder that keeps the set the last completed run
// replaced (one set only).
inline constexpr const char* kPreviousSetFolder = "anterior";
std::filesystem::path PreviousSetDir(const std::filesystem::path& exchangeDir);

// Moves one file or folder (a rename inside the exchange folder); throws
// std::filesystem::filesystem_error or TravalenError. None given means
// std::filesystem::rename; tests hand in one that fails at a chosen move.
using FileMover =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The folder one exportar run writes its set into, inside the exchange folder, so that
// the swap is a rename on the same disk. Made empty on construction (a folder left by a
// run that was killed is dropped first) with the remembered levels copied in, since the
// run adds to them. Dropped by the destructor unless Commit completed: a run that fails,
// is stopped or cancelled leaves the exchange folder as it was. The caller holds the
// folder's lock throughout.
class StagedTableSet {
 public:
  explicit StagedTableSet(const std::filesystem::path& exchangeDir, FileMover mover = {});
  ~StagedTableSet();
  StagedTableSet(const StagedTableSet&) = delete;
  StagedTableSet& operator=(const StagedTableSet&) = delete;

  // Where the run writes.
  const std::filesystem::path& Dir() const { return staging_; }

  // Moves the set now in the exchange folder to `anterior/` (replacing the one there)
  // and the staged set into its place. Every move or none: when one fails, those done
  // are undone and TravalenError names the file and the reason.
  void Commit();

 private:
  std::filesystem::path exchangeDir_;
  std::filesystem::path staging_;
  FileMover mover_;
  bool committed_ = false;
};

// When each set was written: the newest modification time among its files; nothing
// when the folder holds none of them.
struct TableSetDates {
  std::optional<std::filesystem::file_time_type> current;   // in the exchange folder
  std::optional<std::filesystem::file_time_type> previous;  // in `anterior/`
};
TableSetDates ReadTableSetDates(const std::filesystem::path& exchangeDir);

// A set's date for the person: "dd/mm/aaaa hh:mm" in local time.
std::string TableSetDateText(std::filesystem::file_time_type time);

// Puts the set in `anterior/` back into the exchange folder and the one it replaces into
// `anterior/`, so that a second call undoes the first. Takes the folder's lock. Throws
// TravalenError when there is nothing to restore, the folder is busy or a move fails
// (the moves done undone, both sets whole).
void RestorePreviousSet(const std::filesystem::path& exchangeDir, FileMover mover = {});

// The folders a run or restaurar works in, dropped at the start of the next one when a
// killed run left them behind.
inline constexpr const char* kStagingFolder = "TRAVALEN.NUEVO";
inline constexpr const char* kSwapFolder = "TRAVALEN.CAMBIO";
inline constexpr const char* kDiscardFolder = "TRAVALEN.DESCARTE";

}  // namespace travalen
