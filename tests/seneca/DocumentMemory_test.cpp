// What libxml2 holds while a large export is read: a region's export must not stand whole
// in memory, as a tree or as a copy of its bytes, in any encoding.
#ifndef _WIN32  // malloc_usable_size: glibc's (and the sanitizers') alone
#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SenecaBuilder.h"
#include "TestSupport.h"
#include "exchange/Text8.h"
#include "seneca/SenecaDocument.h"

namespace travalen {
namespace {

// libxml2's allocations, counted while a guard is alive: the bytes it holds and the most
// it held at once. Blocks taken before the guard and given back during it are not counted.
std::size_t gHeld = 0;
std::size_t gPeak = 0;

void Took(void* block) {
  if (block == nullptr) return;
  gHeld += malloc_usable_size(block);
  if (gHeld > gPeak) gPeak = gHeld;
}
void Gives(void* block) {
  if (block == nullptr) return;
  const std::size_t size = malloc_usable_size(block);
  gHeld = size > gHeld ? 0 : gHeld - size;
}
void* CountedMalloc(std::size_t size) {
  void* block = std::malloc(size);
  Took(block);
  return block;
}
void* CountedRealloc(void* block, std::size_t size) {
  Gives(block);
  void* moved = std::realloc(block, size);
  Took(moved != nullptr ? moved : block);
  return moved;
}
void CountedFree(void* block) {
  Gives(block);
  std::free(block);
}
char* CountedStrdup(const char* text) {
  const std::size_t size = std::char_traits<char>::length(text) + 1;
  auto* copy = static_cast<char*>(CountedMalloc(size));
  if (copy != nullptr) std::char_traits<char>::copy(copy, text, size);
  return copy;
}

class CountLibxml2Memory {
 public:
  CountLibxml2Memory() {
    xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
    gHeld = gPeak = 0;
    xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
  }
  ~CountLibxml2Memory() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
  std::size_t Peak() const { return gPeak; }

 private:
  xmlFreeFunc free_;
  xmlMallocFunc malloc_;
  xmlReallocFunc realloc_;
  xmlStrdupFunc strdup_;
};

// An export of `teachers` staff records, in `encoding` ("ISO-8859-1", "UTF-8", "UTF-16").
std::string LargeExport(int teachers, const std::string& encoding) {
  test::SenecaBlock staff{"EMPLEADOS"};
  for (int i = 0; i < teachers; ++i)
    staff.records.push_back({std::to_string(100000 + i), "01/09/2023", "Profesor", "Muñoz",
                             "Ibáñez", "Ana " + std::to_string(i)});
  const std::string latin1 = test::SenecaXml({{"ANNO_ACADEMICO", {}, {"2023"}}, staff});
  if (encoding == "ISO-8859-1") return latin1;
  std::string utf8 = Cp1252ToUtf8(latin1);
  utf8.replace(utf8.find("ISO-8859-1"), 10, encoding);
  if (encoding == "UTF-8") return utf8;
  // UTF-16 little-endian with its byte-order mark; every character here is in the BMP.
  std::string wide = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    unsigned code = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      code = lead & 0x0F, length = 3;
    } else if (lead >= 0xC0) {
      code = lead & 0x1F, length = 2;
    }
    for (std::size_t k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    wide += static_cast<char>(code & 0xFF);
    wide += static_cast<char>(code >> 8);
    i += length;
  }
  return wide;
}

TEST(DocumentMemory, LibxmlHoldsAFractionOfTheFileWhateverTheEncodingAndTheLoad) {
  test::TempDir dir;
  for (const std::string encoding : {"ISO-8859-1", "UTF-8", "UTF-16"}) {
    SCOPED_TRACE(encoding);
    const std::string bytes = LargeExport(8000, encoding);
    ASSERT_GT(bytes.size(), std::size_t{2} << 20);
    test::WriteFile(dir / "e.xml", bytes);
    // Once outside the count: libxml2's global state (its encodings) is made once.
    SenecaDocument::Parse(bytes, "e.xml");

    std::size_t whole = 0;
    std::size_t visited = 0;
    std::size_t records = 0;
    {
      const CountLibxml2Memory count;
      auto doc = SenecaDocument::Load(dir / "e.xml");
      whole = count.Peak();
      // Every record is still there to read.
      BlockReader reader(*doc);
      ASSERT_EQ(reader.SelectBlockRecords("EMPLEADOS"), 8000u);
      reader.RecordValues(7999);
      EXPECT_EQ(Cp1252ToUtf8(reader.ValueText(4)), "Ibáñez");
      EXPECT_EQ(Cp1252ToUtf8(reader.ValueText(5)), "Ana 7999");
    }
    {
      const CountLibxml2Memory count;
      SenecaDocument::Load(dir / "e.xml", [&](const std::string&, xmlNode*) { ++records; });
      visited = count.Peak();
    }
    EXPECT_EQ(records, 8000u);
    // The tree of the whole file takes several times its size, a copy of its bytes once.
    EXPECT_LT(whole, bytes.size() / 10);
    EXPECT_LT(visited, bytes.size() / 10);
  }
}

}  // namespace
}  // namespace travalen
#endif
