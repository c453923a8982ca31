// A loaded Séneca document and the reading of its blocks, records and values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace travalen {

class RecordStore;

// Owns a libxml2 document. Loading never touches the network and never loads a DTD or
// an external entity; text nodes made only of white space are dropped, as the Windows
// XML service does by default. Loaded whole, the records' values are kept apart from the
// tree (RecordStore) and read through BlockReader; the tree keeps everything else.
class DocumentEvents;

class SenecaDocument {
 public:
  // Throws TravalenError naming the file, the line and the parser's message when the
  // file cannot be read or is not well-formed XML; naming the file when it is empty,
  // larger than 2 GB, or carries a DOCTYPE (entities or a DTD), which is refused unread.
  static std::unique_ptr<SenecaDocument> Load(const std::filesystem::path& file);
  // The same from bytes in memory; `name` stands for the file in messages.
  static std::unique_ptr<SenecaDocument> Parse(std::string_view bytes, const std::string& name);

  // A record (a "grupo_datos" of a block of /SERVICIO/BLOQUE_DATOS) and the "seq" of its
  // block.
  using RecordVisit = std::function<void(const std::string& seq, xmlNode* record)>;
  // Loads as Load does, handing every record to `visit` as soon as its end tag is read,
  // in document order; its values are dropped afterwards, so that a region's export never
  // stands whole in memory. The records of the first child of the first BLOQUE_DATOS stay
  // (the academic year is read from there), and so does everything outside the records.
  static std::unique_ptr<SenecaDocument> Load(const std::filesystem::path& file,
                                              const RecordVisit& visit);
  // The same from bytes in memory, visiting when `visit` is given.
  static std::unique_ptr<SenecaDocument> Parse(std::string_view bytes, const std::string& name,
                                               const RecordVisit* visit);

  // Reads the file as Load does, with the same refusals and the same messages, but
  // builds no tree: what the parser meets is handed to `events` as it comes. A result
  // of a region, a million values, is read in about the time libxml2 takes to parse it.
  static void Stream(const std::filesystem::path& file, DocumentEvents& events);
  // The same from bytes in memory; `name` stands for the file in messages.
  static void Stream(std::string_view bytes, const std::string& name, DocumentEvents& events);
  // The bytes of a document's file, read as Load reads them: the file is closed once they
  // are. Throws TravalenError naming the file when it cannot be read or is too large.
  static std::string ReadFile(const std::filesystem::path& file);

  ~SenecaDocument();
  SenecaDocument(const SenecaDocument&) = delete;
  SenecaDocument& operator=(const SenecaDocument&) = delete;

  const std::string& Name() const { return name_; }
  // The document itself, for the writer of the import document, which rebuilds it. Its
  // records are gone once read (but for those of the block that holds the year).
  xmlDoc* Raw() const { return doc_; }
  // The records' values of a document loaded whole; null for one loaded record by record.
  const RecordStore* Records() const { return records_.get(); }

 private:
  SenecaDocument(xmlDoc* doc, std::string name, std::unique_ptr<RecordStore> records);
  xmlDoc* doc_;
  std::string name_;
  std::unique_ptr<RecordStore> records_;
};

// An element as a streamed reading meets its start tag. Names and values are UTF-8; they
// stay valid only during the call that hands them over.
class ElementStart {
 public:
  ElementStart(const unsigned char* name, const unsigned char* prefix, const unsigned char* uri,
               int attributeCount, const unsigned char** attributes)
      : name_(name), prefix_(prefix), uri_(uri), count_(attributeCount), attributes_(attributes) {}

  // The element is named `name`, without prefix or namespace, as IsElement sees it.
  bool Is(const char* name) const;
  // The value of the attribute `name` that has no namespace, as xmlGetNoNsProp reads it;
  // null when there is none.
  std::optional<std::string_view> NoNamespaceAttribute(const char* name) const;
  // The value of the first attribute called `name`, in a namespace or not (an undeclared
  // prefix makes it another name), as a walk over a tree node's attributes finds it;
  // null when there is none. Only compared with plain names: a value holding "&" may
  // keep it as "&#38;".
  std::optional<std::string_view> FirstAttribute(const char* name) const;

 private:
  const unsigned char* name_;
  const unsigned char* prefix_;
  const unsigned char* uri_;
  int count_;
  const unsigned char** attributes_;  // five pointers per attribute, as libxml2 gives them
};

// What a streamed reading (SenecaDocument::Stream) is told, in document order. A tree
// read the same way would hold a text node for each run of Text between two other
// events.
class DocumentEvents {
 public:
  virtual ~DocumentEvents() = default;
  virtual void StartElement(const ElementStart& element) = 0;
  virtual void EndElement() = 0;
  // A piece of text of the element open, UTF-8, or of a CDATA section (`cdata`).
  virtual void Text(std::string_view text, bool cdata) = 0;
  // A comment or a processing instruction inside the element open.
  virtual void Other() {}
};

// `node` is an element named `name`, without namespace, as every element of a Séneca
// document is; false for null.
bool IsElement(const xmlNode* node, const char* name);

// The text of an element: every text node beneath it joined, comments excluded,
// converted to 8-bit text, not stripped.
std::string ElementText8(const xmlNode* node);
// The same in UTF-8, as libxml2 holds it.
std::string ElementTextUtf8(const xmlNode* node);

// The "nombre_dato" of a value without a copy: the writer of these files sets it as plain
// text. Null when the value has none or an unusual one (an entity, several text nodes).
const char* DatoName(const xmlNode* value);

// The names real files give the values a step reads, position by position, for the blocks
// read record by record; null for a block read by position only (the first two blocks,
// which the calendar step reads whatever their name, and any block not listed).
const std::vector<const char*>* UsualValueNames(const std::string& seq);

// A block whose records carry the named values in another order than the usual one.
struct BlockValueOrder {
  std::string seq;
  std::vector<std::string> found;  // the names of the first such record, in its order (UTF-8)
  std::vector<std::string> usual;  // the usual names, by position
};

// Every block of the document, once and in document order of its first such record, in
// which a record holds a value of a usual name at another position than the usual one.
std::vector<BlockValueOrder> BlocksInAnotherOrder(const SenecaDocument& doc);

// Whether /SERVICIO/BLOQUE_DATOS has a block whose "seq" is `seq`, with records or not.
bool HasBlock(const SenecaDocument& doc, const std::string& seq);

// The block of the timetable the import document carries: a document that has it is a
// result of importar, not an export.
inline constexpr const char* kImportTimetableBlock = "HORARIOS_REGULARES";

// The reading references of one step: the records of the block being read, the record
// being read and its values. A value is taken by its name ("nombre_dato") where the record
// names it, else by its position: regional systems write some blocks in another order.
class BlockReader {
 public:
  explicit BlockReader(const SenecaDocument& doc) : doc_(&doc) {}
  // A reader of single records only (SelectRecord).
  BlockReader() = default;

  // The records ("grupo_datos" children) of every block whose "seq" equals `seq`
  // exactly, in document order; gives their number.
  std::size_t SelectBlockRecords(const std::string& seq);
  // The blocks themselves, whatever their "seq", as records (the calendar step reads
  // the "dato" children of the first two blocks).
  std::size_t SelectAllBlocks();
  // `record` alone, of a block whose "seq" is `seq`, as the current record; gives the
  // number of its "dato" children.
  std::size_t SelectRecord(const std::string& seq, xmlNode* record);
  // Makes record `index` current and gives the number of its "dato" children.
  std::size_t RecordValues(std::size_t index);
  // The text of value `position` of the current record, in 8-bit text, without leading
  // and trailing blanks: the first "dato" whose "nombre_dato" is the usual name of that
  // position in this block, else the "dato" at that position. A position beyond the
  // record's last value reads as empty.
  std::string ValueText(std::size_t position) const;
  // The text of the first "dato" named `name`, read the same way; empty when the record
  // has none of that name.
  std::string NamedValueText(const char* name) const;

  // The number of "dato" children of the current record.
  std::size_t ValueCount() const { return valueNames_.size(); }

  // Records with fewer values than this are skipped by every step but the time slots.
  static constexpr std::size_t kMinimumValues = 2;

 private:
  friend std::vector<BlockValueOrder> BlocksInAnotherOrder(const SenecaDocument& doc);
  // The records of `block`, whose "seq" is `seq`, as SelectBlockRecords does for each.
  std::size_t SelectRecordsOf(const xmlNode* block, const std::string& seq);

  // A record of the tree (a block, a record visited) or of the document's RecordStore.
  struct Record {
    const xmlNode* node;
    std::uint32_t stored;
  };
  const SenecaDocument* doc_ = nullptr;
  const std::vector<const char*>* names_ = nullptr;  // of the block selected
  std::vector<Record> records_;
  // The values of the current record: their nodes for a record of the tree, else their
  // texts in the store (UTF-8).
  std::vector<const xmlNode*> valueNodes_;
  std::vector<std::string_view> valueTexts_;
  std::vector<const char*> valueNames_;  // "nombre_dato" of each value; null when none
  std::string Value(std::size_t at) const;
};

}  // namespace travalen
