// The set of files an exportar run leaves in the exchange folder: staged, swapped in whole,
// the replaced set kept in `anterior/` and put back by restaurar.
#include "exportar/TableSets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <system_error>
#include <utility>

#include "exchange/Platform.h"
#include "exchange/SystemErrorText.h"
#include "exchange/TravalenError.h"
#include "job/JobBoundary.h"

namespace travalen {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The set's files present in `dir`, under the names they have there: a table written by
// another program may be "periodos.dbf", and it belongs to the set all the same.
std::vector<fs::path> SetFilesIn(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code error;
  if (!fs::is_directory(dir, error)) return found;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = Upper(PathUtf8(it->path().filename()));
    for (const std::string& member : TableSetFiles())
      if (Upper(member) == name) found.push_back(it->path().filename());
  }
  if (error)
    throw TravalenError("No se puede leer la carpeta «" + PathUtf8(dir) +
                        "»: " + SystemErrorText(error) + ".");
  std::sort(found.begin(), found.end());
  return found;
}

void DefaultMove(const fs::path& from, const fs::path& to) { fs::rename(from, to); }

std::string ReasonOf(const std::exception& failure) {
  if (const auto* system = dynamic_cast<const fs::filesystem_error*>(&failure))
    return SystemErrorText(system->code());
  return failure.what();
}

// Renames done one after another, each undone in reverse order when a later one fails, so
// that both sets stay whole.
class MoveJournal {
 public:
  explicit MoveJournal(const FileMover& mover) : mover_(mover ? mover : DefaultMove) {}

  void Move(const fs::path& from, const fs::path& to) {
    try {
      mover_(from, to);
    } catch (const std::exception& failure) {
      failed_ = "al mover «" + PathUtf8(from) + "» a «" + PathUtf8(to) + "»: " + ReasonOf(failure);
      throw;
    }
    done_.emplace_back(from, to);
  }
  void MakeDir(const fs::path& dir) {
    std::error_code error;
    if (!fs::create_directory(dir, error) || error) {
      failed_ = "al crear la carpeta «" + PathUtf8(dir) +
                "»: " + (error ? SystemErrorText(error) : std::string("ya existe"));
      throw TravalenError(failed_);
    }
    made_.push_back(dir);
  }
  const std::string& Failure() const { return failed_; }

  // Undoes every move in reverse order; gives what could not be put back, empty when all.
  std::string Undo() {
    std::string notBack;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      try {
        mover_(it->second, it->first);
      } catch (const std::exception& failure) {
        notBack += " «" + PathUtf8(it->second) + "» (" + ReasonOf(failure) + ")";
      }
    }
    done_.clear();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      std::error_code ignored;
      fs::remove(*it, ignored);
    }
    made_.clear();
    return notBack;
  }

 private:
  FileMover mover_;
  std::vector<std::pair<fs::path, fs::path>> done_;
  std::vector<fs::path> made_;
  std::string failed_;
};

// The folder a swap builds the new `anterior/` in. Left behind with files in it only by a
// run killed in the middle of a swap: then it holds tables of one of the sets, which are
// not dropped unseen.
void DropLeftovers(const fs::path& exchangeDir) {
  std::error_code error;
  const fs::path swap = exchangeDir / kSwapFolder;
  if (fs::exists(fs::symlink_status(swap, error)) && !fs::is_empty(swap, error))
    throw TravalenError(
        "La carpeta «" + PathUtf8(swap) +
        "» quedó de una conversión interrumpida y tiene tablas dentro. Compruebe cuáles "
        "quiere conservar, póngalas en la carpeta de intercambio o en «" +
        std::string(kPreviousSetFolder) + "», borre esa carpeta y vuelva a intentarlo.");
  fs::remove(swap, error);
  for (const char* folder : {kStagingFolder, kDiscardFolder}) {
    fs::remove_all(exchangeDir / folder, error);
    if (error)
      throw TravalenError("No se puede borrar la carpeta «" + PathUtf8(exchangeDir / folder) +
                          "», que quedó de una conversión interrumpida: " + SystemErrorText(error) +
                          ". Bórrela y vuelva a intentarlo.");
  }
}

std::optional<fs::file_time_type> NewestOf(const fs::path& dir) {
  std::optional<fs::file_time_type> newest;
  for (const fs::path& name : SetFilesIn(dir)) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(dir / name, error);
    if (!error && (!newest || time > *newest)) newest = time;
  }
  return newest;
}

}  // namespace

const std::vector<std::string>& TableSetFiles() {
  static const std::vector<std::string> files = {
      "PERIODOS.DBF", "CURSOST.DBF", "ASIGNOMT.DBF", "ASIGNOMT2.DBF",  "PROFT.DBF",
      "AULAT.DBF",    "GRUPOST.DBF", "ASIGT.DBF",    "DIASHORAST.DBF", "NIVELES_RECORDADOS.csv"};
  return files;
}

fs::path PreviousSetDir(const fs::path& exchangeDir) { return exchangeDir / kPreviousSetFolder; }

StagedTableSet::StagedTableSet(const fs::path& exchangeDir, FileMover mover)
    : exchangeDir_(exchangeDir), staging_(exchangeDir / kStagingFolder), mover_(std::move(mover)) {
  DropLeftovers(exchangeDir_);
  std::error_code error;
  fs::create_directory(staging_, error);
  if (error)
    throw TravalenError("No se puede crear la carpeta «" + PathUtf8(staging_) +
                        "», donde se preparan las tablas nuevas: " + SystemErrorText(error) +
                        ". Compruebe que puede escribir en la carpeta de intercambio.");
  // The run adds the levels confirmed now to those remembered before.
  for (const fs::path& name : SetFilesIn(exchangeDir_)) {
    if (Upper(PathUtf8(name)) != Upper("NIVELES_RECORDADOS.csv")) continue;
    fs::copy_file(exchangeDir_ / name, staging_ / "NIVELES_RECORDADOS.csv", error);
    if (error) {
      fs::remove_all(staging_, error);
      throw TravalenError("No se puede copiar «" + PathUtf8(exchangeDir_ / name) + "» a «" +
                          PathUtf8(staging_) + "»: " + SystemErrorText(error) + ".");
    }
  }
}

StagedTableSet::~StagedTableSet() {
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

// The swap. The timetable program reads the tables only after the run has ended, from the
// same names in the same folder, so it never sees the staging folder, and the set it
// finds is always one run's whole. Every step is a rename inside the exchange folder. On
// Windows a table the timetable program holds open cannot be renamed: the move fails,
// the moves done are undone and the person is told to close it; the earlier set stays.
void StagedTableSet::Commit() {
  const fs::path swap = exchangeDir_ / kSwapFolder;
  const fs::path previous = PreviousSetDir(exchangeDir_);
  const fs::path discard = exchangeDir_ / kDiscardFolder;
  const std::vector<fs::path> current = SetFilesIn(exchangeDir_);
  const std::vector<fs::path> staged = SetFilesIn(staging_);
  MoveJournal journal(mover_);
  try {
    if (!current.empty()) {
      journal.MakeDir(swap);
      for (const fs::path& name : current) journal.Move(exchangeDir_ / name, swap / name);
    }
    for (const fs::path& name : staged) journal.Move(staging_ / name, exchangeDir_ / name);
    // A first run into an empty folder replaces nothing and keeps any earlier `anterior/`.
    if (!current.empty()) {
      std::error_code error;
      if (fs::exists(fs::symlink_status(previous, error))) journal.Move(previous, discard);
      journal.Move(swap, previous);
    }
  } catch (const std::exception& failure) {
    const std::string notBack = journal.Undo();
    std::string message =
        "No se han podido poner las tablas nuevas en la carpeta de intercambio «" +
        PathUtf8(exchangeDir_) + "»";
    message +=
        journal.Failure().empty() ? ": " + std::string(failure.what()) : " " + journal.Failure();
    message +=
        ". Si el programa de horarios tiene abierta alguna tabla, ciérrelo y vuelva a exportar.";
    if (notBack.empty())
      message += " Las tablas anteriores siguen en su sitio, sin cambios.";
    else
      message += " No se ha podido devolver a su sitio:" + notBack +
                 "; compruebe la carpeta antes de volver a exportar.";
    throw TravalenError(message);
  }
  committed_ = true;
  std::error_code ignored;
  fs::remove_all(discard, ignored);
  fs::remove_all(staging_, ignored);
}

TableSetDates ReadTableSetDates(const fs::path& exchangeDir) {
  return {NewestOf(exchangeDir), NewestOf(PreviousSetDir(exchangeDir))};
}

std::string TableSetDateText(fs::file_time_type time) {
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(time));
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

void RestorePreviousSet(const fs::path& exchangeDir, FileMover mover) {
  const fs::path previousDir = PreviousSetDir(exchangeDir);
  std::error_code error;
  if (!fs::is_directory(exchangeDir, error))
    throw TravalenError("No hay tablas anteriores que restaurar: la carpeta de intercambio «" +
                        PathUtf8(exchangeDir) + "» no existe.");
  const std::unique_ptr<FolderLock> lock = HoldExchangeDir(exchangeDir);
  DropLeftovers(exchangeDir);
  const std::vector<fs::path> previous = SetFilesIn(previousDir);
  if (previous.empty())
    throw TravalenError("No hay tablas anteriores que restaurar: la carpeta «" +
                        PathUtf8(previousDir) +
                        "» no existe o está vacía. Cada exportación completada guarda allí las "
                        "tablas que sustituye.");
  const std::vector<fs::path> current = SetFilesIn(exchangeDir);
  const fs::path swap = exchangeDir / kSwapFolder;
  MoveJournal journal(mover);
  try {
    journal.MakeDir(swap);
    for (const fs::path& name : current) journal.Move(exchangeDir / name, swap / name);
    for (const fs::path& name : previous) journal.Move(previousDir / name, exchangeDir / name);
    for (const fs::path& name : current) journal.Move(swap / name, previousDir / name);
  } catch (const std::exception& failure) {
    const std::string notBack = journal.Undo();
    std::string message =
        "No se han podido restaurar las tablas anteriores en «" + PathUtf8(exchangeDir) + "»";
    message +=
        journal.Failure().empty() ? ": " + std::string(failure.what()) : " " + journal.Failure();
    message +=
        ". Si el programa de horarios tiene abierta alguna tabla, ciérrelo y vuelva a "
        "intentarlo.";
    if (notBack.empty())
      message += " Las tablas siguen como estaban.";
    else
      message += " No se ha podido devolver a su sitio:" + notBack + "; compruebe la carpeta.";
    throw TravalenError(message);
  }
  fs::remove(swap, error);
}

}  // namespace travalen
