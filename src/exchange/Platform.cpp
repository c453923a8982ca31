// The program's folder, atomic file replacement, writing at offsets, the exchange folder's
// lock and the run's date: the Windows and POSIX calls of the core, all here.
#include "exchange/Platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "exchange/SystemErrorText.h"
#include "exchange/TravalenError.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// CommandLineToArgvW; needs windows.h first.
#include <shellapi.h>
// _setmode
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// The reason of the last failed call, in Spanish (SystemErrorText).
[[maybe_unused]] std::string ErrnoText() {
  return SystemErrorText(std::error_code(errno, std::generic_category()));
}

#ifdef _WIN32

std::string ErrorText(DWORD code) {
  return SystemErrorText(std::error_code(static_cast<int>(code), std::system_category()));
}

// Windows' UTF-16 to the 8-bit text the core keeps (Windows-1252).
std::string ToCp1252(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                       0, "?", nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), size, "?",
                      nullptr);
  return out;
}

#endif

}  // namespace

std::string PathUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifdef _WIN32

namespace {

std::string WideToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size) - 1);  // without the terminating zero
  return out;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                     &LocalFree);
  // Without the wide command line, the narrow one is better than nothing.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide.get()[i]));
  return arguments;
}

void UseUtf8Console() {
  SetConsoleOutputCP(CP_UTF8);
  // What we print is the same bytes on every platform: a script reading our output (the
  // levels file, JSON) gets "\n" line ends, not ones the C library adds "\r" to.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console() {}

#endif

fs::path ProgramDir() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw TravalenError("No se encuentra la carpeta del programa: " + ErrorText(GetLastError()) +
                          ".");
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);  // the path was cut: try a larger buffer
  }
#else
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    throw TravalenError("No se encuentra la carpeta del programa: " + error.message() + ".");
  }
  return program.parent_path();
#endif
}

fs::path DataDirFor(const fs::path& programDir) {
#ifdef _WIN32
  // A Windows installation is one folder: the program and everything it ships with.
  return programDir;
#else
  // Installed, the programs are in <prefix>/bin and their files in <prefix>/share/travalen
  // (the build passes that path relative to bin). In the build tree there is no such folder
  // and the files are copied beside the executables. The folder's presence decides, not
  // the prefix the build was configured with, so an installation moved elsewhere as a whole
  // (a DESTDIR, a package unpacked by hand) still finds its files.
  const fs::path installed = (programDir / TRAVALEN_DATA_DIR_FROM_BIN).lexically_normal();
  std::error_code error;
  if (fs::is_directory(installed, error)) return installed;
  return programDir;
#endif
}

fs::path DataDir() { return DataDirFor(ProgramDir()); }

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

OffsetWriter::OffsetWriter(const fs::path& file, bool truncate) {
  handle_ = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        truncate ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw TravalenError(ErrorText(GetLastError()));
}

OffsetWriter::~OffsetWriter() { CloseHandle(handle_); }

void OffsetWriter::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    DWORD done = 0;
    if (!WriteFile(handle_, data, chunk, &done, &at))
      throw TravalenError(ErrorText(GetLastError()));
    offset += done;
    data += done;
    size -= done;
  }
}

FolderLock::FolderLock(const fs::path& dir) {
  const fs::path file = dir / kFileName;
  // Others may open the file (a second run must get as far as asking for the lock), but
  // only one handle at a time holds its first byte.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason_ = ErrorText(GetLastError());
    return;
  }
  OVERLAPPED first{};
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
    state_ = State::Held;
    handle_ = handle;
    return;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    state_ = State::Busy;
  } else {
    reason_ = ErrorText(error);
  }
  CloseHandle(handle);
}

FolderLock::~FolderLock() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));  // closing lets it go
}

std::string NowAsFecha() {
  // The user's short date and long time, as the regional settings give them.
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = {};
  wchar_t time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return ToCp1252(std::wstring(date) + L" " + time);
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
  auto fail = [&] { CannotWrite(target, ErrnoText()); };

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
  // What is checked is the file as it will stand, read back from the disk; the
  // temporary file goes with the object when the check throws.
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

OffsetWriter::OffsetWriter(const fs::path& file, bool truncate) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (truncate ? O_CREAT | O_TRUNC : 0), 0666);
  if (fd_ < 0) throw TravalenError(ErrnoText());
}

OffsetWriter::~OffsetWriter() { ::close(fd_); }

void OffsetWriter::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (done < 0) {
      if (errno == EINTR) continue;
      throw TravalenError(ErrnoText());
    }
    offset += static_cast<std::uint64_t>(done);
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

FolderLock::FolderLock(const fs::path& dir) {
  const fs::path file = dir / kFileName;
  // O_NOFOLLOW: a link planted under the lock's name does not make us create or lock
  // some other file.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd_ < 0) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) {
    reason_ = std::generic_category().message(errno);
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason_ = PathUtf8(file) + " no es un archivo normal";
    ::close(fd_);
    fd_ = -1;
    return;
  }
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::Held;
  } else if (errno == EWOULDBLOCK) {
    state_ = State::Busy;
  } else {
    reason_ = std::generic_category().message(errno);
  }
  if (state_ != State::Held) {
    ::close(fd_);
    fd_ = -1;
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

std::string NowAsFecha() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

#endif

}  // namespace travalen
