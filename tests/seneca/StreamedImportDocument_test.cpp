// Writing the import document block by block gives the very bytes of libxml2 writing the
// whole tree, and libxml2 reads back every value as it was written.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>

#include <memory>
#include <string>
#include <vector>

#include "SenecaBuilder.h"
#include "exchange/Text8.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

namespace travalen::test {
namespace {

// Every 8-bit byte a table text can bring to the document: all but the control characters,
// which are refused before anything is written.
std::vector<unsigned char> TextBytes() {
  std::vector<unsigned char> bytes = {'\t', '\n', '\r'};
  for (int byte = 0x20; byte <= 0xFF; ++byte) bytes.push_back(static_cast<unsigned char>(byte));
  return bytes;
}

std::string EveryByte() {
  std::string text;
  for (const unsigned char byte : TextBytes()) text += static_cast<char>(byte);
  return text;
}

// One value of a block.
struct Value {
  std::string name;
  std::string text;
};

// A block: its "seq", its values and, for a teacher, its activity blocks.
struct Block {
  std::string seq;
  std::vector<Value> values;
  std::vector<Block> activities;
  bool teacher = true;
};

std::string Frame(const std::string& declaration) {
  return declaration + "<SERVICIO><BLOQUE_DATOS><g>2023</g></BLOQUE_DATOS></SERVICIO>";
}

// ASCII `text` in UTF-16, little-endian, with its byte order mark.
std::string Utf16Of(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (const char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// The document for `input` with `blocks`, as a whole tree written by libxml2.
std::string WrittenWhole(const std::string& input, const std::vector<Block>& blocks) {
  auto doc = SenecaDocument::Parse(input, "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "01/09/2023 10:00", blocks.size());
  auto add = [](auto& self, xmlNode* parent, const Block& block) -> void {
    xmlNode* element = AppendElement(parent, "grupo_datos");
    SetAttribute(element, "seq", block.seq);
    if (block.teacher) SetAttribute(element, "registros", std::to_string(block.activities.size()));
    for (const Value& value : block.values) AppendDato(element, value.name.c_str(), value.text);
    for (const Block& activity : block.activities) self(self, element, activity);
  };
  for (const Block& block : blocks) add(add, timetable, block);
  return SerializeImportDocument(doc->Raw());
}

// The same block by block; `ours` tells whether we wrote the blocks' bytes.
std::string WrittenInBlocks(const std::string& input, const std::vector<Block>& blocks,
                            bool* ours = nullptr) {
  auto doc = SenecaDocument::Parse(input, "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "01/09/2023 10:00", blocks.size());
  StreamedImportDocument stream(doc->Raw(), timetable);
  if (ours != nullptr) *ours = stream.WritesBlockBytes();
  auto add = [&](auto& self, const Block& block) -> void {
    const std::size_t activities = block.activities.size();
    stream.Open(block.seq, block.teacher ? &activities : nullptr);
    for (const Value& value : block.values) stream.Dato(value.name.c_str(), value.text);
    for (const Block& activity : block.activities) self(self, activity);
    stream.Close();
  };
  for (const Block& block : blocks) add(add, block);
  return stream.Finish();
}

std::string Utf8Of(const xmlChar* text) {
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

std::string AttributeOf(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = Utf8Of(value);
  xmlFree(value);
  return text;
}

std::vector<const xmlNode*> Elements(const xmlNode* parent) {
  std::vector<const xmlNode*> elements;
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
  return elements;
}

// `bytes` read by libxml2 give every "seq", name and text of `blocks` (in UTF-8, from their
// 8-bit texts), block by block; the first difference, or nothing.
std::string ReadBackDifference(const std::string& bytes, const std::vector<Block>& blocks) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return "libxml2 cannot read the document";
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  const std::vector<const xmlNode*> frame = Elements(Elements(root).at(0));
  if (frame.size() != 2) return "the frame has not two blocks";
  std::string difference;
  auto compare = [&](auto& self, const xmlNode* element, const Block& block) -> void {
    if (!difference.empty()) return;
    const std::string seq = AttributeOf(element, "seq");
    if (seq != Cp1252ToUtf8(block.seq)) difference = "seq «" + seq + "»";
    const std::vector<const xmlNode*> children = Elements(element);
    if (children.size() != block.values.size() + block.activities.size()) {
      difference = "the children of «" + seq + "»";
      return;
    }
    for (std::size_t i = 0; i < block.values.size() && difference.empty(); ++i) {
      const std::string name = AttributeOf(children[i], "nombre_dato");
      xmlChar* content = xmlNodeGetContent(children[i]);
      const std::string text = Utf8Of(content);
      xmlFree(content);
      if (name != Cp1252ToUtf8(block.values[i].name)) difference = "nombre_dato «" + name + "»";
      if (text != Cp1252ToUtf8(block.values[i].text)) difference = "the text «" + text + "»";
    }
    for (std::size_t i = 0; i < block.activities.size(); ++i)
      self(self, children[block.values.size() + i], block.activities[i]);
  };
  const std::vector<const xmlNode*> teachers = Elements(frame[1]);
  if (teachers.size() != blocks.size()) return "the number of teacher blocks";
  for (std::size_t i = 0; i < blocks.size(); ++i) compare(compare, teachers[i], blocks[i]);
  return difference;
}

// The escaping our writer copies is libxml2 2.9's; a later libxml2 may escape a character
// otherwise (a reference where 2.9 wrote the character) and still read the same values,
// which is what Séneca sees. Byte for byte only against the line the writer follows.
bool LinkedLibxml2EscapesAsOurWriter() {
  return std::string(xmlParserVersion).rfind("209", 0) == 0;
}

// Every declaration the writer takes as its own, in the spellings an XML declaration can
// carry, and two that libxml2 writes for us.
struct Encoding {
  std::string declaration;
  bool ours;
};
const Encoding kEncodings[] = {
    {"", true},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"utf8\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"ISO-LATIN-1\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"CP1252\"?>", true},
    {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", false},
    {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", false},
};

// For every byte a text can hold, in every place the writer puts a text (a block's "seq",
// a value's name, a value's text, in a teacher and in an activity block), in every
// encoding: our bytes are libxml2's, and libxml2 reads the values back as they were given.
TEST(StreamedImportDocument, EveryByteInEveryTextIsWrittenAsLibxml2WritesIt) {
  const bool byteForByte = LinkedLibxml2EscapesAsOurWriter();
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.declaration);
    const std::string input = Frame(encoding.declaration);
    for (const unsigned char byte : TextBytes()) {
      SCOPED_TRACE("byte " + std::to_string(byte));
      const std::string b(1, static_cast<char>(byte));
      const Block activity{
          "A" + b + "z", {{"N" + b + "z", "t" + b + b + "z"}, {"V", b}}, {}, false};
      const std::vector<Block> blocks = {
          {"P" + b + "z", {{"N" + b + "z", "t" + b + "z"}, {"W", b}}, {activity}, true}};
      bool ours = false;
      const std::string streamed = WrittenInBlocks(input, blocks, &ours);
      ASSERT_EQ(ours, encoding.ours);
      if (byteForByte) {
        ASSERT_EQ(streamed, WrittenWhole(input, blocks));
      }
      ASSERT_EQ(ReadBackDifference(streamed, blocks), "");
    }
  }
}

// The frame around the blocks, whatever the input brings before and after its root, and
// empty values spelled as Séneca spells them.
TEST(StreamedImportDocument, GivesTheBytesOfTheWholeDocument) {
  const std::vector<Value> values = {
      {"A", "a&b<c>d\r\n\t\x80\xF3"}, {"B", ""}, {"C", "]]> '\"  "}, {"D", EveryByte()}};
  // 8-bit: 0x80 is the euro sign, 0xF3 an accented o.
  const std::string seq = "P \"<&>\t\n\r\x80\xF3";
  const std::vector<Block> blocks = {
      {seq + "1", values, {{"ACTIVIDAD_1", values, {}, false}}, true},
      {seq + "2", values, {}, true},
  };
  const std::string inputs[] = {
      Utf8ToLatin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- Exportación -->\n"
                   "<?pi dato?><SERVICIO><BLOQUE_DATOS><g>2023</g></BLOQUE_DATOS></SERVICIO>\n"
                   "<!-- después -->"),
      Frame("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
          "<!--travalen:timetable-blocks-go-here-->",
      Utf16Of(Frame("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")),
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const std::string whole = WrittenWhole(input, blocks);
    const std::string streamed = WrittenInBlocks(input, blocks);
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(ReadBackDifference(streamed, blocks), "");
    if (input.rfind("\xFF\xFE", 0) != 0) {
      EXPECT_NE(whole.find("<dato nombre_dato=\"B\"></dato>"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace travalen::test
