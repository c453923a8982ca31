// The atomic save's read-back: a file on disk that does not hold what was written never
// replaces the target, and the person hears where it differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "exchange/Platform.h"
#include "exchange/TravalenError.h"

namespace travalen::test {
namespace {

namespace fs = std::filesystem;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TravalenError& error) {
    return error.what();
  }
  return "";
}

// Bigger than the piece the file is read in, so that a difference past it is placed right.
std::string Written() {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < (std::size_t{1} << 20) + 100; ++i)
    bytes += "<dato nombre_dato=\"X\">" + std::to_string(i) + "</dato>";
  return bytes;
}

TEST(SavedFileCheck, TheFileOnDiskMustHoldTheWrittenBytes) {
  const std::string written = Written();
  const std::size_t pastFirstPiece = (std::size_t{1} << 20) + 7;
  std::string changedLate = written;
  changedLate[pastFirstPiece] = '#';
  std::string changedFirst = written;
  changedFirst[0] = '#';
  struct Case {
    const char* damage;
    std::string onDisk;
    std::string inMessage;  // empty: no error
  };
  const Case cases[] = {
      {"as written", written, ""},
      {"the first byte changed", changedFirst, "a partir del byte 1 no tiene lo que se escribió"},
      {"a byte past the first piece changed", changedLate,
       "a partir del byte " + std::to_string(pastFirstPiece + 1) + " no tiene"},
      {"cut short", written.substr(0, written.size() - 5),
       "tiene " + std::to_string(written.size() - 5) + " bytes y se escribieron " +
           std::to_string(written.size()) + ": ha quedado cortado"},
      {"empty", "", "tiene 0 bytes"},
      {"longer", written + "\n", "tiene más bytes de los " + std::to_string(written.size())},
  };
  TempDir dir;
  const fs::path target = dir / "ResultadoVelmoraHorarios.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    WriteFile(dir / "saved", c.onDisk);
    const std::string message = ErrorOf([&] { CompareSavedFile(dir / "saved", written, target); });
    if (c.inMessage.empty()) {
      EXPECT_EQ(message, "");
      continue;
    }
    EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
    EXPECT_EQ(message.rfind("No se ha guardado «" + PathUtf8(target) + "»", 0), 0u) << message;
  }
  const std::string gone = ErrorOf([&] { CompareSavedFile(dir / "no-esta", written, target); });
  EXPECT_NE(gone.find("no se ha podido leer"), std::string::npos) << gone;
}

// A file cut on the disk after it was written never takes the place of the earlier one.
TEST(SavedFileCheck, ACutFileLeavesTheTargetAsItWas) {
  TempDir dir;
  const fs::path target = dir / "r.xml";
  WriteFile(target, "el resultado anterior");
  const std::string written = Written();
  const std::string message = ErrorOf([&] {
    WriteFileAtomically(target, written, [&](const fs::path& temporary) {
      fs::resize_file(temporary, written.size() / 2);
      CompareSavedFile(temporary, written, target);
    });
  });
  EXPECT_NE(message.find("ha quedado cortado"), std::string::npos) << message;
  EXPECT_EQ(ReadFile(target), "el resultado anterior");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  WriteFileAtomically(target, written, SaveCheck::CompareWithWritten);
  EXPECT_EQ(ReadFile(target), written);
}

}  // namespace
}  // namespace travalen::test
