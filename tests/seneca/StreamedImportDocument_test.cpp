// Writing the import document block by block gives the very bytes of libxml2 writing the
// whole tree, whether we write the blocks' bytes or libxml2 does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SenecaBuilder.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

namespace travalen::test {
namespace {

// Every 8-bit byte a table text can bring to the document: all but the control characters,
// which are refused before anything is written.
std::string EveryByte() {
  std::string text = "\t\n\r";
  for (int byte = 0x20; byte <= 0xFF; ++byte) text += static_cast<char>(byte);
  return text;
}

// Two teacher blocks full of what needs escaping, the first with an activity block.
struct Value {
  const char* name;
  std::string text;
};
const std::vector<Value> kValues = {
    {"A", "a&b<c>d\r\n\t\x80\xF3"}, {"B", ""}, {"C", "]]> '\"  "}, {"D", EveryByte()}};
// 8-bit: 0x80 is the euro sign, 0xF3 an accented o.
const std::string kSeq = "P \"<&>\t\n\r\x80\xF3";

// The document for `input`, as a whole tree written by libxml2.
std::string WrittenWhole(const std::string& input) {
  auto doc = SenecaDocument::Parse(input, "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "01/09/2023 10:00", 2);
  for (int i = 1; i <= 2; ++i) {
    xmlNode* teacher = AppendElement(timetable, "grupo_datos");
    SetAttribute(teacher, "seq", kSeq + std::to_string(i));
    SetAttribute(teacher, "registros", i == 1 ? "1" : "0");
    for (const Value& value : kValues) AppendDato(teacher, value.name, value.text);
    if (i == 1) {
      xmlNode* activity = AppendElement(teacher, "grupo_datos");
      SetAttribute(activity, "seq", "ACTIVIDAD_1");
      for (const Value& value : kValues) AppendDato(activity, value.name, value.text);
    }
  }
  return SerializeImportDocument(doc->Raw());
}

// The same block by block; `checked` counts the blocks handed to the check.
FinishedImportDocument WrittenInBlocks(const std::string& input, int& checked) {
  auto doc = SenecaDocument::Parse(input, "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "01/09/2023 10:00", 2);
  StreamedImportDocument stream(
      doc->Raw(), timetable,
      [&](std::string_view, std::size_t, const TimetableRecord&) { ++checked; });
  for (std::size_t i = 1; i <= 2; ++i) {
    const std::size_t activities = i == 1 ? 1 : 0;
    stream.Open(kSeq + std::to_string(i), &activities);
    for (const Value& value : kValues) stream.Dato(value.name, value.text);
    if (i == 1) {
      stream.Open("ACTIVIDAD_1");
      for (const Value& value : kValues) stream.Dato(value.name, value.text);
      stream.Close();
    }
    stream.Close();
  }
  return stream.Finish();
}

TEST(StreamedImportDocument, GivesTheBytesOfTheWholeDocument) {
  struct Case {
    std::string input;
    bool ourBytes;  // the encoding is one we write ourselves
  };
  const Case cases[] = {
      {Utf8ToLatin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- Exportación -->\n"
                    "<?pi dato?><SERVICIO><BLOQUE_DATOS><g>2023</g></BLOQUE_DATOS></SERVICIO>\n"
                    "<!-- después -->"),
       true},
      {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><SERVICIO><BLOQUE_DATOS><g>2023</g>"
       "</BLOQUE_DATOS></SERVICIO>",
       true},
      {"<SERVICIO><BLOQUE_DATOS><g>2023</g></BLOQUE_DATOS></SERVICIO>", true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><SERVICIO><BLOQUE_DATOS><g>2023</g>"
       "</BLOQUE_DATOS></SERVICIO><!--travalen:timetable-blocks-go-here-->",
       true},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><SERVICIO><BLOQUE_DATOS><g>2023</g>"
       "</BLOQUE_DATOS></SERVICIO>",
       true},
      // Written by libxml2 block by block: every character beyond ASCII a reference.
      {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><SERVICIO><BLOQUE_DATOS><g>2023</g>"
       "</BLOQUE_DATOS></SERVICIO>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string whole = WrittenWhole(c.input);
    int checked = 0;
    const FinishedImportDocument streamed = WrittenInBlocks(c.input, checked);
    EXPECT_EQ(streamed.bytes, whole);
    EXPECT_EQ(streamed.blockEncoding.has_value(), c.ourBytes);
    EXPECT_EQ(checked, c.ourBytes ? 2 : 0);
    EXPECT_EQ(streamed.blocks.Empty(), c.ourBytes);
    EXPECT_NE(whole.find("<dato nombre_dato=\"B\"></dato>"), std::string::npos);
  }
}

}  // namespace
}  // namespace travalen::test
