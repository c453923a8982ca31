// What both jobs do at their start and when they fail.
#include "job/JobBoundary.h"

#include <exception>

#include "exchange/Platform.h"
#include "exchange/TravalenError.h"

namespace travalen {

namespace {
constexpr const char* kNoFile = "No existe archivo";
}

std::optional<std::filesystem::path> ChooseSenecaFile(Session& session, JobPort& port) {
  const std::optional<std::filesystem::path> chosen = port.ChooseXmlFile();
  std::error_code error;
  if (chosen) {
    const std::filesystem::path full = std::filesystem::absolute(*chosen, error);
    session.XmlFileName = error ? *chosen : full;
  }
  // A cancelled dialog is no file, also after an earlier run: the person said no, and
  // going on with the previous file would act on something they did not choose now.
  if (chosen && std::filesystem::is_regular_file(session.XmlFileName, error))
    return session.XmlFileName;
  port.ShowMessage(kNoFile, MessageKind::Error);
  if (session.InHostMode()) {
    session.TransformResult = -1;
    port.CloseWindow();
  }
  return std::nullopt;
}

std::unique_ptr<FolderLock> HoldExchangeDir(const std::filesystem::path& dir) {
  auto lock = std::make_unique<FolderLock>(dir);
  if (lock->GetState() == FolderLock::State::Busy) {
    throw TravalenError("Otra conversión está usando la carpeta de intercambio «" + PathUtf8(dir) +
                        "». Espere a que termine y vuelva a intentarlo.");
  }
  // Going on without the lock would let a second run mix its tables with ours unseen.
  if (lock->GetState() != FolderLock::State::Held) {
    throw TravalenError(std::string("No se puede usar el archivo de bloqueo ") +
                        FolderLock::kFileName + " de la carpeta de intercambio «" + PathUtf8(dir) +
                        "»: " + lock->Reason() +
                        ". Sin él, otra conversión podría mezclar sus tablas con las de esta. "
                        "Compruebe que la carpeta existe y que puede escribir en ella; si " +
                        FolderLock::kFileName + " no es un archivo, bórrelo.");
  }
  return lock;
}

void ReportJobFailure(JobPort& port, bool busy, const std::string& message) {
  try {
    if (busy) port.SetBusy(false);
    port.ShowMessage(message, MessageKind::Error);
  } catch (...) {
  }
}

void RunJob(JobPort& port, const UnexpectedFailureTexts& unexpected,
            const std::function<void(BusyCursor&)>& job) {
  BusyCursor busy(port);
  try {
    job(busy);
  } catch (const TravalenError& failure) {
    ReportJobFailure(port, busy.IsSet(), failure.what());
  } catch (const std::exception& failure) {
    ReportJobFailure(port, busy.IsSet(), unexpected.withDetail + failure.what());
  } catch (...) {
    ReportJobFailure(port, busy.IsSet(), unexpected.alone);
  }
}

void FinishJob(Session& session, JobPort& port, const std::string& message,
               const ConversionReport& report) {
  session.TransformResult = 1;
  port.ShowEnd(message, report);
  if (session.InHostMode()) port.CloseWindow();
}

}  // namespace travalen
