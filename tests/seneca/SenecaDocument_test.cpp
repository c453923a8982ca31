// Loading Séneca documents and reading blocks, records and values by name or position.
#include "seneca/SenecaDocument.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <utility>
#include <vector>

#include "SenecaBuilder.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen {
namespace {

using test::SenecaBlock;
using test::SenecaXml;
using test::TempDir;

// The name passed to Parse is the one error messages give for the document.
std::unique_ptr<SenecaDocument> FromBlocks(const std::vector<SenecaBlock>& blocks) {
  return SenecaDocument::Parse(SenecaXml(blocks), "prueba.xml");
}

TEST(SenecaReader, SelectsBlocksByExactSeqInDocumentOrder) {
  auto doc = FromBlocks({{"ANNO_ACADEMICO", {}, {"2025"}},
                         {"MATERIAS", {{"1", "10", "Física"}}},
                         {"materias", {{"2", "20", "Química"}}},
                         {"UNIDADES", {{"u1", "x", "c1"}}},
                         {"MATERIAS", {{"3", "30", "Latín"}, {"4", "40", "Griego"}}}});
  BlockReader reader(*doc);
  // Matching the seq is case-sensitive, so "materias" is left out; the records of both MATERIAS
  // blocks are joined in document order, making 3.
  ASSERT_EQ(reader.SelectBlockRecords("MATERIAS"), 3u);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 3; ++i) {
    reader.RecordValues(i);
    // ValueText gives Windows-1252 bytes, so they are converted to UTF-8 to compare with the
    // literals.
    names.push_back(Cp1252ToUtf8(reader.ValueText(2)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Física", "Latín", "Griego"}));
  EXPECT_EQ(reader.SelectBlockRecords("NO_EXISTE"), 0u);
  // SelectAllBlocks selects the blocks themselves as records: all 5 count, and record 0 is the
  // year block with its single own value.
  EXPECT_EQ(reader.SelectAllBlocks(), 5u);
  EXPECT_EQ(reader.RecordValues(0), 1u);
  EXPECT_EQ(reader.ValueText(0), "2025");
}

TEST(SenecaReader, ValuesAreStrippedOfBlanksOnlyAndMissingPositionsAreEmpty) {
  // The first record has five dato children; the otro element is not a value. Comments and CDATA
  // join with the text around them.
  auto doc = SenecaDocument::Parse(
      "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"B\"><grupo_datos>"
      "<dato>  uno  </dato><dato>\tdos </dato><dato>   </dato><otro>x</otro>"
      "<dato>a<!-- nota -->b<![CDATA[c]]></dato><dato>\n\t</dato>"
      "</grupo_datos><grupo_datos><dato>solo</dato></grupo_datos>"
      "</grupo_datos></BLOQUE_DATOS></SERVICIO>",
      "p.xml");
  BlockReader reader(*doc);
  ASSERT_EQ(reader.SelectBlockRecords("B"), 2u);
  ASSERT_EQ(reader.RecordValues(0), 5u);
  EXPECT_EQ(reader.ValueText(0), "uno");
  // Only spaces are trimmed: the tab before "dos" stays.
  EXPECT_EQ(reader.ValueText(1), "\tdos");
  EXPECT_EQ(reader.ValueText(2), "");
  EXPECT_EQ(reader.ValueText(3), "abc");
  // A value that is all white space, tab and newline included, reads as empty.
  EXPECT_EQ(reader.ValueText(4), "");
  // A position past the record's last value reads as empty, not as an error.
  EXPECT_EQ(reader.ValueText(9), "");
  // A record with one value: the steps skip it, the reader just counts it.
  EXPECT_LT(reader.RecordValues(1), BlockReader::kMinimumValues);
}

TEST(SenecaReader, LoadsRecordByRecordDroppingWhatWasVisited) {
  TempDir dir;
  // A comment before the root, which the import document keeps; the first block holds
  // the academic year and, here, a record of its own.
  std::string xml = test::SenecaXml({{"ANNO_ACADEMICO", {{"r1", "r2"}}, {"2025"}},
                                     {"MATERIAS", {{"1", "10", "Física"}, {"2", "20", "Química"}}},
                                     {"materias", {{"5", "50", "Dibujo"}}},
                                     {"UNIDADES", {{"u1", "1ºA", "c1"}}},
                                     {"MATERIAS", {{"3", "30", "Latín"}}}});
  // The comment is inserted before the root element, and its survival is checked at the end.
  xml.insert(xml.find("<SERVICIO"), "<!-- antes -->");
  // White space between two elements in a value is no text, in a record as in the whole.
  const std::string chemistry = test::Utf8ToLatin1("Química");
  // The text is written in Latin-1 to match the file's bytes. The space between the two b elements
  // is expected to vanish, giving "Química".
  xml.replace(xml.find(chemistry), chemistry.size(), test::Utf8ToLatin1("Quí<b/> <b/>mica"));
  test::WriteFile(dir / "e.xml", xml);

  std::vector<std::pair<std::string, std::vector<std::string>>> visited;
  // A reader with no document of its own: SelectRecord reads the one record node handed to each
  // visit.
  BlockReader values;
  auto doc = SenecaDocument::Load(dir / "e.xml", [&](const std::string& seq, xmlNode* record) {
    std::vector<std::string> texts;
    const std::size_t count = values.SelectRecord(seq, record);
    for (std::size_t p = 0; p < count; ++p) texts.push_back(Cp1252ToUtf8(values.ValueText(p)));
    visited.push_back({seq, texts});
  });
  using Visit = std::pair<std::string, std::vector<std::string>>;
  // Each record is visited once in document order, the year block's own record included, with its
  // block's seq.
  EXPECT_EQ(visited, (std::vector<Visit>{{"ANNO_ACADEMICO", {"r1", "r2"}},
                                         {"MATERIAS", {"1", "10", "Física"}},
                                         {"MATERIAS", {"2", "20", "Química"}},
                                         {"materias", {"5", "50", "Dibujo"}},
                                         {"UNIDADES", {"u1", "1ºA", "c1"}},
                                         {"MATERIAS", {"3", "30", "Latín"}}}));

  // The records visited are gone now, but for the year's block; the rest is all there.
  BlockReader reader(*doc);
  // The visited MATERIAS records are gone, but their block remains.
  EXPECT_EQ(reader.SelectBlockRecords("MATERIAS"), 0u);
  EXPECT_TRUE(HasBlock(*doc, "MATERIAS"));
  // The year block keeps its record.
  ASSERT_EQ(reader.SelectBlockRecords("ANNO_ACADEMICO"), 1u);
  EXPECT_EQ(reader.RecordValues(0), 2u);
  // All 5 blocks remain, and the year block's own value is still readable.
  ASSERT_EQ(reader.SelectAllBlocks(), 5u);
  EXPECT_EQ(reader.RecordValues(0), 1u);
  EXPECT_EQ(reader.ValueText(0), "2025");
  // The comment before the root stays as its previous sibling.
  const xmlNode* root = xmlDocGetRootElement(doc->Raw());
  ASSERT_NE(root->prev, nullptr);
  EXPECT_EQ(root->prev->type, XML_COMMENT_NODE);
}

TEST(SenecaReader, WhatAVisitThrowsStopsTheLoadAndComesOutWhole) {
  TempDir dir;
  test::WriteFile(dir / "e.xml", test::SenecaXml({{"ANNO_ACADEMICO", {}, {"2025"}},
                                                  {"MATERIAS", {{"1", "10", "Física"}}},
                                                  {"UNIDADES", {{"u1", "1ºA", "c1"}}}}));
  int visits = 0;
  try {
    // The year block has no records here, so the first visit is the MATERIAS record; throwing
    // there must end the load.
    SenecaDocument::Load(dir / "e.xml", [&](const std::string&, xmlNode*) {
      ++visits;
      throw TravalenError("sin memoria");
    });
    FAIL() << "the load went on";
  } catch (const TravalenError& error) {
    // The visit's own exception comes out with its message unchanged.
    EXPECT_STREQ(error.what(), "sin memoria");
  }
  // One visit only: UNIDADES was never reached.
  EXPECT_EQ(visits, 1);
}

TEST(SenecaReader, ReadsLatin1AccentsAsWindows1252) {
  TempDir dir;
  auto file = test::WriteSeneca(dir / "s.xml", {{"EMPLEADOS", {{"1", "x", "Muñoz Ibáñez"}}}});
  auto doc = SenecaDocument::Load(file);
  BlockReader reader(*doc);
  reader.SelectBlockRecords("EMPLEADOS");
  reader.RecordValues(0);
  // The accents come back as single bytes, F1 and E1. The literal is split because "e" right after
  // "\xF1" would be read as another hex digit of the escape.
  EXPECT_EQ(reader.ValueText(2),
            "Mu\xF1oz Ib\xE1\xF1"
            "ez");
}

TEST(SenecaReader, RefusesDocumentsThatAreNotWellFormedNamingFileAndLine) {
  try {
    SenecaDocument::Parse("<SERVICIO>\n<BLOQUE_DATOS>\n</SERVICIO>", "roto.xml");
    FAIL() << "a broken document was accepted";
  } catch (const TravalenError& e) {
    std::string message = e.what();
    EXPECT_NE(message.find("roto.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("línea 3"), std::string::npos) << message;
  }
  // Empty input and a file that does not exist are refused with the same error type.
  EXPECT_THROW(SenecaDocument::Parse("", "vacio.xml"), TravalenError);
  EXPECT_THROW(SenecaDocument::Load("/no/existe/seneca.xml"), TravalenError);
}

// A document that declares an entity naming a file of this computer is refused before
// anything is read from that file: the file's text appears nowhere, not even in the
// message, which names the document and says what to do.
TEST(SenecaReader, RefusesADocumentThatDeclaresAnExternalEntity) {
  TempDir dir;
  test::WriteFile(dir / "secreto.txt", "CONTENIDO-SECRETO");
  const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE SERVICIO [<!ENTITY x SYSTEM \"" +
                          (dir / "secreto.txt").string() +
                          "\">]>\n<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"B\"><grupo_datos>"
                          "<dato>&x;</dato><dato>b</dato></grupo_datos></grupo_datos>"
                          "</BLOQUE_DATOS></SERVICIO>";
  try {
    // The entity names a real file holding a known marker, so its absence from the message shows
    // nothing was read from that file.
    SenecaDocument::Parse(xml, "entidad.xml");
    FAIL() << "a document declaring an external entity was read";
  } catch (const TravalenError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.find("SECRETO"), std::string::npos) << message;
    EXPECT_NE(message.find("«entidad.xml»"), std::string::npos) << message;
    EXPECT_NE(message.find("declara entidades"), std::string::npos) << message;
    EXPECT_NE(message.find("Vuelva a descargar"), std::string::npos) << message;
  }
}

// Regional systems write some blocks in another order; a value is found by its name where
// the record names it, and at its position otherwise.
TEST(SenecaReader, TakesAValueByItsNameAndElseByItsPosition) {
  // The fourth part of each block gives the names of the values. The usual MATERIAS order is
  // X_OFERTAMATRIG, X_MATERIAOMG, D_MATERIAC, so the first record reads 2001, 500, Lengua.
  auto doc = FromBlocks(
      {{"ANNO_ACADEMICO", {}, {"2025", "01/09/2025", "30/06/2026"}, {"F_INIHORREG", "C_ANNO"}},
       {"MATERIAS",
        {{"2001", "Lengua", "500", "4"}},
        {},
        {"X_OFERTAMATRIG", "D_MATERIAC", "X_MATERIAOMG", "N_HORAS"}},
       {"MATERIAS", {{"2002", "600", "Historia"}}, {}, {"X_OFERTAMATRIG", "OTRO", "NADA"}},
       {"MATERIAS",
        {{"2003", "Física", "700", "701"}},
        {},
        {"X_OFERTAMATRIG", "D_MATERIAC", "X_MATERIAOMG", "X_MATERIAOMG"}},
       {"UNIDADES", {{"2004", "u1", "1ºA"}}, {}, {"X_OFERTAMATRIG", "X_UNIDAD", "T_NOMBRE"}},
       {"SIN_NOMBRES", {{"a", "b"}}, {}, {"B", "A"}}});
  BlockReader reader(*doc);
  struct Expected {
    const char* what;
    std::vector<std::string> values;  // positions 0 to 2 as the steps read them
  };
  const Expected materias[] = {
      {"name before the key: taken by name", {"2001", "500", "Lengua"}},
      {"names the reader does not know: by position", {"2002", "600", "Historia"}},
      {"a name given twice: the first", {"2003", "700", "Física"}},
  };
  ASSERT_EQ(reader.SelectBlockRecords("MATERIAS"), std::size(materias));
  for (std::size_t i = 0; i < std::size(materias); ++i) {
    SCOPED_TRACE(materias[i].what);
    reader.RecordValues(i);
    std::vector<std::string> values;
    for (std::size_t p = 0; p < 3; ++p) values.push_back(Cp1252ToUtf8(reader.ValueText(p)));
    EXPECT_EQ(values, materias[i].values);
  }
  reader.RecordValues(0);
  // NamedValueText reads by name, whatever the position: N_HORAS gives 4, and a name the record
  // lacks reads as empty.
  EXPECT_EQ(reader.NamedValueText("N_HORAS"), "4");
  EXPECT_EQ(reader.NamedValueText("L_REQUNIDAD"), "");

  ASSERT_EQ(reader.SelectBlockRecords("UNIDADES"), 1u);
  reader.RecordValues(0);
  EXPECT_EQ(reader.ValueText(0), "u1");
  // UNIDADES usually puts X_UNIDAD first and X_OFERTAMATRIG third, so the named values are moved:
  // position 0 is u1 and position 2 is 2004.
  EXPECT_EQ(reader.ValueText(2), "2004");

  // A block no step reads by name, and the first blocks the calendar takes whatever they
  // are, go by position.
  ASSERT_EQ(reader.SelectBlockRecords("SIN_NOMBRES"), 1u);
  reader.RecordValues(0);
  EXPECT_EQ(reader.ValueText(0), "a");
  reader.SelectAllBlocks();
  reader.RecordValues(0);
  EXPECT_EQ(reader.ValueText(0), "2025");
}

TEST(SenecaReader, NamesTheBlocksWhoseValuesComeInAnotherOrder) {
  // Of these blocks, the unnamed MATERIAS, EMPLEADOS, the year block and the unknown OTRO are
  // expected to go unreported.
  auto doc = FromBlocks({{"ANNO_ACADEMICO", {}, {"2025", "01/09/2025"}, {"F_INIHORREG", "C_ANNO"}},
                         {"MATERIAS", {{"2001", "500", "Lengua"}}},
                         {"MATERIAS",
                          {{"2001", "Lengua", "500", "4"}, {"2002", "Historia", "600", "4"}},
                          {},
                          {"X_OFERTAMATRIG", "D_MATERIAC", "X_MATERIAOMG", "N_HORAS"}},
                         {"EMPLEADOS", {{"1001", "01/09/2020", "Puesto", "Pérez", "Gil", "Ana"}}},
                         {"DEPENDENCIAS", {{"Aula", "A1"}}, {}, {"D_DEPENDENCIA", "X_DEPENDENCIA"}},
                         {"OTRO", {{"x", "y"}}, {}, {"B", "A"}}});
  const std::vector<BlockValueOrder> blocks = BlocksInAnotherOrder(*doc);
  // The named MATERIAS and DEPENDENCIAS come in another order than the usual one, so they are the
  // two reported, in document order.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].seq, "MATERIAS");
  EXPECT_EQ(blocks[0].found,
            (std::vector<std::string>{"X_OFERTAMATRIG", "D_MATERIAC", "X_MATERIAOMG", "N_HORAS"}));
  // usual lists only the names the reader places by position, so N_HORAS appears in found but not
  // here.
  EXPECT_EQ(blocks[0].usual,
            (std::vector<std::string>{"X_OFERTAMATRIG", "X_MATERIAOMG", "D_MATERIAC"}));
  EXPECT_EQ(blocks[1].seq, "DEPENDENCIAS");
}

}  // namespace
}  // namespace travalen
