// Fuzz target: any bytes as a Séneca export, loaded record by record (each record dropped
// once visited) and loaded whole (the records kept as names and texts). The records
// visited, their values and the academic year must be what the whole document gives, and
// the frame built from either alike.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "exchange/TravalenError.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

using namespace travalen;

namespace {

// The records of each block name ("seq"), in document order.
using Values = std::map<std::string, std::vector<std::vector<std::string>>>;

// The current record's values: beyond the last one too, where a position reads as empty,
// and by name.
std::vector<std::string> Texts(const BlockReader& reader, std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t p = 0; p <= count; ++p) texts.push_back(reader.ValueText(p));
  texts.push_back(reader.NamedValueText("L_REQUNIDAD"));
  return texts;
}

void Take(Values& values, BlockReader& reader, const std::string& seq, xmlNode* record) {
  const std::size_t count = reader.SelectRecord(seq, record);
  values[seq].push_back(Texts(reader, count));
}

bool Is(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The records of the whole document as its reader gives them, block name by block name;
// the names found here on their own: /SERVICIO/BLOQUE_DATOS/grupo_datos.
Values WholeDocumentRecords(const SenecaDocument& doc) {
  Values values;
  std::set<std::string> seqs;
  const xmlNode* root = xmlDocGetRootElement(doc.Raw());
  if (root == nullptr || !Is(root, "SERVICIO")) return values;
  for (const xmlNode* container = root->children; container; container = container->next) {
    if (!Is(container, "BLOQUE_DATOS")) continue;
    for (xmlNode* block = container->children; block; block = block->next) {
      if (!Is(block, "grupo_datos")) continue;
      xmlChar* seq = xmlGetNoNsProp(block, reinterpret_cast<const xmlChar*>("seq"));
      seqs.insert(seq != nullptr ? reinterpret_cast<const char*>(seq) : "");
      xmlFree(seq);
    }
  }
  BlockReader reader(doc);
  for (const std::string& seq : seqs) {
    const std::size_t records = reader.SelectBlockRecords(seq);
    for (std::size_t r = 0; r < records; ++r)
      values[seq].push_back(Texts(reader, reader.RecordValues(r)));
    if (values[seq].empty()) values.erase(seq);
  }
  return values;
}

std::string YearOf(const SenecaDocument& doc) {
  try {
    return AcademicYear(doc.Raw(), "f.xml");
  } catch (const TravalenError&) {
    return "(sin año)";
  }
}

std::string FrameOf(const SenecaDocument& doc, const std::string& year) {
  try {
    BuildImportFrame(doc.Raw(), year, "01/09/2025 10:00", 0);
    return SerializeImportDocument(doc.Raw());
  } catch (const TravalenError&) {
    return "(no se escribe)";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<SenecaDocument> whole;
  try {
    whole = SenecaDocument::Parse(bytes, "f.xml");
  } catch (const TravalenError&) {
  }
  Values visited;
  BlockReader reader;
  const SenecaDocument::RecordVisit visit = [&](const std::string& seq, xmlNode* record) {
    Take(visited, reader, seq, record);
  };
  std::unique_ptr<SenecaDocument> streamed;
  try {
    streamed = SenecaDocument::Parse(bytes, "f.xml", &visit);
  } catch (const TravalenError&) {
  }
  if (!whole != !streamed) fuzz::Fail("one load refuses the document and the other does not");
  if (!whole) return 0;
  // A block without "seq" is visited as "", which no reader asks for (and which a block
  // with seq="" answers instead); such records are left out of the comparison.
  visited.erase("");
  Values wholeRecords = WholeDocumentRecords(*whole);
  wholeRecords.erase("");
  if (visited != wholeRecords)
    fuzz::Fail("the records visited are not the records of the whole document");
  const std::string year = YearOf(*whole);
  if (YearOf(*streamed) != year) fuzz::Fail("the academic year differs");
  if (FrameOf(*streamed, year) != FrameOf(*whole, year)) fuzz::Fail("the frame differs");
  return 0;
}
