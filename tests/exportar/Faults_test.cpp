// exportar when the exchange folder cannot be made or written, or the disk fills up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExportFixtures.h"
#include "OsFaults.h"
#include "exchange/TravalenError.h"
#include "exportar/Exportar.h"
#include "exportar/TableSets.h"

namespace travalen {
namespace {

namespace fs = std::filesystem;
using test::FakePort;
using test::FolderBytes;
using test::ReadFile;
using test::ReadRows;
using test::SenecaBlock;
using test::TempDir;
using test::WriteFile;

const std::vector<std::string> kTables = {"PERIODOS.DBF",  "CURSOST.DBF", "ASIGNOMT.DBF",
                                          "ASIGNOMT2.DBF", "PROFT.DBF",   "AULAT.DBF",
                                          "GRUPOST.DBF",   "ASIGT.DBF",   "DIASHORAST.DBF"};

// A school whose staff table is by far its largest, so that a small disk fills up there.
std::vector<SenecaBlock> SchoolBlocks(int teachers = 1) {
  std::vector<std::vector<std::string>> staff;
  for (int t = 0; t < teachers; ++t)
    staff.push_back({std::to_string(2831752 + t), "01/09/2020", "Matemáticas", "García", "López",
                     "Profesor " + std::to_string(t + 1)});
  return test::OneCourseSchool(std::move(staff));
}

struct FaultRun {
  explicit FaultRun(int teachers = 1) {
    session.exchangeDir = dir / "VTEMP";
    session.subjectLookupTable = test::WriteSubjectLookup(dir / "SENEMATERIAS.DBF");
    port.file = test::WriteSeneca(dir / "seneca.xml", SchoolBlocks(teachers));
    port.dialog = [](const fs::path& courses, int) { return test::GiveEveryCourseEso1(courses); };
  }
  void Run(const StorageFactory& tableStorage = {}, const FileMover& mover = {}) {
    BExportarClick(session, port, tableStorage, mover);
  }
  // Two completed runs of schools of `earlier` and then `current` teachers: the folder
  // holds a set, an earlier one in "anterior" and the remembered levels.
  void RunTwice(int earlier = 1, int current = 2) {
    for (const int teachers : {earlier, current}) {
      port.file = test::WriteSeneca(dir / "seneca.xml", SchoolBlocks(teachers));
      Run();
      ASSERT_EQ(session.TransformResult, 1);
      session.TransformResult = 0;
    }
    port.messages.clear();
    port.file = test::WriteSeneca(dir / "seneca.xml", SchoolBlocks(3));
  }
  std::map<std::string, std::string> TableBytes() const {
    std::map<std::string, std::string> bytes;
    for (const auto& name : kTables)
      if (fs::exists(session.exchangeDir / name))
        bytes[name] = ReadFile(session.exchangeDir / name);
    return bytes;
  }

  TempDir dir;
  Session session;
  FakePort port;
};

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(ExportFaults, AnExchangeFolderThatCannotBeMadeIsNamed) {
  struct Case {
    const char* what;
    const char* blocker;   // a regular file, where a folder would have to be
    const char* exchange;  // the exchange folder, under the run's folder
  } const cases[] = {
      {"a file in the place of the folder", "VTEMP", "VTEMP"},
      {"a file in the place of its parent", "horarios", "horarios/VTEMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultRun run;
    WriteFile(run.dir / c.blocker, "no es una carpeta");
    run.session.exchangeDir = run.dir / c.exchange;
    run.Run();

    ASSERT_EQ(run.port.messages.size(), 1u);
    const auto& [message, kind] = run.port.messages[0];
    EXPECT_EQ(kind, MessageKind::Error);
    EXPECT_NE(message.find("carpeta de intercambio «" + PathText(run.session.exchangeDir) + "»"),
              std::string::npos)
        << message;
    EXPECT_EQ(run.session.TransformResult, 0);
    EXPECT_TRUE(run.port.BusyRestored());
    EXPECT_EQ(ReadFile(run.dir / c.blocker), "no es una carpeta");
  }
}

// Root writes into any folder, so the run goes to a child process that is not root.
#ifndef _WIN32
// Linux only: it needs a POSIX child process that drops root to "nobody".
TEST(ExportFaults, AReadOnlyExchangeFolderIsNamedAndKeepsTheEarlierTables) {
  FaultRun run;
  run.RunTwice();
  const auto earlier = FolderBytes(run.session.exchangeDir);
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  fs::permissions(run.session.exchangeDir, readOnly);

  const auto outcome = test::RunWithoutPrivileges([&](std::string& out) {
    run.Run();
    for (const auto& [text, kind] : run.port.messages) out += text + "\n";
    return run.session.TransformResult;
  });
  fs::permissions(run.session.exchangeDir, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(outcome) << "root could not become another user here";

  EXPECT_EQ(outcome->exitCode, 0) << "TransformResult stays 0";
  const std::string& message = outcome->output;
  EXPECT_NE(message.find("«" + PathText(run.session.exchangeDir / kStagingFolder) + "»"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("no tiene permiso"), std::string::npos) << message;
  EXPECT_NE(message.find("puede escribir en la carpeta de intercambio"), std::string::npos)
      << message;
  EXPECT_EQ(FolderBytes(run.session.exchangeDir), earlier);
}
#endif

#ifndef _WIN32
// Linux only: it needs RLIMIT_FSIZE to make a full disk.
TEST(ExportFaults, AFullDiskStopsTheRunAndLeavesTheFolderAsItWas) {
  // A staff row takes 162 bytes: the earlier tables fit in 4 KB, the 40 teachers do not.
  constexpr int kTeachers = 40;
  constexpr rlim_t kDiskBytes = 4096;
  FaultRun run;
  run.RunTwice();
  run.port.file = test::WriteSeneca(run.dir / "seneca.xml", SchoolBlocks(kTeachers));
  const auto earlier = FolderBytes(run.session.exchangeDir);
  {
    test::FileSizeLimit disk(kDiskBytes);
    ASSERT_TRUE(disk.Active());
    run.Run();
  }
  ASSERT_EQ(run.port.messages.size(), 1u);
  const auto& [message, kind] = run.port.messages[0];
  EXPECT_EQ(kind, MessageKind::Error);
  EXPECT_NE(message.find("No se ha podido guardar una fila en la tabla «"), std::string::npos)
      << message;
  EXPECT_NE(message.find("PROFT.DBF»"), std::string::npos) << message;
  EXPECT_EQ(run.session.TransformResult, 0);
  EXPECT_TRUE(run.port.BusyRestored());
  EXPECT_EQ(FolderBytes(run.session.exchangeDir), earlier);
}
#endif

// A disk with room for `room` more bytes, shared by every table written through it: the
// files grow until the room is used up, and the write that needs more fails after
// writing what fitted, as a full disk does. Rewriting bytes a file already has takes
// no room.
class SmallDisk {
 public:
  explicit SmallDisk(std::uint64_t room) : room_(std::make_shared<std::uint64_t>(room)) {}

  StorageFactory Storage() const {
    return [room = room_](const fs::path& file) -> std::unique_ptr<TableStorage> {
      return std::make_unique<File>(file, room);
    };
  }

 private:
  class File : public TableStorage {
   public:
    File(const fs::path& file, std::shared_ptr<std::uint64_t> room)
        : out_(Opened(file)), end_(fs::file_size(file)), room_(std::move(room)) {}
    void WriteAt(std::uint64_t offset, const char* data, std::size_t size) override {
      const std::uint64_t growth = offset + size > end_ ? offset + size - end_ : 0;
      const std::uint64_t fits =
          growth <= *room_ ? size : size - static_cast<std::size_t>(growth - *room_);
      out_.seekp(static_cast<std::streamoff>(offset));
      out_.write(data, static_cast<std::streamsize>(fits));
      out_.flush();
      const std::uint64_t newEnd = std::max(end_, offset + fits);
      *room_ -= newEnd - end_;
      end_ = newEnd;
      if (fits < size) throw TravalenError("No queda espacio en el disco");
    }
    void Flush() override { out_.flush(); }

   private:
    // A table being created has no file yet.
    static std::fstream Opened(const fs::path& file) {
      if (!fs::exists(file)) std::ofstream(file, std::ios::binary);
      return std::fstream(file, std::ios::in | std::ios::out | std::ios::binary);
    }

    std::fstream out_;
    std::uint64_t end_;
    std::shared_ptr<std::uint64_t> room_;
  };

  std::shared_ptr<std::uint64_t> room_;
};

// Whichever table the disk fills up in, the run stops there naming it, and the folder is
// as it was before the run: the earlier set, "anterior" and the remembered levels alike,
// and no folder of the run left behind.
TEST(ExportFaults, AFullDiskInAnyTableLeavesTheFolderAsItWas) {
  const std::vector<std::string> inOrder = {"PERIODOS.DBF",  "CURSOST.DBF", "ASIGNOMT.DBF",
                                            "ASIGNOMT2.DBF", "PROFT.DBF",   "AULAT.DBF",
                                            "GRUPOST.DBF",   "ASIGT.DBF",   "DIASHORAST.DBF"};
  // ASIGNOMT and ASIGNOMT2 are created together and ASIGNOMT is appended to later, so
  // their rows do not come one table after the other.
  const std::vector<std::string> filledWhole = {"PERIODOS.DBF",  "CURSOST.DBF", "PROFT.DBF",
                                                "AULAT.DBF",     "GRUPOST.DBF", "ASIGT.DBF",
                                                "DIASHORAST.DBF"};
  constexpr int kTeachers = 3;
  FaultRun whole(kTeachers);
  whole.Run();
  ASSERT_EQ(whole.session.TransformResult, 1);
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& name : inOrder) sizes[name] = fs::file_size(whole.session.exchangeDir / name);

  for (const auto& full : filledWhole) {
    SCOPED_TRACE(full);
    std::uint64_t room = 0;
    for (auto it = inOrder.begin(); *it != full; ++it) room += sizes[*it];
    // Two bytes short of the table's whole size: its last row does not fit.
    room += sizes[full] - 2;

    FaultRun run(kTeachers);
    run.RunTwice();
    const auto earlier = FolderBytes(run.session.exchangeDir);
    const SmallDisk disk(room);
    run.Run(disk.Storage());

    ASSERT_EQ(run.port.messages.size(), 1u);
    const auto& [message, kind] = run.port.messages[0];
    EXPECT_EQ(kind, MessageKind::Error);
    EXPECT_NE(message.find("No se ha podido guardar una fila en la tabla «"), std::string::npos)
        << message;
    EXPECT_NE(message.find(full + "»: No queda espacio en el disco"), std::string::npos) << message;
    EXPECT_EQ(run.session.TransformResult, 0);
    EXPECT_TRUE(run.port.BusyRestored());
    EXPECT_EQ(FolderBytes(run.session.exchangeDir), earlier);
  }
}

// A storage whose `failAt`-th write (counted from 0 over every table of the run) fails.
StorageFactory FailingAtWrite(std::shared_ptr<int> writes, int failAt) {
  class Counted : public TableStorage {
   public:
    Counted(const fs::path& file, std::shared_ptr<int> writes, int failAt)
        : out_(Opened(file)), writes_(std::move(writes)), failAt_(failAt) {}
    void WriteAt(std::uint64_t offset, const char* data, std::size_t size) override {
      if ((*writes_)++ == failAt_) throw TravalenError("error de escritura simulado");
      out_.seekp(static_cast<std::streamoff>(offset));
      out_.write(data, static_cast<std::streamsize>(size));
      out_.flush();
    }
    void Flush() override { out_.flush(); }

   private:
    static std::fstream Opened(const fs::path& file) {
      if (!fs::exists(file)) std::ofstream(file, std::ios::binary);
      return std::fstream(file, std::ios::in | std::ios::out | std::ios::binary);
    }
    std::fstream out_;
    std::shared_ptr<int> writes_;
    int failAt_;
  };
  return [writes, failAt](const fs::path& file) -> std::unique_ptr<TableStorage> {
    return std::make_unique<Counted>(file, writes, failAt);
  };
}

// Every write of a run failing in turn, from the first header to the last row: each run
// ends with the error and leaves the folder byte for byte as it was.
TEST(ExportFaults, AWriteFailingAtAnyPointLeavesTheFolderAsItWas) {
  FaultRun whole(3);
  const auto counter = std::make_shared<int>(0);
  whole.Run(FailingAtWrite(counter, -1));
  ASSERT_EQ(whole.session.TransformResult, 1);
  const int writes = *counter;
  ASSERT_GT(writes, 20);

  FaultRun run;
  run.RunTwice();
  const auto earlier = FolderBytes(run.session.exchangeDir);
  for (int failAt = 0; failAt < writes; ++failAt) {
    SCOPED_TRACE(failAt);
    run.port.messages.clear();
    *counter = 0;
    run.Run(FailingAtWrite(counter, failAt));
    ASSERT_EQ(run.port.messages.size(), 1u);
    EXPECT_NE(run.port.messages[0].first.find("error de escritura simulado"), std::string::npos)
        << run.port.messages[0].first;
    EXPECT_EQ(run.session.TransformResult, 0);
    ASSERT_EQ(FolderBytes(run.session.exchangeDir), earlier);
  }
}

// The swap itself failing at any of its moves (a table the timetable program holds open on
// Windows): the moves done are undone, the earlier set and "anterior" stay whole, and the
// person is told to close the program.
TEST(ExportFaults, AMoveFailingAtAnyPointOfTheSwapLeavesTheFolderAsItWas) {
  FaultRun run;
  run.RunTwice();
  const auto earlier = FolderBytes(run.session.exchangeDir);
  int moves = 0;
  const FileMover counting = [&](const fs::path& from, const fs::path& to) {
    ++moves;
    fs::rename(from, to);
  };
  FaultRun probe;
  probe.RunTwice();
  probe.Run({}, counting);
  ASSERT_EQ(probe.session.TransformResult, 1);
  // The current set out, the staged set in, "anterior" out and the current set in its place.
  ASSERT_EQ(moves, 10 + 10 + 2);

  for (int failAt = 0; failAt < moves; ++failAt) {
    SCOPED_TRACE(failAt);
    int move = 0;
    const FileMover failing = [&](const fs::path& from, const fs::path& to) {
      if (move++ == failAt)
        throw fs::filesystem_error("rename", from, to,
                                   std::make_error_code(std::errc::device_or_resource_busy));
      fs::rename(from, to);
    };
    run.port.messages.clear();
    run.Run({}, failing);
    ASSERT_EQ(run.port.messages.size(), 1u);
    const std::string& message = run.port.messages[0].first;
    EXPECT_NE(message.find("otro programa lo está usando"), std::string::npos) << message;
    EXPECT_NE(message.find("Si el programa de horarios tiene abierta alguna tabla, ciérrelo"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Las tablas anteriores siguen en su sitio, sin cambios."),
              std::string::npos)
        << message;
    EXPECT_EQ(run.session.TransformResult, 0);
    ASSERT_EQ(FolderBytes(run.session.exchangeDir), earlier);
  }
}

}  // namespace
}  // namespace travalen
