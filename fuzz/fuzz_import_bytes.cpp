// Fuzz target, differential: any 8-bit texts as the "seq" of teacher and activity blocks and
// as the names and texts of their values, in any encoding the import document may be
// written in. The bytes written block by block must be the ones libxml2 writes for the
// whole tree (when the linked libxml2 is the line whose escaping our writer copies), and
// libxml2 must read back every text as it was given.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exchange/Text8.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

using namespace travalen;

namespace {

// The declarations the writer writes itself, and some libxml2 writes for it.
constexpr const char* kDeclarations[] = {
    "",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<?xml version=\"1.0\" encoding=\"utf8\"?>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
    "<?xml version=\"1.0\" encoding=\"iso-latin-1\"?>",
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
    "<?xml version=\"1.0\" encoding=\"cp1252\"?>",
    "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>",
};

struct Value {
  std::string name, text;
};
struct Block {
  std::string seq;
  std::vector<Value> values;
  std::vector<Block> activities;
};

// Texts as the tables give them: control characters other than tab, line feed and
// carriage return never reach the writer (they stop the run), so they become letters here.
std::string TableText(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') c = static_cast<char>('a' + byte);
  }
  return text;
}

// The input cut at each NUL: the first byte picks the declaration, then texts in turn for a
// block's "seq", a value's name and text; a text starting with '+' opens an activity block
// in the teacher block, one starting with '-' a new teacher block.
std::vector<Block> BlocksOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      texts.emplace_back();
    else
      texts.back() += static_cast<char>(data[i]);
  }
  std::vector<Block> blocks;
  Block* open = nullptr;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string text = TableText(texts[i]);
    if (open == nullptr || (!text.empty() && text[0] == '-')) {
      blocks.push_back({text, {}, {}});
      open = &blocks.back();
    } else if (!text.empty() && text[0] == '+') {
      blocks.back().activities.push_back({text, {}, {}});
      open = &blocks.back().activities.back();
    } else {
      // A name is never empty in our documents.
      open->values.push_back(
          {text.empty() ? "X" : text, i + 1 < texts.size() ? TableText(texts[++i]) : ""});
    }
  }
  return blocks;
}

std::string Input(const char* declaration) {
  return std::string(declaration) + "<SERVICIO><BLOQUE_DATOS><g>2023</g></BLOQUE_DATOS></SERVICIO>";
}

std::string Whole(const std::string& input, const std::vector<Block>& blocks) {
  auto doc = SenecaDocument::Parse(input, "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "fecha", blocks.size());
  auto add = [](auto& self, xmlNode* parent, const Block& block, bool teacher) -> void {
    xmlNode* element = AppendElement(parent, "grupo_datos");
    SetAttribute(element, "seq", block.seq);
    if (teacher) SetAttribute(element, "registros", std::to_string(block.activities.size()));
    for (const Value& value : block.values) AppendDato(element, value.name.c_str(), value.text);
    for (const Block& activity : block.activities) self(self, element, activity, false);
  };
  for (const Block& block : blocks) add(add, timetable, block, true);
  return SerializeImportDocument(doc->Raw());
}

std::string Streamed(const std::string& input, const std::vector<Block>& blocks) {
  auto doc = SenecaDocument::Parse(input, "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "fecha", blocks.size());
  StreamedImportDocument stream(doc->Raw(), timetable);
  auto add = [&](auto& self, const Block& block, bool teacher) -> void {
    const std::size_t activities = block.activities.size();
    stream.Open(block.seq, teacher ? &activities : nullptr);
    for (const Value& value : block.values) stream.Dato(value.name.c_str(), value.text);
    for (const Block& activity : block.activities) self(self, activity, false);
    stream.Close();
  };
  for (const Block& block : blocks) add(add, block, true);
  return stream.Finish();
}

std::string Text(xmlChar* text) {
  std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

std::vector<xmlNode*> Elements(xmlNode* parent) {
  std::vector<xmlNode*> elements;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
  return elements;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

void RequireReadBack(xmlNode* element, const Block& block) {
  Require(Text(xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>("seq"))) ==
          Cp1252ToUtf8(block.seq));
  const std::vector<xmlNode*> children = Elements(element);
  Require(children.size() == block.values.size() + block.activities.size());
  for (std::size_t i = 0; i < block.values.size(); ++i) {
    Require(Text(xmlGetNoNsProp(children[i], reinterpret_cast<const xmlChar*>("nombre_dato"))) ==
            Cp1252ToUtf8(block.values[i].name));
    Require(Text(xmlNodeGetContent(children[i])) == Cp1252ToUtf8(block.values[i].text));
  }
  for (std::size_t i = 0; i < block.activities.size(); ++i)
    RequireReadBack(children[block.values.size() + i], block.activities[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* declaration = kDeclarations[data[0] % std::size(kDeclarations)];
  const std::vector<Block> blocks = BlocksOf(data + 1, size - 1);
  const std::string input = Input(declaration);
  const std::string streamed = Streamed(input, blocks);
  if (std::strncmp(xmlParserVersion, "209", 3) == 0) Require(streamed == Whole(input, blocks));

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(streamed.data(), static_cast<int>(streamed.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  Require(doc != nullptr);
  const std::vector<xmlNode*> frame = Elements(Elements(xmlDocGetRootElement(doc.get())).at(0));
  Require(frame.size() == 2);
  const std::vector<xmlNode*> teachers = Elements(frame[1]);
  Require(teachers.size() == blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) RequireReadBack(teachers[i], blocks[i]);
  return 0;
}
