// The few things that differ between Windows and elsewhere, kept in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace travalen {

// Narrow text means UTF-8 everywhere in the program, paths included: never the Windows
// code page, which cannot hold every name. These two cross between text and paths
// (wide on Windows) without loss.
std::string PathUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The command line's arguments as UTF-8. On Windows argv holds them in the system's code
// page, so they are taken from the wide command line instead.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Lets a Windows console show the UTF-8 text we print, and keeps the C library there from
// turning "\n" into "\r\n" on the standard output and error; nothing elsewhere.
void UseUtf8Console();

// The folder of the running executable. Velmora finds "Velmora.ini" here; the files the
// program ships with are in DataDir().
std::filesystem::path ProgramDir();

// Where the files the program ships with live (SENEMATERIAS.DBF, the help manual, Qt's
// Spanish translation), for an executable in `programDir`: the installed data folder
// (../share/travalen beside a bin/) when that folder exists, otherwise `programDir`
// itself, as in the build tree and on Windows, where everything sits beside the program.
std::filesystem::path DataDirFor(const std::filesystem::path& programDir);

// DataDirFor(ProgramDir()). Throws TravalenError when the program's folder is unknown.
std::filesystem::path DataDir();

// Replaces `target` with `bytes` atomically: a temporary file in the same folder, flushed,
// then renamed over the target. A failure leaves the target as it was and no temporary.
// Throws TravalenError naming the target.
void WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes);
// The same, calling `checkBeforeReplacing` with the temporary file once it is written and
// closed, before it replaces the target: whatever it throws leaves the target as it was,
// removes the temporary file and reaches the caller.
void WriteFileAtomically(
    const std::filesystem::path& target, const std::string& bytes,
    const std::function<void(const std::filesystem::path&)>& checkBeforeReplacing);

// Gives the file `source` the second name `target`, replacing whatever `target` was, in
// one step: a hard link made under a temporary name beside `target` and renamed over it.
// The file's bytes are neither read nor copied. False, with nothing changed, where the
// file system has no hard links (FAT, some network shares) or the link or the rename is
// refused: the caller then copies.
bool LinkFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// What the atomic save does with the new file before it replaces the target.
enum class SaveCheck {
  None,
  // The file is read back from the disk and compared, byte for byte, with `bytes`: a file
  // that does not hold them (a disk that loses writes, another program writing the folder)
  // never takes the target's place. Throws TravalenError naming the target and the first
  // byte that differs.
  CompareWithWritten,
};
void WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes,
                         SaveCheck check);

// Throws TravalenError naming `target` when the file `saved` does not hold exactly
// `written`; read in pieces, since `written` may be tens of megabytes already in memory.
void CompareSavedFile(const std::filesystem::path& saved, std::string_view written,
                      const std::filesystem::path& target);

// A file written at given offsets: one system call per write and no shared position to
// move first, which halves the calls a table makes for every row it posts. Each write
// reaches the file before WriteAt returns, so the order of the writes is the order on disk,
// and a write that fails leaves nothing behind to be written later.
class OffsetWriter {
 public:
  // Opens `file` for writing, emptied when `truncate`. Throws TravalenError with the
  // system's reason (not naming the file: the caller does).
  OffsetWriter(const std::filesystem::path& file, bool truncate);
  ~OffsetWriter();
  OffsetWriter(const OffsetWriter&) = delete;
  OffsetWriter& operator=(const OffsetWriter&) = delete;

  // Writes all `size` bytes at `offset`; throws TravalenError with the system's reason.
  void WriteAt(std::uint64_t offset, const char* data, std::size_t size);

 private:
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

// One conversion at a time in an exchange folder: while a FolderLock is held, another
// one on the same folder (in this process or another) is told the folder is busy. The
// lock lives on a file of its own in the folder, TRAVALEN.LCK, which is left in place
// (removing it would let a third run lock a new file while the second still holds the
// old one); the system lets the lock go when the holder ends, however it ends.
class FolderLock {
 public:
  enum class State {
    Held,         // this object holds the folder
    Busy,         // another conversion holds it
    Unavailable,  // the lock file cannot be made, opened or locked, or is no regular file
                  // (a folder, a FIFO, a link): Reason says why
  };
  // Tries once and never waits.
  explicit FolderLock(const std::filesystem::path& dir);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State GetState() const { return state_; }
  // Why, when Unavailable: what is wrong with the lock file or its folder ("es una
  // carpeta, no un archivo"), or the system's reason.
  const std::string& Reason() const { return reason_; }

  // The lock file's name inside the folder.
  static constexpr const char* kFileName = "TRAVALEN.LCK";

 private:
  State state_ = State::Unavailable;
  std::string reason_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The moment of a run as the import document's "fecha": the user's short date and long
// time on Windows, dd/mm/yyyy HH:MM:SS elsewhere.
std::string NowAsFecha();

}  // namespace travalen
