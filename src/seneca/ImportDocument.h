// The Séneca import document: its frame around the timetable, and writing it to bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seneca/TimetableBytes.h"

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace travalen {

// The academic year of a loaded Séneca export: the text of the first child element of
// /SERVICIO/BLOQUE_DATOS in 8-bit text, cut to its first four bytes. Throws TravalenError
// naming `fileName` when the document has no such block or the block has no child.
std::string AcademicYear(const xmlDoc* doc, const std::string& fileName);

// Throws away the document's root element with everything in it and appends a new root
// "SERVICIO" with BLOQUE_DATOS, the year block and an empty timetable block counting
// `teacherCount` teachers. Every other top-level node (comments, processing instructions)
// stays where it was. Texts are 8-bit. Gives the timetable block, owned by `doc`.
xmlNode* BuildImportFrame(xmlDoc* doc, const std::string& academicYear, const std::string& fecha,
                          std::size_t teacherCount);

// A new element `name` appended to `parent`, owned by the document.
xmlNode* AppendElement(xmlNode* parent, const char* name);
// Sets attribute `name` to the 8-bit text `value`, after the attributes already set.
void SetAttribute(xmlNode* element, const char* name, const std::string& value);
// Appends <dato nombre_dato="name">text</dato> to `block`; `text` is 8-bit.
void AppendDato(xmlNode* block, const char* name, const std::string& text);

// The whole document as bytes in the encoding its XML declaration names, with that
// declaration; UTF-8 with a declaration when the loaded file had none. No indentation
// is added. Throws TravalenError when the encoding cannot be written.
std::string SerializeImportDocument(xmlDoc* doc);

// Told every block and value the import document is given, as they are given: the
// texts in 8 bits, before any escaping or encoding.
class WrittenBlocks {
 public:
  virtual ~WrittenBlocks() = default;
  // `registros`: how many blocks the one opened holds, when it says so.
  virtual void Open(std::string_view seq, const std::size_t* registros) = 0;
  virtual void Dato(const char* name, std::string_view text8) = 0;
  virtual void Close() = 0;
};

// Writes the import document block by block, so that a region's timetable never has to
// stand in memory as a tree: the frame is written by libxml2 at once around the empty
// timetable block, and in UTF-8, ISO-8859-1 and Windows-1252 (TimetableBytes) we write
// each block's bytes ourselves, with libxml2's escaping, into its place. In any other
// encoding the blocks are built as a tree and the whole document is written once by
// libxml2 at the end. Either way the bytes are the ones SerializeImportDocument gives for
// the whole tree.
class StreamedImportDocument {
 public:
  // `timetableBlock` is the empty block BuildImportFrame gave for `doc`.
  StreamedImportDocument(xmlDoc* doc, xmlNode* timetableBlock);

  // A block "grupo_datos" inside the one open (the timetable block at first), with its
  // "seq" and, when given, "registros"; both texts 8-bit.
  void Open(std::string_view seq, const std::size_t* registros = nullptr);
  // <dato nombre_dato="name">text</dato> in the block open; `text8` is 8-bit.
  void Dato(const char* name, std::string_view text8);
  // Closes the block open.
  void Close();

  // Room for about `blockBytes` bytes of blocks: a hint, so that a region's document is
  // not copied again each time it outgrows its buffer.
  void Reserve(std::size_t blockBytes);

  // Tells `listener` (which must outlive the writing) every block and value from here on.
  void TellWrittenBlocks(WrittenBlocks* listener) { listener_ = listener; }

  // True when we write the blocks' bytes ourselves.
  bool WritesBlockBytes() const { return direct_.has_value(); }

  // The whole document; nothing may be written afterwards.
  std::string Finish();

 private:
  xmlDoc* doc_;
  xmlNode* timetable_;
  std::string bytes_;  // everything written so far, when we write the bytes
  std::string tail_;   // what follows the timetable block's children
  std::optional<BlockBytesWriter> direct_;
  std::vector<xmlNode*> open_;  // the blocks open, when built as a tree
  WrittenBlocks* listener_ = nullptr;
};

// Where the result of importing `xmlFile` goes: "ResultadoVelmora" followed by the
// file's own name, in the same folder.
std::filesystem::path ImportResultPath(const std::filesystem::path& xmlFile);

}  // namespace travalen
