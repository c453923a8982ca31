// Atomic replacement of a file: a temporary file beside it, flushed, then renamed over it.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <random>
#include <string>
#include <system_error>

#include "exchange/Platform.h"
#include "exchange/PlatformSystem.h"
#include "exchange/TravalenError.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace travalen {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void CannotWrite(const fs::path& target, const std::string& cause) {
  throw TravalenError("No se ha podido guardar «" + PathUtf8(target) + "»: " + cause +
                      ". Compruebe que la carpeta existe, que se puede escribir en ella y que "
                      "queda espacio en el disco.");
}

// A name beside the target that no other run picks: the target's name, a dot and random
// letters, so that an abandoned one still tells whose it was.
fs::path TemporaryBeside(const fs::path& target) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
  std::string suffix = ".";
  for (int i = 0; i < 8; ++i) suffix += kLetters[pick(random)];
  suffix += ".tmp";
  fs::path name = target.filename();
  name += suffix;
  return target.parent_path() / name;
}

// How many names to try when another file already has the temporary name.
constexpr int kTemporaryNameAttempts = 16;

using platform::ErrorText;

}  // namespace

#ifdef _WIN32

void WriteFileAtomically(const fs::path& target, const std::string& bytes) {
  WriteFileAtomically(target, bytes, nullptr);
}

void WriteFileAtomically(const fs::path& target, const std::string& bytes,
                         const std::function<void(const fs::path&)>& checkBeforeReplacing) {
  HANDLE file = INVALID_HANDLE_VALUE;
  fs::path temporary;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryBeside(target);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) CannotWrite(target, ErrorText(GetLastError()));

  std::size_t written = 0;
  bool ok = true;
  while (ok && written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
    DWORD done = 0;
    ok = WriteFile(file, bytes.data() + written, chunk, &done, nullptr) != 0;
    written += done;
  }
  ok = ok && FlushFileBuffers(file) != 0;
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (ok && checkBeforeReplacing) {
    try {
      checkBeforeReplacing(temporary);
    } catch (...) {
      DeleteFileW(temporary.c_str());
      throw;
    }
  }
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    CannotWrite(target, ErrorText(error));
  }
}

bool LinkFileAtomically(const fs::path& source, const fs::path& target) {
  fs::path temporary;
  bool linked = false;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && !linked; ++attempt) {
    temporary = TemporaryBeside(target);
    linked = CreateHardLinkW(temporary.c_str(), source.c_str(), nullptr) != 0;
    if (!linked && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  if (!linked) return false;
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  // A target that already was the same file may leave the temporary name in place (Wine
  // renames as POSIX does); it is only a second name of that file.
  if (GetFileAttributesW(temporary.c_str()) != INVALID_FILE_ATTRIBUTES)
    DeleteFileW(temporary.c_str());
  return true;
}

#else

namespace {

// The temporary file being written, for the signal handler: a path in a fixed buffer and
// unlink() are all a handler may safely use. One atomic write runs at a time.
char g_pendingTemporary[4096];
volatile std::sig_atomic_t g_pendingSet = 0;
struct sigaction g_previous[2];
constexpr int kCleanupSignals[2] = {SIGINT, SIGTERM};

// Ctrl+C or a kill during the save removes the half-written temporary file (a result can
// be tens of megabytes), then lets the signal do what it would have done.
void RemovePendingTemporary(int signal) {
  if (g_pendingSet) ::unlink(g_pendingTemporary);
  g_pendingSet = 0;
  for (int i = 0; i < 2; ++i) {
    if (kCleanupSignals[i] != signal) continue;
    ::sigaction(signal, &g_previous[i], nullptr);
    if (g_previous[i].sa_handler == SIG_DFL) {
      ::raise(signal);  // delivered when the handler returns: the process ends as it would have
    } else if (g_previous[i].sa_handler != SIG_IGN) {
      g_previous[i].sa_handler(signal);
    }
  }
}

// While it lives, SIGINT and SIGTERM remove the temporary file it names before they act.
// Signals are held while the name is recorded or forgotten, so the handler never sees
// half a name, nor removes a file that is not ours.
class TemporaryCleanup {
 public:
  TemporaryCleanup() {
    struct sigaction ours {};
    ours.sa_handler = RemovePendingTemporary;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < 2; ++i) {
      ::sigaction(kCleanupSignals[i], nullptr, &g_previous[i]);
      // A signal the process ignores stays ignored.
      installed_[i] = g_previous[i].sa_handler != SIG_IGN &&
                      ::sigaction(kCleanupSignals[i], &ours, nullptr) == 0;
    }
  }
  ~TemporaryCleanup() {
    Forget();
    for (int i = 0; i < 2; ++i)
      if (installed_[i]) ::sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
  }
  TemporaryCleanup(const TemporaryCleanup&) = delete;
  TemporaryCleanup& operator=(const TemporaryCleanup&) = delete;

  // Opens `path` as a new file with `open` and records it, signals held meanwhile.
  template <typename Open>
  int OpenAndRecord(const fs::path& path, Open open) {
    Held held;
    const int fd = open();
    const std::string& text = path.native();
    if (fd >= 0 && text.size() < sizeof g_pendingTemporary) {
      text.copy(g_pendingTemporary, text.size());
      g_pendingTemporary[text.size()] = '\0';
      g_pendingSet = 1;
    }
    return fd;
  }
  // Runs `step` (the rename) and forgets the name, signals held meanwhile.
  template <typename Step>
  bool RunAndForget(Step step) {
    Held held;
    const bool ok = step();
    g_pendingSet = 0;
    return ok;
  }
  void Forget() {
    Held held;
    g_pendingSet = 0;
  }

 private:
  class Held {
   public:
    Held() {
      sigset_t set;
      sigemptyset(&set);
      for (int signal : kCleanupSignals) sigaddset(&set, signal);
      ::sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~Held() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    sigset_t saved_;
  };
  bool installed_[2] = {false, false};
};

// Removes the temporary file unless the rename made it the target.
class TemporaryFile {
 public:
  TemporaryFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { path_.clear(); }

 private:
  fs::path path_;
  int fd_;
};

}  // namespace

void WriteFileAtomically(const fs::path& target, const std::string& bytes) {
  WriteFileAtomically(target, bytes, nullptr);
}

void WriteFileAtomically(const fs::path& target, const std::string& bytes,
                         const std::function<void(const fs::path&)>& checkBeforeReplacing) {
  auto fail = [&] { CannotWrite(target, ErrorText(errno)); };

  // 0666 less the umask, as any new file; replacing a file keeps its permissions.
  mode_t mode = 0666;
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) {
    CannotWrite(target, "hay una carpeta con ese nombre");
  }
  // The rename would put a file in the place of a device or a FIFO, which is never what
  // was meant ("/dev/null" as root).
  if (replacing && !S_ISREG(existing.st_mode)) CannotWrite(target, "no es un archivo normal");
  // Declared before the file, so that the name is forgotten only once the file is gone.
  TemporaryCleanup cleanup;
  int fd = -1;
  fs::path temporary;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
    temporary = TemporaryBeside(target);
    fd = cleanup.OpenAndRecord(temporary, [&] {
      return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    });
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) fail();
  TemporaryFile file(temporary, fd);
  if (replacing) ::fchmod(file.fd(), existing.st_mode & 07777);

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t done = ::write(file.fd(), bytes.data() + written, bytes.size() - written);
    if (done < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    written += static_cast<std::size_t>(done);
  }
  if (::fsync(file.fd()) != 0 || !file.Close()) fail();
  // What is checked is the temporary file, written in full and closed, under the name it
  // has until the rename (read through the system, which may answer from its cache rather
  // than from the disk); the temporary file goes with the object when the check throws.
  if (checkBeforeReplacing) checkBeforeReplacing(file.path());
  if (!cleanup.RunAndForget([&] { return ::rename(file.path().c_str(), target.c_str()) == 0; }))
    fail();
  file.Keep();

  // The rename itself reaches the disk once the folder is synced; a folder that cannot be
  // opened for that changes nothing about the file, which is in place.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool LinkFileAtomically(const fs::path& source, const fs::path& target) {
  // No signal handler here: a second name left behind by Ctrl+C costs no disk space and
  // still tells by its name whose it was.
  fs::path temporary;
  bool linked = false;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && !linked; ++attempt) {
    temporary = TemporaryBeside(target);
    linked = ::link(source.c_str(), temporary.c_str()) == 0;
    if (!linked && errno != EEXIST) return false;
  }
  if (!linked) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // A target that already was the same file leaves the temporary name in place.
  struct stat left {};
  if (::lstat(temporary.c_str(), &left) == 0) ::unlink(temporary.c_str());
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

#endif

}  // namespace travalen
