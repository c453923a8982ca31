// The program's folder, atomic replacement of a file and the run's date.
#include "exchange/Platform.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "TestSupport.h"
#include "exchange/TravalenError.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace travalen {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> FileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(PathText(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

template <typename Action>
std::string ErrorOf(Action&& action) {
  try {
    action();
  } catch (const TravalenError& error) {
    return error.what();
  }
  return "";
}

TEST(Platform, ProgramDirIsTheFolderOfTheRunningExecutable) {
  EXPECT_EQ(fs::canonical(ProgramDir()), fs::canonical(test::BinDir()));
}

// Installed, the programs are in <prefix>/bin and their files in <prefix>/share/travalen;
// anywhere else (the build tree, a Windows folder) the files sit beside the program.
TEST(Platform, DataDirIsTheInstalledShareFolderOrElseTheProgramsOwn) {
  struct Layout {
    const char* name;
    const char* dataPath;  // created under the prefix; empty: nothing
    bool dataIsFolder;
    bool installed;  // the data folder is share/travalen rather than bin
  };
  for (const Layout& layout : {
           Layout{"installed", "share/travalen", true, true},
           Layout{"installed with files in it", "share/travalen/help", true, true},
           Layout{"build tree: nothing beside bin", "", true, false},
           Layout{"another program's share folder", "share/other", true, false},
           Layout{"a file where the folder would be", "share/travalen", false, false},
       }) {
    SCOPED_TRACE(layout.name);
    TempDir prefix;
    const fs::path bin = prefix / "bin";
    fs::create_directories(bin);
    if (*layout.dataPath != '\0') {
      const fs::path data = prefix.path() / layout.dataPath;
      fs::create_directories(data.parent_path());
      if (layout.dataIsFolder) {
        fs::create_directories(data);
      } else {
        WriteFile(data, "not a folder");
      }
    }
#ifdef _WIN32
    const fs::path expected = bin;  // one folder for everything, whatever lies around it
#else
    const fs::path expected = layout.installed ? prefix / "share" / "travalen" : bin;
#endif
    EXPECT_EQ(DataDirFor(bin), expected);
  }
}

TEST(Platform, DataDirInTheBuildTreeIsBesideTheExecutable) {
  EXPECT_EQ(fs::canonical(DataDir()), fs::canonical(test::BinDir()));
  EXPECT_TRUE(fs::is_regular_file(DataDir() / "SENEMATERIAS.DBF"));
}

TEST(Platform, NowAsFechaIsDayMonthYearAndTime) {
#ifdef _WIN32
  // Windows writes the user's own short date and long time, whose order and separators
  // vary; whatever the settings, the year's last two digits are in it.
  const std::time_t now = std::time(nullptr);
  const int year = std::localtime(&now)->tm_year % 100;
  const std::string digits = (year < 10 ? "0" : "") + std::to_string(year);
  EXPECT_NE(NowAsFecha().find(digits), std::string::npos) << NowAsFecha();
#else
  EXPECT_TRUE(std::regex_match(NowAsFecha(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
      << NowAsFecha();
#endif
}

TEST(Platform, WriteFileAtomicallyReplacesTheFileAndKeepsItsPermissions) {
  TempDir dir;
  const fs::path target = dir / "ResultadoVelmora.xml";
  WriteFileAtomically(target, "first");
  EXPECT_EQ(ReadFile(target), "first");
#ifdef _WIN32
  // Windows keeps no permission bits of this kind (only "read-only"): the file is replaced.
  WriteFileAtomically(target, std::string(100000, 'x'));
  EXPECT_EQ(ReadFile(target), std::string(100000, 'x'));
#else
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(target, std::string(100000, 'x'));
  EXPECT_EQ(ReadFile(target), std::string(100000, 'x'));
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"ResultadoVelmora.xml"});
}

TEST(Platform, WriteFileAtomicallyFailsNamingTheTargetAndLeavesNothingBehind) {
  TempDir dir;
  // A folder that does not exist.
  const fs::path missing = dir / "missing" / "out.xml";
  std::string message = ErrorOf([&] { WriteFileAtomically(missing, "new"); });
  EXPECT_NE(message.find("«" + PathText(missing) + "»"), std::string::npos) << message;
  EXPECT_TRUE(FileNames(dir.path()).empty());

  // A folder in the target's place.
  const fs::path folder = dir / "out.xml";
  fs::create_directory(folder);
  WriteFile(folder / "inside", "kept");
  message = ErrorOf([&] { WriteFileAtomically(folder, "new"); });
  EXPECT_NE(message.find("«" + PathText(folder) + "»"), std::string::npos) << message;
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"out.xml"});
  EXPECT_EQ(ReadFile(folder / "inside"), "kept");
}

// The earlier result kept under a second name: the target replaced whole, nothing left
// under a temporary name, and the file's bytes stay when a new file takes the first name.
TEST(Platform, LinkFileAtomicallyGivesTheFileASecondNameInOneStep) {
  TempDir dir;
  const fs::path result = dir / "Resultado.xml";
  const fs::path kept = dir / "Resultado.anterior.xml";
  WriteFile(result, "primero");
  WriteFile(kept, "el de antes, más largo");
  ASSERT_TRUE(LinkFileAtomically(result, kept));
  EXPECT_EQ(ReadFile(kept), "primero");
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{"Resultado.anterior.xml", "Resultado.xml"}));
  ASSERT_TRUE(LinkFileAtomically(result, kept)) << "already the same file";
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{"Resultado.anterior.xml", "Resultado.xml"}));
  WriteFileAtomically(result, "segundo");
  EXPECT_EQ(ReadFile(kept), "primero");
  EXPECT_EQ(ReadFile(result), "segundo");
  // Nothing to link: nothing changes.
  EXPECT_FALSE(LinkFileAtomically(dir / "no-existe.xml", kept));
  EXPECT_EQ(ReadFile(kept), "primero");
}

#ifndef _WIN32
// Whoever has the old file open while it is replaced (the timetable program reading an
// earlier result, a second window) keeps reading the old content whole: the new content
// is a new file put in the old one's place, not the old file emptied and written again.
TEST(Platform, WriteFileAtomicallyPutsANewFileInPlaceOfTheOld) {
  TempDir dir;
  const fs::path target = dir / "ResultadoVelmora.xml";
  const std::string old(70000, 'o');
  WriteFile(target, old);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  const int reader = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
#ifdef __linux__
  // Every change made to the old file through any handle is reported here.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, target.c_str(), IN_MODIFY | IN_OPEN), 0);
#endif

  WriteFileAtomically(target, "nuevo");

#ifdef __linux__
  // Read while the old file is still held open, before its removal is reported too.
  std::vector<std::string> changes;
  alignas(inotify_event) char events[4096];
  const ssize_t length = ::read(watch, events, sizeof events);
  for (ssize_t at = 0; at < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    if (event->mask & IN_OPEN) changes.push_back("opened");
    if (event->mask & IN_MODIFY) changes.push_back("written");
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ::close(watch);
  // Nobody opened, emptied or wrote the old file: no reader could have found it cut.
  EXPECT_EQ(changes, std::vector<std::string>{});
#endif
  std::string seen(old.size() + 1, '\0');
  const ssize_t got = ::pread(reader, seen.data(), seen.size(), 0);
  ::close(reader);
  ASSERT_GE(got, 0);
  seen.resize(static_cast<std::size_t>(got));
  EXPECT_TRUE(seen == old) << "the open handle saw " << seen.size() << " bytes: «"
                           << seen.substr(0, 20) << "»";
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the old file was written again";
  EXPECT_EQ(ReadFile(target), "nuevo");
}
#endif

// A write that fails half way (here the file size limit, which holds for root as well):
// the old file stays as it was and no temporary file remains.
#ifndef _WIN32
// Linux only: it needs RLIMIT_FSIZE to make a write fail half way.
TEST(Platform, WriteFileAtomicallyKeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  const fs::path target = dir / "out.xml";
  WriteFile(target, "old");
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string message = ErrorOf([&] { WriteFileAtomically(target, std::string(5000, 'n')); });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  EXPECT_NE(message.find("«" + PathText(target) + "»"), std::string::npos) << message;
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"out.xml"});
}
#endif

// The check sees the whole new file where it will stand, before it replaces the old one;
// a check that fails leaves the old file byte for byte and no temporary file.
TEST(Platform, WriteFileAtomicallyChecksTheNewFileBeforeItReplacesTheOld) {
  for (const bool checkFails : {false, true}) {
    SCOPED_TRACE(checkFails ? "the check fails" : "the check passes");
    TempDir dir;
    const fs::path target = dir / "out.xml";
    WriteFile(target, "old");
    std::string seenBytes;
    std::string targetDuringCheck;
    fs::path checked;
    const std::string message = ErrorOf([&] {
      WriteFileAtomically(target, "new bytes", [&](const fs::path& temporary) {
        checked = temporary;
        seenBytes = ReadFile(temporary);
        targetDuringCheck = ReadFile(target);
        if (checkFails) throw TravalenError("no se lee como se escribió");
      });
    });
    EXPECT_EQ(seenBytes, "new bytes");
    EXPECT_EQ(targetDuringCheck, "old");
    EXPECT_EQ(checked.parent_path(), dir.path());
    EXPECT_NE(checked, target);
    EXPECT_EQ(message, checkFails ? "no se lee como se escribió" : "");
    EXPECT_EQ(ReadFile(target), checkFails ? "old" : "new bytes");
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"out.xml"});
  }
}

TEST(FolderLock, OneHolderAtATimeAndFreeAgainWhenItGoes) {
  TempDir dir;
  {
    FolderLock first(dir.path());
    ASSERT_EQ(first.GetState(), FolderLock::State::Held);
    // Another conversion, here or in another process, finds the folder busy at once.
    FolderLock second(dir.path());
    EXPECT_EQ(second.GetState(), FolderLock::State::Busy);
#ifndef _WIN32
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FolderLock other(dir.path());
      ::_exit(other.GetState() == FolderLock::State::Busy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the lock";
#endif
  }
  FolderLock again(dir.path());
  EXPECT_EQ(again.GetState(), FolderLock::State::Held);
  // A folder that is not there has no lock to give; the job says what is wrong with it.
  FolderLock missing(dir / "falta");
  EXPECT_EQ(missing.GetState(), FolderLock::State::Unavailable);
  EXPECT_FALSE(missing.Reason().empty());
}

#ifndef _WIN32
// Replacing a device or a FIFO by a file is never what was meant ("/dev/null" as root).
TEST(Platform, WriteFileAtomicallyRefusesWhatIsNoRegularFile) {
  TempDir dir;
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = dir / "null";
  fs::create_symlink("/dev/null", device);
  for (const auto& target : {fifo, device}) {
    const std::string message = ErrorOf([&] { WriteFileAtomically(target, "x"); });
    EXPECT_NE(message.find("no es un archivo normal"), std::string::npos) << message;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(device));
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"fifo", "null"}));
}

// Ctrl+C or a kill while a large file is being saved leaves no temporary file behind,
// and the process still ends by the signal.
TEST(Platform, ASignalDuringTheSaveRemovesTheTemporaryFile) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const auto target = dir / "ResultadoVelmora.xml";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string bytes(32 << 20, 'x');
      for (;;) WriteFileAtomically(target, bytes);
    }
    // Wait until a temporary file is there, then interrupt the save.
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : FileNames(dir.path()))
        if (name.ends_with(".tmp")) seen = true;
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(seen) << "no temporary file was seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    for (const std::string& name : FileNames(dir.path()))
      EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
}
#endif

}  // namespace
}  // namespace travalen
