// INI key update by line surgery: only the one line that holds the key is rewritten.
#include "exchange/IniFile.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen {

namespace {

// A file we create follows the platform's custom; an existing file keeps its own.
#ifdef _WIN32
constexpr std::string_view kNewFileLineEnd = "\r\n";
#else
constexpr std::string_view kNewFileLineEnd = "\n";
#endif

// Some editors put a byte order mark before the first section header.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct Line {
  std::size_t begin = 0;  // offset of the first byte of the line's text
  std::size_t end = 0;    // offset just past the text, where its line end begins
  std::string_view ending;
};

std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    Line line;
    line.begin = pos;
    if (nl == std::string::npos) {
      line.end = bytes.size();
      pos = bytes.size();
    } else {
      bool crlf = nl > pos && bytes[nl - 1] == '\r';
      line.end = crlf ? nl - 1 : nl;
      line.ending = crlf ? std::string_view("\r\n") : std::string_view("\n");
      pos = nl + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The text of a line as the parser sees it: without the byte order mark of line one.
std::string_view LineText(const std::string& bytes, const Line& line) {
  std::string_view text(bytes.data() + line.begin, line.end - line.begin);
  if (line.begin == 0 && text.substr(0, kUtf8Bom.size()) == kUtf8Bom)
    text.remove_prefix(kUtf8Bom.size());
  return text;
}

// The name of a "[section]" line, or nothing when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return std::nullopt;
  text.remove_prefix(1);
  std::size_t close = text.find(']');
  return Trim(text.substr(0, close));
}

// Where in a "key=value" line the value begins (after the blanks that follow '='), or
// nothing when the line holds a different key or no key at all.
std::optional<std::size_t> ValueOffset(std::string_view text, std::string_view key) {
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || !EqualsIgnoreAsciiCase(Trim(text.substr(0, eq)), key))
    return std::nullopt;
  std::size_t value = eq + 1;
  while (value < text.size() && IsBlank(text[value])) ++value;
  return value;
}

struct KeyPlace {
  std::optional<std::size_t> sectionLine;  // index of the section's header line
  std::optional<std::size_t> keyLine;      // index of the key's line
  std::size_t lastFilledLine = 0;          // last line of the section that is not blank
};

KeyPlace FindKey(const std::string& bytes, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key) {
  KeyPlace place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = LineText(bytes, lines[i]);
    auto name = SectionName(text);
    if (!place.sectionLine) {
      if (name && EqualsIgnoreAsciiCase(*name, section))
        place.sectionLine = place.lastFilledLine = i;
      continue;
    }
    if (name) break;  // the next section begins: the key is not in ours
    if (!Trim(text).empty()) place.lastFilledLine = i;
    if (ValueOffset(text, key)) {
      place.keyLine = i;
      break;
    }
  }
  return place;
}

// The line end that closes a last line left without one. A CR at the end of such a line is
// part of its text: "\n" after it would read as a CRLF line end, and "[Transformadores\r"
// would turn into a section header.
std::string_view LineEndAfter(const std::string& bytes, std::string_view eol) {
  return !bytes.empty() && bytes.back() == '\r' ? std::string_view("\r\n") : eol;
}

namespace fs = std::filesystem;

[[noreturn]] void CannotUse(const fs::path& file, const std::string& why) {
  throw TravalenError("No se puede actualizar «" + PathUtf8(file) + "»: " + why +
                      ". El archivo se deja como estaba.");
}

// How many links to follow before giving up on a loop of them.
constexpr int kMaxLinks = 40;

// The file a path names once its links are followed, as the system's own INI writer
// updates the file a link points to and leaves the link in place. A link to nothing yet
// names the file to create.
fs::path FollowLinks(const fs::path& file) {
  fs::path path = file;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path target = fs::read_symlink(path, error);
    if (error) CannotUse(file, "no se puede seguir el enlace (" + error.message() + ")");
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  CannotUse(file, "los enlaces simbólicos forman un ciclo");
}

// How the file's text is stored. Windows writes INI files in UTF-16 when they begin with
// its byte order mark, and the host reads them back so; an update keeps the encoding.
enum class IniEncoding { Bytes, Utf16Le, Utf16Be };

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// UTF-16 (after its byte order mark) as UTF-8; nothing when it is not well formed, which
// could not be written back unchanged.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  auto unit = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u < 0xD800 || u > 0xDBFF) {
      AppendUtf8(out, u);
      continue;
    }
    if (i + 2 >= bytes.size()) return std::nullopt;
    const char16_t low = unit(i + 2);
    if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
    AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
    i += 2;
  }
  return out;
}

// The inverse of Utf16ToUtf8, for text it produced with ASCII lines added.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
  std::string out;
  auto put = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (std::size_t i = 0; i < text.size();) {
    // What Utf16ToUtf8 produced is well-formed; anything else shows as the replacement mark.
    const char32_t c = NextUtf8(text, i).value_or(U'\uFFFD');
    if (c >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return out;
}

struct IniText {
  std::string text;  // UTF-8 when the file is UTF-16, else its bytes
  IniEncoding encoding = IniEncoding::Bytes;
};

// The file's text, or nothing when there is no file. Anything but a regular file is
// refused before it is opened: a FIFO or a device would block the update (the host waits
// for our window meanwhile) or hand back what is not the file. A file that cannot be
// read is refused too: writing our one section in its place would lose the host's
// settings.
std::optional<IniText> LoadIni(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (error) CannotUse(file, error.message());
  if (status.type() != fs::file_type::regular) CannotUse(file, "no es un archivo normal");
  std::ifstream in(file, std::ios::binary);
  if (!in) CannotUse(file, "no se puede leer (compruebe los permisos)");
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) CannotUse(file, "no se puede leer");
  IniText ini{out.str(), IniEncoding::Bytes};
  const bool little = ini.text.starts_with(kUtf16LeBom);
  if (little || ini.text.starts_with(kUtf16BeBom)) {
    ini.encoding = little ? IniEncoding::Utf16Le : IniEncoding::Utf16Be;
    std::optional<std::string> text = Utf16ToUtf8(std::string_view(ini.text).substr(2), !little);
    if (!text) CannotUse(file, "está en UTF-16 pero su texto está dañado");
    ini.text = std::move(*text);
  }
  return ini;
}

std::string StoredBytes(const std::string& text, IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::Utf16Le:
      return std::string(kUtf16LeBom) + Utf8ToUtf16(text, false);
    case IniEncoding::Utf16Be:
      return std::string(kUtf16BeBom) + Utf8ToUtf16(text, true);
    case IniEncoding::Bytes:
      break;
  }
  return text;
}

}  // namespace

void WriteIniInteger(const std::filesystem::path& file, const std::string& section,
                     const std::string& key, int value) {
  const fs::path target = FollowLinks(file);
  const std::optional<IniText> ini = LoadIni(target);
  const std::string bytes = ini ? ini->text : "";
  const std::vector<Line> lines = SplitLines(bytes);
  const std::string number = std::to_string(value);

  std::string_view eol = kNewFileLineEnd;
  for (const Line& line : lines) {
    if (!line.ending.empty()) {
      eol = line.ending;
      break;
    }
  }

  std::string out;
  const KeyPlace place = FindKey(bytes, lines, section, key);
  if (place.keyLine) {
    const Line& line = lines[*place.keyLine];
    std::string_view text = LineText(bytes, line);
    std::size_t valueBegin =
        static_cast<std::size_t>(text.data() - bytes.data()) + *ValueOffset(text, key);
    out = bytes.substr(0, valueBegin) + number + bytes.substr(line.end);
  } else if (place.sectionLine) {
    const Line& after = lines[place.lastFilledLine];
    std::size_t insertAt = after.end + after.ending.size();
    std::string inserted;
    // The section ends the file without a line end.
    if (after.ending.empty()) inserted += LineEndAfter(bytes, eol);
    inserted += key + "=" + number + std::string(eol);
    out = bytes.substr(0, insertAt) + inserted + bytes.substr(insertAt);
  } else {
    out = bytes;
    if (!out.empty() && out.back() != '\n') out += LineEndAfter(out, eol);
    out += "[" + section + "]" + std::string(eol) + key + "=" + number + std::string(eol);
  }
  WriteFileAtomically(target, StoredBytes(out, ini ? ini->encoding : IniEncoding::Bytes));
}

std::optional<std::string> ReadIniValue(const std::filesystem::path& file,
                                        const std::string& section, const std::string& key) {
  const std::optional<IniText> ini = LoadIni(FollowLinks(file));
  if (!ini) return std::nullopt;
  const std::string& bytes = ini->text;
  const std::vector<Line> lines = SplitLines(bytes);
  const KeyPlace place = FindKey(bytes, lines, section, key);
  if (!place.keyLine) return std::nullopt;
  std::string_view text = LineText(bytes, lines[*place.keyLine]);
  return std::string(Trim(text.substr(*ValueOffset(text, key))));
}

}  // namespace travalen
