// Loading a Séneca document safely with libxml2 (whole, or record by record).
#include "seneca/SenecaDocument.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <system_error>

#include "exchange/Clipper.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "seneca/RecordStore.h"
#include "seneca/XmlEncodings.h"

namespace travalen {

namespace {

struct ParserContextFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// No network, no DTD loading, no entity substitution: a downloaded file must not make
// us read other files or expand itself without bound. NOBLANKS spares building the
// indentation between elements, half the nodes of a Séneca file, only to drop it again:
// what it leaves (white space libxml2 cannot tell from content) DropWhiteSpaceNodes
// removes, so the tree is the same either way.
// Short texts are kept inside their nodes (XML_PARSE_COMPACT): a region's export has a
// million values, each a malloc fewer. Such a tree must not have its texts changed, and
// nothing here changes the texts of a loaded document.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR |
                              XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

bool IsWhiteSpaceOnly(const xmlChar* text) {
  if (text == nullptr) return true;
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// Drops the text nodes made only of white space, as the Windows XML service does when it
// loads a document: indentation between elements is not content.
void DropWhiteSpaceNodes(xmlNode* root) {
  std::vector<xmlNode*> pending{root};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    for (xmlNode* child = node->children; child != nullptr;) {
      xmlNode* next = child->next;
      if (child->type == XML_TEXT_NODE && IsWhiteSpaceOnly(child->content)) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
      } else if (child->type == XML_ELEMENT_NODE) {
        pending.push_back(child);
      }
      child = next;
    }
  }
}

bool DeclaresEntities(const xmlDoc* doc) {
  return doc->intSubset != nullptr || doc->extSubset != nullptr;
}

// Stops the parser at "<!DOCTYPE", before it reads what the declaration holds: parameter
// entities that expand into further declarations are expanded while the DTD is read, with
// no bound on their number, so a few hundred bytes can keep the parser busy for hours. A
// Séneca export has no DOCTYPE; a document with one is refused anyway (see ParseChecked).
void StopAtDocumentType(void* context, const xmlChar* name, const xmlChar* externalId,
                        const xmlChar* systemId) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  // Recorded in the document, so that the refusal below names the real reason.
  xmlSAX2InternalSubset(context, name, externalId, systemId);
  xmlStopParser(ctxt);
}

std::string Utf8Name(const std::string& name) { return "«" + name + "»"; }

// libxml2 takes the size of a document in memory as an int; a larger one would be cut
// to what the int keeps and read as a different, shorter document.
constexpr std::size_t kMaxDocumentBytes = std::numeric_limits<int>::max();

[[noreturn]] void RefuseTooLarge(const std::string& name) {
  throw TravalenError("El archivo " + Utf8Name(name) +
                      " es demasiado grande (más de 2 GB) para ser una exportación de Séneca. "
                      "Vuelva a descargar la exportación de Séneca.");
}

[[noreturn]] void RefuseDocumentType(const std::string& name) {
  throw TravalenError("El archivo " + Utf8Name(name) +
                      " declara entidades o un DTD, que una exportación de Séneca no lleva; "
                      "no se lee por seguridad. Vuelva a descargar la exportación de Séneca.");
}

std::string TrimmedMessage(const xmlError& error) {
  std::string text = error.message ? error.message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Str1(const xmlError& error) { return error.str1 ? error.str1 : ""; }

// libxml2 speaks English; the person is told in Spanish what is wrong and where. The few
// faults a downloaded export meets have their own words, the rest keep libxml2's text as
// a detail for whoever helps.
std::string ParseErrorText(const xmlError* error, const std::string& name) {
  const std::string file = "El archivo " + Utf8Name(name);
  const std::string again = ". Vuelva a descargar la exportación de Séneca.";
  if (error == nullptr) return file + " no es un XML válido" + again;
  const std::string line = std::to_string(error->line);
  switch (error->code) {
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_START:
      return file + " no es un documento XML: no empieza por una etiqueta" + again;
    case XML_ERR_TAG_NOT_FINISHED:
      return file + " no es un XML válido: el archivo está cortado: termina en la línea " + line +
             " antes de cerrar «" + Str1(*error) + "»" + again;
    case XML_ERR_DOCUMENT_END:
      return file +
             " no es un XML válido: tiene contenido después del final del documento (línea " +
             line + ")" + again;
    case XML_ERR_TAG_NAME_MISMATCH:
      return file + " no es un XML válido: en la línea " + line +
             " se cierra una etiqueta que no es la abierta, «" + Str1(*error) + "»" + again;
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return file + " no es un XML válido: la línea " + line +
             " tiene caracteres que no son de la codificación del archivo" + again;
    case XML_ERR_INTERNAL_ERROR:
      // libxml2's limits: nesting deeper than it allows, a text node over its size.
      return file + " no es un XML válido: pasa de los límites de lectura en la línea " + line +
             " (detalle: " + TrimmedMessage(*error) + ")" + again;
    default:
      return file + " no es un XML válido: error de formato en la línea " + line +
             " (detalle: " + TrimmedMessage(*error) + ")" + again;
  }
}

// The encodings the attribute scan and our own tables read, by the width of their code
// units: ASCII-compatible 8-bit encodings, UTF-16 and UCS-4. Anything else (EBCDIC and its
// IBM code pages above all) is refused before libxml2 sees it: the scan cannot see its
// tags, and libxml2 alone would take minutes over a hostile element.
bool ReadableEncoding(std::string encoding, std::size_t width) {
  for (char& c : encoding)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto starts = [&](std::string_view prefix) { return encoding.starts_with(prefix); };
  if (width == 2) return starts("UTF-16") || encoding == "UCS-2" || encoding == "ISO-10646-UCS-2";
  if (width == 4) return starts("UCS-4") || starts("UTF-32") || encoding == "ISO-10646-UCS-4";
  return encoding == "UTF-8" || encoding == "UTF8" || encoding == "US-ASCII" ||
         encoding == "ASCII" || starts("ISO-8859-") || starts("ISO8859-") || starts("ISO_8859-") ||
         starts("ISO-LATIN-") || starts("LATIN") || starts("WINDOWS-125") || starts("CP125") ||
         encoding == "UTF-16" /* libxml2 reads a BOM-less UTF-16 declaration in ASCII */;
}

[[noreturn]] void RefuseEncoding(const std::string& name, const std::string& encoding) {
  throw TravalenError("El archivo " + Utf8Name(name) +
                      (encoding.empty()
                           ? std::string(" no es un documento XML: no empieza por una etiqueta")
                           : " está escrito en la codificación «" + encoding +
                                 "», que no se puede leer; las exportaciones de Séneca vienen en "
                                 "UTF-8 o ISO-8859-1") +
                      ". Vuelva a descargar la exportación de Séneca.");
}

DocPtr ParseChecked(xmlParserCtxt* ctxt, xmlDoc* parsed, const std::string& name) {
  DocPtr doc(parsed);
  // A parser stopped at the DOCTYPE may or may not hand back the document it began.
  if ((doc && DeclaresEntities(doc.get())) || ctxt->errNo == XML_ERR_USER_STOP)
    RefuseDocumentType(name);
  if (!doc || !ctxt->wellFormed)
    throw TravalenError(ParseErrorText(xmlCtxtGetLastError(ctxt), name));
  if (xmlDocGetRootElement(doc.get()) != nullptr)
    DropWhiteSpaceNodes(xmlDocGetRootElement(doc.get()));
  return doc;
}

// The most attributes one element may carry. A Séneca element has one or two; libxml2
// checks every attribute of an element against every other for duplicates, so 100,000
// of them in one megabyte keep it busy for minutes. With this bound the check costs a
// few thousand comparisons per element at most, and any document is read or refused in
// time proportional to its size.
constexpr std::size_t kMaxAttributesPerElement = 256;

[[noreturn]] void RefuseManyAttributes(const std::string& name) {
  throw TravalenError("El archivo " + Utf8Name(name) + " tiene un elemento con más de " +
                      std::to_string(kMaxAttributesPerElement) +
                      " atributos, que una exportación de Séneca no lleva; no se lee. Vuelva a "
                      "descargar la exportación de Séneca.");
}

// Where the first `c` from `from` on is in `bytes`, or its size: searched with memchr, as a
// region's export is megabytes of text between the tags.
std::size_t FindByte(std::string_view bytes, char c, std::size_t from) {
  if (from >= bytes.size()) return bytes.size();
  const void* found = std::memchr(bytes.data() + from, c, bytes.size() - from);
  return found == nullptr
             ? bytes.size()
             : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

// The document's text as code units, whatever its width: UTF-8 and the 8-bit encodings
// one byte each, UTF-16 two and UCS-4 four, told by the byte-order mark or by how "<"
// begins the document, as the parser tells them. Only ASCII units matter to the scan.
class CodeUnits {
 public:
  explicit CodeUnits(std::string_view bytes) : bytes_(bytes) {
    auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
    using namespace std::string_view_literals;
    if (starts("\0\0\0<"sv) || starts("\0\0\xFE\xFF"sv)) {
      width_ = 4, bigEndian_ = true;
    } else if (starts("<\0\0\0"sv) || starts("\xFF\xFE\0\0"sv)) {
      width_ = 4, bigEndian_ = false;
    } else if (starts("\0<"sv) || starts("\xFE\xFF"sv)) {
      width_ = 2, bigEndian_ = true;
    } else if (starts("<\0"sv) || starts("\xFF\xFE"sv)) {
      width_ = 2, bigEndian_ = false;
    }
  }
  std::size_t Size() const { return bytes_.size() / width_; }
  std::size_t Width() const { return width_; }
  // The unit at `i`; anything that is not ASCII reads as 0x80.
  char At(std::size_t i) const {
    const std::size_t at = i * width_;
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < width_; ++k) {
      const auto byte = static_cast<unsigned char>(bytes_[at + (bigEndian_ ? k : width_ - 1 - k)]);
      unit = (unit << 8) | byte;
    }
    return unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  // The first unit from `from` on that is `c`, or Size().
  std::size_t Find(char c, std::size_t from) const {
    if (width_ != 1) {
      while (from < Size() && At(from) != c) ++from;
      return from;
    }
    return FindByte(bytes_, c, from);
  }

 private:
  std::string_view bytes_;
  std::size_t width_ = 1;
  bool bigEndian_ = false;
};

// Refuses a document whose first tag the code units do not show (EBCDIC, or no XML at
// all) or whose declaration names an encoding outside ReadableEncoding. Looks at the
// first few hundred units only.
// The largest document in UTF-16 or UCS-4 that is read. Séneca writes UTF-8 or
// ISO-8859-1; a wide file comes only from an editor that saved it again. It is read like
// any other, a piece at a time, but the checks before the parse step through it one code
// unit at a time. A school's export is well under a megabyte and a whole region's of a
// hundred schools about 12 MB (24 MB in UTF-16): this bound leaves any real file room.
constexpr std::size_t kMaxWideDocumentBytes = std::size_t{64} << 20;

void RefuseUnreadableEncoding(std::string_view bytes, const std::string& name) {
  const CodeUnits text(bytes);
  if (text.Width() > 1 && bytes.size() > kMaxWideDocumentBytes)
    throw TravalenError("El archivo " + Utf8Name(name) + " está en UTF-" +
                        std::to_string(text.Width() * 8) + " y ocupa más de " +
                        std::to_string(kMaxWideDocumentBytes >> 20) +
                        " MB, mucho más que cualquier exportación de Séneca; no se lee. Use la "
                        "exportación tal como la descargó de Séneca (en UTF-8 o ISO-8859-1).");
  const std::size_t size = text.Size();
  std::size_t i = 0;
  // A byte-order mark reads as non-ASCII; white space may come before the declaration.
  while (i < size && i < 4 &&
         (text.At(i) == '\x80' || text.At(i) == ' ' || text.At(i) == '\n' || text.At(i) == '\r' ||
          text.At(i) == '\t'))
    ++i;
  if (i >= size || text.At(i) != '<') RefuseEncoding(name, "");
  const std::size_t width = text.Width();
  // The declaration, if any: <?xml ... encoding="NAME" ... ?>
  std::string head;
  for (std::size_t k = i; k < size && k < i + 512; ++k) {
    head += text.At(k);
    if (text.At(k) == '>') break;
  }
  if (!head.starts_with("<?xml")) return;
  const std::size_t key = head.find("encoding");
  if (key == std::string::npos) return;
  std::size_t open = head.find_first_of("\"'", key);
  if (open == std::string::npos) return;
  const std::size_t close = head.find(head[open], open + 1);
  if (close == std::string::npos) return;
  const std::string encoding = head.substr(open + 1, close - open - 1);
  if (!ReadableEncoding(encoding, width)) RefuseEncoding(name, encoding);
}

// The text of a document whose code units are single bytes, read as CodeUnits reads any:
// a byte that is not ASCII never equals what the scan below looks for, so it needs no
// translating. A region's result is tens of megabytes, most of it tags.
class ByteUnits {
 public:
  explicit ByteUnits(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Size() const { return bytes_.size(); }
  char At(std::size_t i) const { return bytes_[i]; }
  std::size_t Find(char c, std::size_t from) const { return FindByte(bytes_, c, from); }

 private:
  std::string_view bytes_;
};

// True when some start tag holds more than kMaxAttributesPerElement attributes (counted
// by their "=" outside quoted values). One pass over the text; comments, CDATA sections,
// processing instructions and declarations are stepped over.
template <typename Units>
bool HasElementWithTooManyAttributes(const Units& text) {
  const std::size_t size = text.Size();
  auto startsAt = [&](std::size_t i, std::string_view word) {
    if (i + word.size() > size) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (text.At(i + k) != word[k]) return false;
    return true;
  };
  auto skipPast = [&](std::size_t i, std::string_view end) {
    while (i < size && !startsAt(i, end)) ++i;
    return i + end.size();
  };
  for (std::size_t i = text.Find('<', 0); i < size; i = text.Find('<', i + 1)) {
    if (startsAt(i, "<!--")) {
      i = skipPast(i + 4, "-->") - 1;
    } else if (startsAt(i, "<![CDATA[")) {
      i = skipPast(i + 9, "]]>") - 1;
    } else if (startsAt(i, "<?")) {
      i = skipPast(i + 2, "?>") - 1;
    } else if (i + 1 < size && text.At(i + 1) != '/' && text.At(i + 1) != '!') {
      std::size_t attributes = 0;
      char quote = 0;
      for (++i; i < size; ++i) {
        const char c = text.At(i);
        if (quote != 0) {
          // To the end of the value at once: the values are most of a tag.
          i = text.Find(quote, i);
          if (i >= size) break;
          quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          if (++attributes > kMaxAttributesPerElement) return true;
        } else if (c == '>' || c == '<') {
          break;
        }
      }
      if (i < size && text.At(i) == '<') --i;  // a broken tag: the parser will say so
    }
  }
  return false;
}

bool HasElementWithTooManyAttributes(std::string_view bytes) {
  const CodeUnits units(bytes);
  return units.Width() == 1 ? HasElementWithTooManyAttributes(ByteUnits(bytes))
                            : HasElementWithTooManyAttributes(units);
}

std::unique_ptr<xmlParserCtxt, ParserContextFree> NewContext() {
  std::unique_ptr<xmlParserCtxt, ParserContextFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw TravalenError("No queda memoria para leer el documento XML.");
  ctxt->sax->internalSubset = StopAtDocumentType;
  return ctxt;
}

// The whole file, refused when it is too large to parse.
std::string ReadDocumentFile(const std::filesystem::path& file) {
  const std::string name = PathUtf8(file);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TravalenError("No se puede abrir el archivo " + Utf8Name(name) + ".");
  // Read into one buffer of the file's size: the document is held once, not once per
  // copy, and a file too large to parse is refused before a byte of it is read.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (!error && size > kMaxDocumentBytes) RefuseTooLarge(name);
  std::string bytes;
  if (!error) bytes.reserve(static_cast<std::size_t>(size));
  std::array<char, 1 << 16> chunk{};
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    // The file may grow while it is read.
    if (bytes.size() > kMaxDocumentBytes) RefuseTooLarge(name);
  }
  if (in.bad()) throw TravalenError("No se puede leer el archivo " + Utf8Name(name) + ".");
  return bytes;
}

// The visit of the parse under way, or the store a whole load keeps the records in:
// libxml2 calls back with its parser context only, and a parse runs on one thread from
// start to end.
thread_local const SenecaDocument::RecordVisit* tVisit = nullptr;
thread_local RecordStore* tStore = nullptr;
// What the visit threw: it may not cross libxml2, which is C. The parse stops, and it is
// thrown again once libxml2 has returned.
thread_local std::exception_ptr tVisitFailure;
// The record read last, emptied: it goes once the parser is past it (see EndElementReading).
thread_local xmlNode* tEmptied = nullptr;

class ReadingRecords {
 public:
  ReadingRecords(const SenecaDocument::RecordVisit* visit, RecordStore* store) {
    tVisit = visit;
    tStore = store;
    tVisitFailure = nullptr;
    tEmptied = nullptr;
  }
  ~ReadingRecords() {
    tVisit = nullptr;
    tStore = nullptr;
    tVisitFailure = nullptr;
    tEmptied = nullptr;
  }
  // Throws again what the visit threw, if it did.
  void RethrowFailure() const {
    if (tVisitFailure) std::rethrow_exception(tVisitFailure);
  }
  // Drops the last record emptied, once the parse is over and the document whole.
  void DropLastEmptied() const {
    if (tEmptied == nullptr) return;
    xmlUnlinkNode(tEmptied);
    xmlFreeNode(tEmptied);
    tEmptied = nullptr;
  }
  ReadingRecords(const ReadingRecords&) = delete;
  ReadingRecords& operator=(const ReadingRecords&) = delete;
};

// The block `node` is a record of, when it is one: /SERVICIO/BLOQUE_DATOS/grupo_datos/
// grupo_datos, the way Blocks and SelectBlockRecords find them.
xmlNode* BlockOfRecord(xmlNode* node) {
  if (!IsElement(node, "grupo_datos")) return nullptr;
  xmlNode* block = node->parent;
  if (block == nullptr || !IsElement(block, "grupo_datos")) return nullptr;
  xmlNode* container = block->parent;
  if (container == nullptr || !IsElement(container, "BLOQUE_DATOS")) return nullptr;
  xmlNode* root = container->parent;
  if (root == nullptr || root->parent == nullptr || root->parent->type != XML_DOCUMENT_NODE ||
      !IsElement(root, "SERVICIO"))
    return nullptr;
  return block;
}

// Whether `block` is the first child of the first BLOQUE_DATOS, where the academic year is.
bool HoldsTheYear(const xmlNode* block) {
  const xmlNode* container = block->parent;
  for (const xmlNode* first = container->parent->children; first != nullptr; first = first->next)
    if (IsElement(first, "BLOQUE_DATOS")) return first == container && container->children == block;
  return false;
}

void EndElementReading(void* context, const xmlChar* localName, const xmlChar* prefix,
                       const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  xmlNode* closing = ctxt->node;
  xmlSAX2EndElementNs(context, localName, prefix, uri);
  if (closing == nullptr) return;
  xmlNode* block = BlockOfRecord(closing);
  if (block == nullptr) return;
  // As the whole document will be once it is read.
  DropWhiteSpaceNodes(closing);
  try {
    if (tStore != nullptr) tStore->Add(block, closing);
    if (tVisit != nullptr) {
      xmlChar* seq = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
      const std::string seqText = seq != nullptr ? reinterpret_cast<const char*>(seq) : "";
      xmlFree(seq);
      (*tVisit)(seqText, closing);
    }
  } catch (...) {
    tVisitFailure = std::current_exception();
    xmlStopParser(ctxt);
    return;
  }
  if (HoldsTheYear(block)) return;
  // The parser is done with the record's values. The element itself stays until the next
  // record is read, so that nothing the parser may still point at goes; then it goes too:
  // a region's export has forty thousand records.
  xmlFreeNodeList(closing->children);
  closing->children = nullptr;
  closing->last = nullptr;
  if (tEmptied != nullptr) {
    xmlUnlinkNode(tEmptied);
    xmlFreeNode(tEmptied);
  }
  tEmptied = closing;
}

// libxml2 reports a byte its encoding cannot convert twice: to the parser, which our
// message names, and on standard error, in English, from the layer that reads the input.
// The second is silenced while a document is read.
void IgnoreMessage(void*, const char*, ...) {}

class QuietLibxml2 {
 public:
  QuietLibxml2() : saved_(xmlGenericError), savedContext_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
  }
  ~QuietLibxml2() { xmlSetGenericErrorFunc(savedContext_, saved_); }
  QuietLibxml2(const QuietLibxml2&) = delete;
  QuietLibxml2& operator=(const QuietLibxml2&) = delete;

 private:
  xmlGenericErrorFunc saved_;
  void* savedContext_;
};

// Hands libxml2 the document piece by piece from where it already is: given the bytes
// whole, libxml2 2.9 first copies them into a buffer of its own, tens of megabytes for a
// region's result.
struct BytesSource {
  std::string_view rest;
};

int ReadFromBytes(void* context, char* buffer, int length) {
  auto* source = static_cast<BytesSource*>(context);
  const std::size_t count = std::min(source->rest.size(), static_cast<std::size_t>(length));
  std::memcpy(buffer, source->rest.data(), count);
  source->rest.remove_prefix(count);
  return static_cast<int>(count);
}

int CloseBytes(void*) { return 0; }

xmlDoc* ReadBytes(xmlParserCtxt* ctxt, std::string_view bytes, int options) {
  BytesSource source{bytes};
  const QuietLibxml2 quiet;
  return xmlCtxtReadIO(ctxt, ReadFromBytes, CloseBytes, &source, nullptr, nullptr, options);
}

// What every parse checks before libxml2 sees a byte.
void CheckBeforeParsing(std::string_view bytes, const std::string& name) {
  if (bytes.empty())
    throw TravalenError("El archivo " + Utf8Name(name) +
                        " está vacío. Vuelva a descargar la exportación de Séneca.");
  if (bytes.size() > kMaxDocumentBytes) RefuseTooLarge(name);
  RegisterXmlEncodings();
  RefuseUnreadableEncoding(bytes, name);
  if (HasElementWithTooManyAttributes(bytes)) RefuseManyAttributes(name);
}

// A streamed reading under way: libxml2 calls back with its parser context only, and a
// parse runs on one thread from start to end.
struct Streaming {
  DocumentEvents* events;
  std::exception_ptr failure;  // what `events` threw: it may not cross libxml2, which is C
  bool documentType = false;
};
thread_local Streaming* tStreaming = nullptr;

// Runs `step` with the events of the reading; what it throws stops the parse and is
// thrown again once libxml2 has returned.
template <typename Step>
void Streamed(void* context, Step step) {
  try {
    step(*tStreaming->events);
  } catch (...) {
    tStreaming->failure = std::current_exception();
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
  }
}

void StreamStartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                        const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                        const xmlChar** attributes) {
  Streamed(context, [&](DocumentEvents& events) {
    events.StartElement(ElementStart(localName, prefix, uri, attributeCount, attributes));
  });
}

void StreamEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  Streamed(context, [](DocumentEvents& events) { events.EndElement(); });
}

std::string_view View(const xmlChar* text, int length) {
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)};
}

void StreamText(void* context, const xmlChar* text, int length) {
  Streamed(context, [&](DocumentEvents& events) { events.Text(View(text, length), false); });
}

void StreamCdata(void* context, const xmlChar* text, int length) {
  Streamed(context, [&](DocumentEvents& events) { events.Text(View(text, length), true); });
}

void StreamComment(void* context, const xmlChar*) {
  Streamed(context, [](DocumentEvents& events) { events.Other(); });
}

void StreamInstruction(void* context, const xmlChar*, const xmlChar*) {
  Streamed(context, [](DocumentEvents& events) { events.Other(); });
}

// As StopAtDocumentType, with no document to record the declaration in.
void StreamDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  tStreaming->documentType = true;
  xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

bool SameText(const xmlChar* text, const char* name) {
  return text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), name) == 0;
}

}  // namespace

bool ElementStart::Is(const char* name) const {
  return prefix_ == nullptr && uri_ == nullptr && SameText(name_, name);
}

std::optional<std::string_view> ElementStart::NoNamespaceAttribute(const char* name) const {
  for (int i = 0; i < count_; ++i) {
    const xmlChar* const* attribute = attributes_ + 5 * i;
    if (attribute[1] == nullptr && attribute[2] == nullptr && SameText(attribute[0], name))
      return std::string_view(reinterpret_cast<const char*>(attribute[3]),
                              static_cast<std::size_t>(attribute[4] - attribute[3]));
  }
  return std::nullopt;
}

std::optional<std::string_view> ElementStart::FirstAttribute(const char* name) const {
  for (int i = 0; i < count_; ++i) {
    const xmlChar* const* attribute = attributes_ + 5 * i;
    // A prefix without a namespace stays part of the name ("x:nombre_dato").
    if (!(attribute[1] != nullptr && attribute[2] == nullptr) && SameText(attribute[0], name))
      return std::string_view(reinterpret_cast<const char*>(attribute[3]),
                              static_cast<std::size_t>(attribute[4] - attribute[3]));
  }
  return std::nullopt;
}

std::string SenecaDocument::ReadFile(const std::filesystem::path& file) {
  return ReadDocumentFile(file);
}

void SenecaDocument::Stream(const std::filesystem::path& file, DocumentEvents& events) {
  Stream(ReadDocumentFile(file), PathUtf8(file), events);
}

void SenecaDocument::Stream(std::string_view bytes, const std::string& name,
                            DocumentEvents& events) {
  CheckBeforeParsing(bytes, name);
  auto ctxt = NewContext();
  // Nothing of the tree builder: no document, no nodes. White space between elements
  // comes as text (there is no tree to tell it from content), as it would in a text node
  // that the tree reading then drops.
  xmlSAXHandler& sax = *ctxt->sax;
  sax.startDocument = nullptr;
  sax.endDocument = nullptr;
  sax.startElement = nullptr;
  sax.endElement = nullptr;
  sax.reference = nullptr;
  sax.startElementNs = StreamStartElement;
  sax.endElementNs = StreamEndElement;
  sax.characters = StreamText;
  sax.ignorableWhitespace = StreamText;
  sax.cdataBlock = StreamCdata;
  sax.comment = StreamComment;
  sax.processingInstruction = StreamInstruction;
  sax.internalSubset = StreamDocumentType;
  Streaming streaming{&events, nullptr};
  tStreaming = &streaming;
  struct Done {
    ~Done() { tStreaming = nullptr; }
  } done;
  // Without XML_PARSE_NOBLANKS, which would send white space to a handler of its own.
  constexpr int kStreamOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  xmlDoc* parsed = ReadBytes(ctxt.get(), bytes, kStreamOptions);
  xmlFreeDoc(parsed);  // none is built; freed all the same should libxml2 start one
  if (streaming.failure) std::rethrow_exception(streaming.failure);
  if (streaming.documentType || ctxt->errNo == XML_ERR_USER_STOP) RefuseDocumentType(name);
  if (!ctxt->wellFormed) throw TravalenError(ParseErrorText(xmlCtxtGetLastError(ctxt.get()), name));
}

std::unique_ptr<SenecaDocument> SenecaDocument::Load(const std::filesystem::path& file) {
  return Parse(ReadDocumentFile(file), PathUtf8(file), nullptr);
}

std::unique_ptr<SenecaDocument> SenecaDocument::Load(const std::filesystem::path& file,
                                                     const RecordVisit& visit) {
  return Parse(ReadDocumentFile(file), PathUtf8(file), &visit);
}

std::unique_ptr<SenecaDocument> SenecaDocument::Parse(std::string_view bytes,
                                                      const std::string& name) {
  return Parse(bytes, name, nullptr);
}

std::unique_ptr<SenecaDocument> SenecaDocument::Parse(std::string_view bytes,
                                                      const std::string& name,
                                                      const RecordVisit* visit) {
  CheckBeforeParsing(bytes, name);
  auto ctxt = NewContext();
  ctxt->sax->endElementNs = EndElementReading;
  // Loaded whole, the records are kept as names and texts; loaded record by record, the
  // visit takes what it needs and nothing is kept.
  auto store = visit == nullptr ? std::make_unique<RecordStore>() : nullptr;
  const ReadingRecords reading(visit, store.get());
  xmlDoc* parsed = ReadBytes(ctxt.get(), bytes, kParseOptions);
  try {
    reading.RethrowFailure();
  } catch (...) {
    xmlFreeDoc(parsed);
    throw;
  }
  DocPtr doc = ParseChecked(ctxt.get(), parsed, name);
  reading.DropLastEmptied();
  return std::unique_ptr<SenecaDocument>(new SenecaDocument(doc.release(), name, std::move(store)));
}

SenecaDocument::SenecaDocument(xmlDoc* doc, std::string name, std::unique_ptr<RecordStore> records)
    : doc_(doc), name_(std::move(name)), records_(std::move(records)) {}

SenecaDocument::~SenecaDocument() { xmlFreeDoc(doc_); }

bool IsElement(const xmlNode* node, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

}  // namespace travalen
