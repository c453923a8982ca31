// The exchange folder's lock: one conversion at a time, on a file of its own.
#include <cerrno>
#include <string>

#include "exchange/Platform.h"
#include "exchange/PlatformSystem.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace travalen {

namespace fs = std::filesystem;
using platform::ErrorText;

#ifdef _WIN32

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

#else

namespace {

// Why the lock file cannot serve, in the person's words; Reason() reads after its name.
std::string LockFailure(int error) {
  if (error == ENOENT || error == ENOTDIR) return "la carpeta no existe";
  if (error == EACCES || error == EPERM) return "no hay permiso para crearlo o abrirlo";
  if (error == EROFS) return "la carpeta es de solo lectura";
  if (error == ELOOP) return "es un enlace simbólico, no un archivo";
  if (error == EISDIR) return "es una carpeta, no un archivo";
  if (error == ENOSPC || error == EDQUOT) return "no queda espacio en el disco";
  if (error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP)
    return "el sistema de archivos de la carpeta no admite bloqueos";
  return "error del sistema (" + ErrorText(error) + ")";
}

std::string NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "es una carpeta, no un archivo";
  if (S_ISFIFO(mode)) return "es una tubería (FIFO), no un archivo";
  return "no es un archivo normal";
}

}  // namespace

FolderLock::FolderLock(const fs::path& dir) {
  const fs::path file = dir / kFileName;
  // O_NOFOLLOW: a link planted under the lock's name does not make us create or lock
  // some other file. O_NONBLOCK: a FIFO there does not hold us waiting for a writer.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd_ < 0) {
    // A lock file made by an earlier run in a folder we may not write to still locks.
    const int firstError = errno;
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) {
      // No file to open says less than why it could not be made.
      reason_ = LockFailure(errno == ENOENT ? firstError : errno);
      return;
    }
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    reason_ = LockFailure(errno);
  } else if (!S_ISREG(info.st_mode)) {
    reason_ = NotAFile(info.st_mode);
  } else {
    int result;
    do {
      result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
      state_ = State::Held;
    } else if (errno == EWOULDBLOCK) {
      state_ = State::Busy;
    } else {
      reason_ = LockFailure(errno);
    }
  }
  if (state_ != State::Held) {
    ::close(fd_);
    fd_ = -1;
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

#endif

}  // namespace travalen
