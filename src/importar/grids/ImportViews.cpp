// The earlier result read, kept and compared, and the grids of the new result.
#include "importar/grids/ImportViews.h"

#include <libxml/parser.h>

#include <fstream>
#include <sstream>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"
#include "seneca/SenecaDocument.h"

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

EarlierResult::EarlierResult(const std::filesystem::path& result) : read_(StampOf(result)) {
  if (!read_) return;
  // libxml2 sets itself up once, on the first thread that asks; two threads must not
  // both be the first.
  xmlInitParser();
  std::promise<void> fileRead;
  fileRead_ = fileRead.get_future();
  reading_ = std::async(std::launch::async, [result, fileRead = std::move(fileRead)]() mutable {
    std::string bytes;
    try {
      bytes = SenecaDocument::ReadFile(result);
    } catch (...) {
      fileRead.set_value();
      throw;
    }
    fileRead.set_value();
    return ReadResultTimetable(bytes, PathUtf8(result));
  });
}

void EarlierResult::WaitForFile() {
  if (fileRead_.valid()) fileRead_.wait();
}

EarlierResult::~EarlierResult() {
  if (reading_.valid()) reading_.wait();
}

std::optional<EarlierResult::Stamp> EarlierResult::StampOf(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  Stamp stamp;
  stamp.size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  stamp.written = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return stamp;
}

std::vector<ResultTeacher> EarlierResult::Take(const std::filesystem::path& kept) {
  if (reading_.valid()) {
    // Whatever the reading found, it is waited for: its file is the one it was started on.
    std::vector<ResultTeacher> teachers;
    std::exception_ptr failure;
    try {
      teachers = reading_.get();
    } catch (const TravalenError&) {
      failure = std::current_exception();
    }
    // The kept file is the one read (a second name of it, or a copy made since) only when
    // it still has the size and time it had before the reading started: a file written
    // over meanwhile, by anyone, is read again.
    if (IsTheFileRead(kept)) {
      if (failure) std::rethrow_exception(failure);
      return teachers;
    }
  }
  return ReadResultTimetable(kept);
}

bool EarlierResult::IsTheFileRead(const std::filesystem::path& file) const {
  return read_ && StampOf(file) == read_;
}

namespace {

std::string Unreadable(const std::filesystem::path& kept, const TravalenError& failure) {
  return "No se ha podido comparar con el resultado anterior («" + PathUtf8(kept.filename()) +
         "»): " + failure.what();
}

TimetableGrids GridsComparedWith(const ExportNames& names,
                                 const std::vector<ResultTeacher>& current,
                                 const std::optional<std::vector<ResultTeacher>>& earlier,
                                 const std::string& unreadable, const ConversionReport& report) {
  TimetableGrids grids = BuildTimetableGrids(names, current, report, earlier ? &*earlier : nullptr);
  grids.changes.unreadable = unreadable;
  return grids;
}

TimetableGrids GridsOf(const ExportNames& names, const std::vector<ResultTeacher>& current,
                       const std::optional<std::filesystem::path>& previous, EarlierResult& reading,
                       const ConversionReport& report) {
  std::optional<std::vector<ResultTeacher>> earlier;
  std::string unreadable;
  if (previous) {
    try {
      earlier = reading.Take(*previous);
    } catch (const TravalenError& failure) {
      unreadable = Unreadable(*previous, failure);
    }
  }
  return GridsComparedWith(names, current, earlier, unreadable, report);
}

}  // namespace

GridsWhileSaving::GridsWhileSaving(const ExportNames& names, std::vector<ResultTeacher> current,
                                   EarlierResult& earlier, const std::filesystem::path& result,
                                   const ConversionReport& report)
    : names_(names), current_(std::move(current)), earlier_(earlier), report_(report) {
  // The earlier result as it stands, before the new one takes its name.
  if (earlier.Started()) {
    compared_ = true;
    try {
      earlierTeachers_ = earlier.Take(result);
    } catch (const TravalenError& failure) {
      unreadable_ = Unreadable(PreviousResultPath(result), failure);
    }
  }
  building_ = std::async(std::launch::async, [this] {
    return GridsComparedWith(names_, current_, earlierTeachers_, unreadable_, report_);
  });
}

GridsWhileSaving::~GridsWhileSaving() {
  if (building_.valid()) building_.wait();
}

TimetableGrids GridsWhileSaving::Take(const std::optional<std::filesystem::path>& previous) {
  TimetableGrids grids = building_.get();
  // What was compared is what the save kept: the same earlier file, or none on either side.
  if (previous ? compared_ && earlier_.IsTheFileRead(*previous) : !compared_) return grids;
  return GridsOf(names_, current_, previous, earlier_, report_);
}

TimetableGrids ResultGrids(const ExportNames& names, const std::filesystem::path& result,
                           const std::optional<std::filesystem::path>& previous,
                           EarlierResult& earlier, const ConversionReport& report) {
  return GridsOf(names, ReadResultTimetable(result), previous, earlier, report);
}

}  // namespace travalen
