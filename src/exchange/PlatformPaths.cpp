// Paths and folders: UTF-8 text and paths, the command line, the console, the program's
// folder and the folder of its shipped files.
#include <memory>
#include <string>
#include <system_error>

#include "exchange/Platform.h"
#include "exchange/PlatformSystem.h"
#include "exchange/TravalenError.h"

#ifdef _WIN32
// CommandLineToArgvW; needs windows.h first.
#include <shellapi.h>
// _setmode
#include <fcntl.h>
#include <io.h>
#endif

namespace travalen {

namespace fs = std::filesystem;

std::string PathUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifdef _WIN32

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                     &LocalFree);
  // Without the wide command line, the narrow one is better than nothing.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::WideToUtf8(wide.get()[i]));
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
      throw TravalenError(
          "No se encuentra la carpeta del programa: " + platform::ErrorText(GetLastError()) + ".");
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

}  // namespace travalen
