// Building the frame of the Séneca import document and writing it in its own encoding.
#include "seneca/ImportDocument.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>

#include "exchange/Text8.h"
#include "exchange/TravalenError.h"
#include "seneca/SenecaDocument.h"
#include "seneca/XmlEncodings.h"

namespace travalen {

namespace {

// The year is the first calendar year of the course, "2023" for 2023/24.
constexpr std::size_t kAcademicYearLength = 4;

// An import document that Séneca accepts carries an empty namespace and these fixed
// header values; "fecha" is the moment of the run.
constexpr const char* kModulo = "HORARIOS";
constexpr const char* kTipo = "I";
constexpr const char* kAutor = "VELMORA";

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

const xmlNode* FirstChildElement(const xmlNode* parent, const char* name) {
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (IsElement(child, name)) return child;
  return nullptr;
}

xmlNode* NewElement(xmlDoc* doc, const char* name) {
  xmlNode* element = xmlNewDocNode(doc, nullptr, Xml(name), nullptr);
  if (element == nullptr) throw TravalenError("No queda memoria para crear el documento XML.");
  return element;
}

void AppendOrFree(xmlNode* parent, xmlNode* child) {
  if (xmlAddChild(parent, child) == nullptr) {
    xmlFreeNode(child);
    throw TravalenError("No queda memoria para crear el documento XML.");
  }
}

}  // namespace

std::string AcademicYear(const xmlDoc* doc, const std::string& fileName) {
  const xmlNode* root = xmlDocGetRootElement(doc);
  const xmlNode* container =
      IsElement(root, "SERVICIO") ? FirstChildElement(root, "BLOQUE_DATOS") : nullptr;
  if (container == nullptr)
    throw TravalenError("El archivo «" + fileName +
                        "» no es una exportación de Séneca: le falta /SERVICIO/BLOQUE_DATOS, "
                        "de donde se toma el año académico. Elija el XML que exportó Séneca.");
  // The first element: a comment or a processing instruction before it (an editor's note,
  // a tool's mark) is no part of the year.
  const xmlNode* yearBlock = container->children;
  while (yearBlock != nullptr && yearBlock->type != XML_ELEMENT_NODE) yearBlock = yearBlock->next;
  if (yearBlock == nullptr)
    throw TravalenError("El bloque BLOQUE_DATOS del archivo «" + fileName +
                        "» está vacío y no trae el año académico. Elija el XML completo que "
                        "exportó Séneca.");
  std::string year = ElementText8(yearBlock);
  // Cut after the conversion: the year is counted in characters of 8-bit text.
  if (year.size() > kAcademicYearLength) year.resize(kAcademicYearLength);
  return year;
}

xmlNode* AppendElement(xmlNode* parent, const char* name) {
  xmlNode* element = NewElement(parent->doc, name);
  AppendOrFree(parent, element);
  return element;
}

void SetAttribute(xmlNode* element, const char* name, const std::string& value) {
  if (xmlNewProp(element, Xml(name), Xml(Cp1252ToUtf8(value).c_str())) == nullptr)
    throw TravalenError("No queda memoria para crear el documento XML.");
}

void AppendDato(xmlNode* block, const char* name, const std::string& text) {
  xmlNode* dato = AppendElement(block, "dato");
  SetAttribute(dato, "nombre_dato", name);
  if (text.empty()) return;  // an empty value is an empty element, never a missing one
  xmlNode* content = xmlNewDocText(block->doc, Xml(Cp1252ToUtf8(text).c_str()));
  if (content == nullptr) throw TravalenError("No queda memoria para crear el documento XML.");
  AppendOrFree(dato, content);
}

xmlNode* BuildImportFrame(xmlDoc* doc, const std::string& academicYear, const std::string& fecha,
                          std::size_t teacherCount) {
  // Only the root goes: the declaration, comments and processing instructions around it
  // stay, and the new root takes the last place, after anything that followed the old one.
  if (xmlNode* oldRoot = xmlDocGetRootElement(doc)) {
    xmlUnlinkNode(oldRoot);
    xmlFreeNode(oldRoot);
  }
  xmlNode* servicio = NewElement(doc, "SERVICIO");
  AppendOrFree(reinterpret_cast<xmlNode*>(doc), servicio);
  SetAttribute(servicio, "modulo", kModulo);
  SetAttribute(servicio, "tipo", kTipo);
  SetAttribute(servicio, "autor", kAutor);
  SetAttribute(servicio, "fecha", fecha);

  xmlNode* blocks = AppendElement(servicio, "BLOQUE_DATOS");
  xmlNode* yearBlock = AppendElement(blocks, "grupo_datos");
  SetAttribute(yearBlock, "seq", "ANNO_ACADEMICO");
  AppendDato(yearBlock, "C_ANNO", academicYear);

  xmlNode* timetable = AppendElement(blocks, "grupo_datos");
  SetAttribute(timetable, "seq", "HORARIOS_REGULARES");
  SetAttribute(timetable, "registros", std::to_string(teacherCount));
  return timetable;
}

std::string SerializeImportDocument(xmlDoc* doc) {
  RegisterXmlEncodings();
  // Séneca's files declare ISO-8859-1; writing back in the declared encoding keeps the
  // declaration truthful. A file without a declaration is UTF-8 by the XML rules, and we
  // say so explicitly.
  const char* encoding =
      doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
  // Empty values are written as <dato ...></dato>, the way Séneca's own files spell them.
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  xmlSaveCtxt* save = buffer ? xmlSaveToBuffer(buffer.get(), encoding, XML_SAVE_NO_EMPTY) : nullptr;
  bool written = save != nullptr && xmlSaveDoc(save, doc) >= 0;
  if (save != nullptr) written = xmlSaveClose(save) >= 0 && written;
  if (!written)
    throw TravalenError(std::string("No se puede escribir el documento en la codificación «") +
                        encoding + "» que declara el archivo de Séneca.");
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

namespace {

// Unlikely to be in any document, and made only of ASCII so that every encoding writes
// it the same.
constexpr const char* kSpliceMark = "travalen:timetable-blocks-go-here";

}  // namespace

StreamedImportDocument::StreamedImportDocument(xmlDoc* doc, xmlNode* timetableBlock)
    : doc_(doc), timetable_(timetableBlock) {
  const std::optional<BlockEncoding> ours = BlockEncodingOf(
      doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8");
  if (!ours) return;  // built as a tree and written whole by Finish
  // The frame is written by the same code as a whole document, with a mark where the
  // teacher blocks go; cutting there gives the bytes before and after them.
  xmlNode* mark = xmlNewDocComment(doc, Xml(kSpliceMark));
  if (mark == nullptr) throw TravalenError("No queda memoria para crear el documento XML.");
  AppendOrFree(timetableBlock, mark);
  std::string frame;
  try {
    frame = SerializeImportDocument(doc);
  } catch (...) {
    xmlUnlinkNode(mark);
    xmlFreeNode(mark);
    throw;
  }
  xmlUnlinkNode(mark);
  xmlFreeNode(mark);
  const std::string serializedMark = std::string("<!--") + kSpliceMark + "-->";
  // From the end: the input's own comments stand before the new root and could, however
  // unlikely, spell the same mark; only the closing tags of the frame follow ours.
  const std::size_t at = frame.rfind(serializedMark);
  if (at == std::string::npos) return;  // never for these encodings; whole, to be safe
  tail_ = frame.substr(at + serializedMark.size());
  frame.resize(at);
  bytes_ = std::move(frame);
  direct_.emplace(bytes_, *ours);
}

void StreamedImportDocument::Reserve(std::size_t blockBytes) {
  if (direct_) bytes_.reserve(bytes_.size() + blockBytes + tail_.size());
}

void StreamedImportDocument::Open(std::string_view seq, const std::size_t* registros) {
  if (listener_ != nullptr) listener_->Open(seq, registros);
  if (direct_) {
    direct_->Open(seq, registros);
    return;
  }
  xmlNode* block = AppendElement(open_.empty() ? timetable_ : open_.back(), "grupo_datos");
  open_.push_back(block);
  SetAttribute(block, "seq", std::string(seq));
  if (registros != nullptr) SetAttribute(block, "registros", std::to_string(*registros));
}

void StreamedImportDocument::Dato(const char* name, std::string_view text8) {
  if (listener_ != nullptr) listener_->Dato(name, text8);
  if (direct_) {
    direct_->Dato(name, text8);
    return;
  }
  AppendDato(open_.back(), name, std::string(text8));
}

void StreamedImportDocument::Close() {
  if (listener_ != nullptr) listener_->Close();
  if (direct_) {
    direct_->Close();
    return;
  }
  open_.pop_back();
}

std::string StreamedImportDocument::Finish() {
  if (!direct_) return SerializeImportDocument(doc_);
  direct_.reset();
  bytes_ += tail_;
  tail_.clear();
  return std::move(bytes_);
}

std::filesystem::path ImportResultPath(const std::filesystem::path& xmlFile) {
  std::filesystem::path result = xmlFile.parent_path() / "ResultadoVelmora";
  result += xmlFile.filename();
  return result;
}

}  // namespace travalen
