// What both jobs do at their start, their end and when they fail: the file choice, the
// folder lock, the busy cursor, the last words.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "exchange/Platform.h"
#include "job/JobPort.h"
#include "job/Session.h"

namespace travalen {

// Asks for the Séneca file and keeps it, as a full path, in session.XmlFileName. Gives
// nothing when the dialog was cancelled or no file is there: then "No existe archivo"
// has been shown and, in host mode, the result set to -1 and the window asked to close.
std::optional<std::filesystem::path> ChooseSenecaFile(Session& session, JobPort& port);

// Holds the exchange folder for the whole job, so that two conversions started together
// on one folder cannot mix their tables. Throws TravalenError when another conversion
// holds it, and when the lock cannot be taken for any other reason (no folder, no right
// to make TRAVALEN.LCK, or a folder, FIFO or link in its place): a run never goes on
// without it.
std::unique_ptr<FolderLock> HoldExchangeDir(const std::filesystem::path& dir);

// The last words of a failed job: the cursor back (when the job had made it busy) and
// the message. The port failing now must not escape either.
void ReportJobFailure(JobPort& port, bool busy, const std::string& message);

// The busy cursor of a running job, which the boundary takes back when the job fails.
class BusyCursor {
 public:
  explicit BusyCursor(JobPort& port) : port_(port) {}
  void Set() {
    port_.SetBusy(true);
    busy_ = true;
  }
  void Clear() {
    port_.SetBusy(false);
    busy_ = false;
  }
  bool IsSet() const { return busy_; }

 private:
  JobPort& port_;
  bool busy_ = false;
};

// What a job says when something it did not foresee stops it: `withDetail` is followed
// by the cause's own text, `alone` stands for a cause without one.
struct UnexpectedFailureTexts {
  std::string withDetail;
  std::string alone;
};

// Runs `job` inside the job boundary: whatever it throws ends as one message through
// the port, with the cursor back; nothing escapes to the window or the command line.
void RunJob(JobPort& port, const UnexpectedFailureTexts& unexpected,
            const std::function<void(BusyCursor&)>& job);

// The end of a completed job, the same for both directions: the result code 1, the
// closing message, the report and, in host mode, the window asked to close.
void FinishJob(Session& session, JobPort& port, const std::string& message,
               const ConversionReport& report);

}  // namespace travalen
