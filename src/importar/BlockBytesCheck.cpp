// Reading our own teacher blocks back from the saved bytes, one pass, nothing kept.
#include "importar/BlockBytesCheck.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "exchange/Platform.h"
#include "exchange/Text8.h"

namespace travalen {

namespace {

constexpr const char* kTeacherSeq = "HORARIO_REGULAR_PROFESOR_";
constexpr const char* kActivitySeq = "ACTIVIDAD_";

// The characters XML 1.0 allows in a document.
bool IsXmlChar(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The saved bytes between the frame's head and tail, read as an XML reader reads them:
// references replaced, line ends normalised, every byte decoded in the document's encoding.
class SavedBytes {
 public:
  SavedBytes(std::string_view bytes, BlockEncoding encoding) : bytes_(bytes), encoding_(encoding) {}

  // Steps over `text` when the bytes here are exactly it.
  bool Literal(std::string_view text) {
    if (bytes_.compare(at_, text.size(), text) != 0) return false;
    at_ += text.size();
    return true;
  }

  // Steps over `first` and `second` when the bytes here are exactly the two, else stays.
  bool Literals(std::string_view first, std::string_view second) {
    if (bytes_.compare(at_, first.size(), first) != 0 ||
        bytes_.compare(at_ + std::min(first.size(), bytes_.size() - at_), second.size(), second) !=
            0)
      return false;
    at_ += first.size() + second.size();
    return true;
  }

  // Printable ASCII other than the markup characters: such a text is written as it is in
  // every encoding, and reads back as it is.
  static bool WrittenAsItIs(std::string_view text) {
    for (const char c : text)
      if (!IsPlain(static_cast<unsigned char>(c), '"')) return false;
    return true;
  }

  // The text from here up to `stop` (not taken), in UTF-8; false at a byte the encoding or
  // XML does not allow there, or when `stop` never comes. An attribute value's white space
  // reads as blanks, as XML reads it.
  bool Text(char stop, bool attribute, std::string& out) {
    out.clear();
    while (at_ < bytes_.size()) {
      // A run of bytes that stand for themselves, taken at once.
      std::size_t plain = at_;
      while (plain < bytes_.size() && IsPlain(static_cast<unsigned char>(bytes_[plain]), stop))
        ++plain;
      if (plain > at_) {
        out.append(bytes_, at_, plain - at_);
        at_ = plain;
        continue;
      }
      const auto byte = static_cast<unsigned char>(bytes_[at_]);
      if (byte == static_cast<unsigned char>(stop)) return true;
      if (byte == '<') return false;
      if (byte == '&') {
        if (!Reference(out)) return false;
        continue;
      }
      if (byte < 0x80) {
        ++at_;
        if (byte == '\r') {
          if (at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
          out += attribute ? ' ' : '\n';
        } else if (byte == '\t' || byte == '\n') {
          out += attribute ? ' ' : static_cast<char>(byte);
        } else if (byte < 0x20) {
          return false;
        } else if (byte == '>' && at_ >= 3 && bytes_.compare(at_ - 3, 3, "]]>") == 0) {
          return false;  // "]]>" may not stand in a text
        } else {
          out += static_cast<char>(byte);
        }
        continue;
      }
      char32_t code = 0;
      if (!Character(code) || !IsXmlChar(code)) return false;
      AppendUtf8(out, code);
    }
    return false;
  }

  std::size_t At() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  // Printable ASCII other than the markup characters, the stop and the end of "]]>".
  static bool IsPlain(unsigned char byte, char stop) {
    return byte >= 0x20 && byte < 0x7F && byte != '<' && byte != '&' && byte != '>' &&
           byte != static_cast<unsigned char>(stop);
  }

  // One character of two bytes or more in UTF-8, or of one byte from 0x80 on in the
  // 8-bit encodings.
  bool Character(char32_t& code) {
    const auto lead = static_cast<unsigned char>(bytes_[at_]);
    if (encoding_ == BlockEncoding::Latin1) {
      code = lead;
      ++at_;
      return true;
    }
    if (encoding_ == BlockEncoding::Windows1252) {
      const std::optional<char32_t> mapped = Cp1252CodePoint(lead);
      if (!mapped) return false;
      code = *mapped;
      ++at_;
      return true;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || at_ + length > bytes_.size()) return false;
    if (!IsWellFormedUtf8(bytes_.substr(at_, length))) return false;
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
      code = (code << 6) | (static_cast<unsigned char>(bytes_[at_ + i]) & 0x3F);
    at_ += length;
    return true;
  }

  // "&amp;" and its kind, "&#233;", "&#xE9;".
  bool Reference(std::string& out) {
    const std::size_t end = bytes_.find(';', at_);
    if (end == std::string_view::npos || end - at_ > 10) return false;
    const std::string_view name = bytes_.substr(at_ + 1, end - at_ - 1);
    char32_t code = 0;
    if (name == "amp")
      code = '&';
    else if (name == "lt")
      code = '<';
    else if (name == "gt")
      code = '>';
    else if (name == "quot")
      code = '"';
    else if (name == "apos")
      code = '\'';
    else if (name.size() < 2 || name[0] != '#' || !Number(name.substr(1), code))
      return false;
    if (!IsXmlChar(code)) return false;
    AppendUtf8(out, code);
    at_ = end + 1;
    return true;
  }

  static bool Number(std::string_view digits, char32_t& code) {
    const bool hex = digits.front() == 'x';
    if (hex) digits.remove_prefix(1);
    if (digits.empty()) return false;
    code = 0;
    for (const char c : digits) {
      int value = -1;
      if (c >= '0' && c <= '9')
        value = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
      if (value < 0) return false;
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
      if (code > 0x10FFFF) return false;
    }
    return true;
  }

  std::string_view bytes_;
  BlockEncoding encoding_;
  std::size_t at_ = 0;
};

}  // namespace

class BlockBytesCheck::Reader {
 public:
  Reader(std::string name, BlockEncoding encoding) : name_(std::move(name)), encoding_(encoding) {}

  void Block(std::string_view bytes, std::size_t offset, const TimetableRecord& record) {
    if (broken_) return;  // nothing after broken markup can be read in step
    offset_ = offset;
    SavedBytes in(bytes, encoding_);
    if (!ReadBlocks(in, record)) {
      broken_ = true;
    } else if (!in.AtEnd()) {
      Fail("HORARIOS_REGULARES", "tras el bloque, en el byte " +
                                     std::to_string(offset_ + in.At() + 1) +
                                     " del archivo, hay algo que no se escribió");
      broken_ = true;
    }
  }

  std::vector<Finding> Finish(std::size_t announced) {
    if (!broken_ && announced != teachers_.children)
      Fail("HORARIOS_REGULARES", "«registros» dice «" + std::to_string(announced) + "» y hay " +
                                     std::to_string(teachers_.children) + " bloques");
    if (!teachers_.gap.empty()) Fail("HORARIOS_REGULARES", teachers_.gap);
    if (differences_ > 0)
      Fail(firstWhere_, std::to_string(differences_) +
                            (differences_ == 1 ? " dato no se lee" : " datos no se leen") +
                            " como se escribió; el primero: se escribió «" + firstWrote_ + "» (" +
                            firstWhere_ + ") y se lee «" + firstRead_ + "» (" + firstWhere_ +
                            "). Compruebe la codificación del archivo antes de subirlo a Séneca.");
    return std::move(findings_);
  }

 private:
  // A block open while reading: its name, what its "registros" says, the blocks in it.
  struct OpenBlock {
    std::string seq;
    bool hasRegistros = false;
    std::string registros;
    std::size_t children = 0;
    std::string gap;  // the first block in it out of its place, if any

    void Child(const std::string& read, const char* childSeq) {
      ++children;
      const std::string expected = childSeq + std::to_string(children);
      if (gap.empty() && read != expected)
        gap = "el bloque " + std::to_string(children) + " se llama «" + read +
              "» y debería llamarse «" + expected + "»";
    }
  };

  void Fail(const std::string& where, const std::string& detail) {
    findings_.push_back({FindingCategory::ResultCheckFailed,
                         SeverityOf(FindingCategory::ResultCheckFailed),
                         where.empty() ? name_ : name_ + ": " + where, detail});
  }

  std::string Where(std::string_view last) const {
    std::string where = "HORARIOS_REGULARES";
    for (const OpenBlock& block : open_) where += " / " + block.seq;
    if (!last.empty()) where += " / " + std::string(last);
    return where;
  }

  // Markup other than the one written: nothing after it can be read in step.
  bool Broken(const SavedBytes& in, const std::string& expected, std::string_view last) {
    Fail(Where(last), "en el byte " + std::to_string(offset_ + in.At() + 1) +
                          " del archivo no se lee lo que se escribió («" + expected +
                          "»). No lo suba a Séneca: vuelva a importar.");
    return false;
  }

  void Compare(const std::string& read, std::string_view text8, std::string_view name) {
    if (read == text8 && IsAscii(text8)) return;
    const std::string wrote = Cp1252ToUtf8(text8);
    if (read == wrote) return;
    if (differences_++ > 0) return;
    firstWhere_ = Where(name);
    firstWrote_ = wrote;
    firstRead_ = read;
  }

  // False when the bytes stop following the record.
  bool ReadBlocks(SavedBytes& in, const TimetableRecord& record) {
    std::string read;
    TimetableRecord::Item item;
    std::size_t at = 0;
    while (record.Next(at, item)) {
      switch (item.kind) {
        case TimetableRecord::Kind::Open: {
          if (!in.Literal("<grupo_datos seq=\"") || !in.Text('"', true, read) || !in.Literal("\""))
            return Broken(in, "<grupo_datos seq=\"" + Cp1252ToUtf8(item.name) + "\"", "");
          OpenBlock block;
          block.seq = read;
          Compare(read, item.name, "seq");
          if (open_.empty())
            teachers_.Child(read, kTeacherSeq);
          else if (open_.size() == 1)
            open_.back().Child(read, kActivitySeq);
          if (item.hasRegistros) {
            block.hasRegistros = true;
            if (!in.Literal(" registros=\"") || !in.Text('"', true, block.registros) ||
                !in.Literal("\""))
              return Broken(in, "registros=\"" + std::string(item.text) + "\"", "");
          }
          if (!in.Literal(">")) return Broken(in, ">", "");
          open_.push_back(std::move(block));
          break;
        }
        case TimetableRecord::Kind::Dato: {
          if (!in.Literal("<dato nombre_dato=\"") || !in.Literal(item.name) || !in.Literal("\">"))
            return Broken(in, "<dato nombre_dato=\"" + std::string(item.name) + "\">", item.name);
          // Digits, dates and plain names, nearly every value: its very bytes, or read in
          // full below to say what is there instead.
          if (SavedBytes::WrittenAsItIs(item.text) && in.Literals(item.text, "</dato>")) break;
          if (!in.Text('<', false, read) || !in.Literal("</dato>"))
            return Broken(in, "</dato>", item.name);
          Compare(read, item.text, item.name);
          break;
        }
        case TimetableRecord::Kind::Close: {
          if (open_.empty() || !in.Literal("</grupo_datos>"))
            return Broken(in, "</grupo_datos>", "");
          const OpenBlock block = std::move(open_.back());
          open_.pop_back();
          const std::string where = Where(block.seq);
          if (block.hasRegistros && block.registros != std::to_string(block.children))
            Fail(where, "«registros» dice «" + block.registros + "» y hay " +
                            std::to_string(block.children) + " bloques");
          if (!block.gap.empty()) Fail(where, block.gap);
          break;
        }
      }
    }
    return true;
  }

  std::string name_;
  BlockEncoding encoding_;
  std::vector<Finding> findings_;
  std::size_t offset_ = 0;  // of the block being read, in the document
  bool broken_ = false;
  OpenBlock teachers_;
  std::vector<OpenBlock> open_;
  std::size_t differences_ = 0;
  std::string firstWhere_;
  std::string firstWrote_;
  std::string firstRead_;
};

BlockBytesCheck::BlockBytesCheck(std::string name, BlockEncoding encoding)
    : reader_(std::make_unique<Reader>(std::move(name), encoding)) {}

BlockBytesCheck::~BlockBytesCheck() = default;

void BlockBytesCheck::Block(std::string_view bytes, std::size_t offset,
                            const TimetableRecord& record) {
  reader_->Block(bytes, offset, record);
}

std::vector<Finding> BlockBytesCheck::Finish(std::size_t announced) {
  return reader_->Finish(announced);
}

std::vector<Finding> CompareSavedFile(const std::filesystem::path& saved,
                                      std::string_view written) {
  const std::string name = PathUtf8(saved.filename());
  auto fail = [&](const std::string& detail) {
    return std::vector<Finding>{{FindingCategory::ResultCheckFailed,
                                 SeverityOf(FindingCategory::ResultCheckFailed), name, detail}};
  };
  std::ifstream in(saved, std::ios::binary);
  if (!in) return fail("no se puede leer de nuevo el archivo guardado para comprobarlo");
  // In pieces: a region's result is tens of megabytes, already held once in memory.
  std::vector<char> piece(1 << 20);
  std::size_t at = 0;
  for (;;) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    const std::string_view read(piece.data(), got);
    const std::string_view expected = written.substr(std::min(at, written.size()), got);
    if (read != expected) {
      std::size_t first = 0;
      while (first < expected.size() && read[first] == expected[first]) ++first;
      return fail("a partir del byte " + std::to_string(at + first + 1) +
                  " no es lo que se escribió" +
                  (at + first >= written.size() ? ": es más largo" : "") +
                  ". No lo suba a Séneca: vuelva a importar.");
    }
    at += got;
  }
  if (in.bad()) return fail("no se puede leer de nuevo el archivo guardado para comprobarlo");
  if (at < written.size())
    return fail("tiene " + std::to_string(at) + " bytes y se escribieron " +
                std::to_string(written.size()) +
                ": ha quedado cortado. No lo suba a Séneca: "
                "vuelva a importar.");
  return {};
}

}  // namespace travalen
