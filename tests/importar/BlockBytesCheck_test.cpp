// Reading our own blocks back as they are written, and the saved file against them: a
// damaged block or file is named, never a crash.
#include "importar/BlockBytesCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ResultDamage.h"
#include "SenecaBuilder.h"
#include "seneca/ImportDocument.h"
#include "seneca/SenecaDocument.h"

namespace travalen::test {
namespace {

// One teacher block as the writer handed it to the check.
struct WrittenBlock {
  std::string bytes;
  std::size_t offset;
  TimetableRecord record;
};

// Two teachers, the first with two activities, an accent and a euro sign, in the encoding
// `declaration` names; every block as it was handed to the check.
std::vector<WrittenBlock> Blocks(const std::string& declaration, std::string* document = nullptr) {
  auto doc = SenecaDocument::Parse(declaration +
                                       "<SERVICIO><BLOQUE_DATOS><g>2023</g>"
                                       "</BLOQUE_DATOS></SERVICIO>",
                                   "Horarios.xml");
  xmlNode* timetable = BuildImportFrame(doc->Raw(), "2023", "01/09/2023 10:00", 2);
  std::vector<WrittenBlock> blocks;
  StreamedImportDocument stream(
      doc->Raw(), timetable,
      [&](std::string_view bytes, std::size_t offset, const TimetableRecord& record) {
        blocks.push_back({std::string(bytes), offset, record});
      });
  const std::size_t two = 2;
  const std::size_t none = 0;
  stream.Open("HORARIO_REGULAR_PROFESOR_1", &two);
  stream.Dato("X_EMPLEADO", "1001");
  for (const char* seq : {"ACTIVIDAD_1", "ACTIVIDAD_2"}) {
    stream.Open(seq);
    stream.Dato("X_DEPENDENCIA", std::string(seq) == "ACTIVIDAD_1" ? "Direcci\xF3n" : "U1");
    stream.Dato("X_UNIDAD", "");
    stream.Dato("X_MATERIAOMG", "a&b <\x80>");
    stream.Close();
  }
  stream.Close();
  stream.Open("HORARIO_REGULAR_PROFESOR_2", &none);
  stream.Dato("X_EMPLEADO", "1002");
  stream.Close();
  std::string bytes = stream.Finish().bytes;
  if (document != nullptr) *document = bytes;
  return blocks;
}

const std::string kLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::vector<Finding> Checked(const std::vector<WrittenBlock>& blocks, BlockEncoding encoding,
                             std::size_t announced = 2) {
  BlockBytesCheck check("r.xml", encoding);
  for (const WrittenBlock& block : blocks) check.Block(block.bytes, block.offset, block.record);
  return check.Finish(announced);
}

TEST(BlockBytesCheck, BlocksAsWrittenGiveNoFinding) {
  EXPECT_TRUE(Checked(Blocks(kLatin1), BlockEncoding::Latin1).empty());
  EXPECT_TRUE(Checked(Blocks(kUtf8), BlockEncoding::Utf8).empty());
  EXPECT_TRUE(Checked(Blocks("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
                      BlockEncoding::Windows1252)
                  .empty());
}

TEST(BlockBytesCheck, EveryKindOfDamageIsAnErrorFinding) {
  struct Case {
    const char* damage;
    BlockEncoding encoding;
    std::string from, to;
    const char* inDetail;
  };
  const Case cases[] = {
      {"UTF-8 bytes under a Latin-1 declaration", BlockEncoding::Latin1, "\xF3", "\xC3\xB3",
       "se escribió «Dirección»"},
      {"a value changed", BlockEncoding::Latin1, ">U1<", ">U2<", "se lee «U2»"},
      {"an escape lost", BlockEncoding::Latin1, "a&amp;b", "a&b", "no se lee lo que se escribió"},
      {"activity count", BlockEncoding::Latin1, "registros=\"2\"", "registros=\"3\"",
       "«registros» dice «3» y hay 2"},
      {"a gap in the activities", BlockEncoding::Latin1, "ACTIVIDAD_2", "ACTIVIDAD_3",
       "debería llamarse «ACTIVIDAD_2»"},
      {"a value lost", BlockEncoding::Latin1, "<dato nombre_dato=\"X_UNIDAD\"></dato>", "",
       "no se lee lo que se escribió («<dato nombre_dato=\"X_UNIDAD\">»)"},
      {"a control character", BlockEncoding::Latin1, ">U1<", ">U\x01<",
       "no se lee lo que se escribió"},
      {"a cut UTF-8 sequence", BlockEncoding::Utf8, "\xC3\xB3", "\xC3", "no se lee lo que"},
      {"a byte after the block", BlockEncoding::Latin1, "</grupo_datos></grupo_datos>",
       "</grupo_datos></grupo_datos>x", "hay algo que no se escribió"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    std::vector<WrittenBlock> blocks = Blocks(c.encoding == BlockEncoding::Utf8 ? kUtf8 : kLatin1);
    blocks[0].bytes = Replaced(blocks[0].bytes, c.from, c.to);
    const std::vector<Finding> findings = Checked(blocks, c.encoding);
    ASSERT_FALSE(findings.empty());
    const std::string details = CheckFailureDetails(findings, "r.xml");
    EXPECT_NE(details.find(c.inDetail), std::string::npos) << details;
  }
}

TEST(BlockBytesCheck, TeacherBlocksAreCountedAgainstTheTimetableBlock) {
  const std::vector<Finding> findings = Checked(Blocks(kLatin1), BlockEncoding::Latin1, 3);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].detail.find("«registros» dice «3» y hay 2 bloques"), std::string::npos);
}

TEST(CompareSavedFile, TheFileMustHoldTheWrittenBytes) {
  TempDir dir;
  std::string written;
  Blocks(kLatin1, &written);
  auto saved = [&](const std::string& bytes) {
    std::ofstream(dir / "r.xml", std::ios::binary) << bytes;
    return CompareSavedFile(dir / "r.xml", written);
  };
  EXPECT_TRUE(saved(written).empty());
  struct Case {
    const char* damage;
    std::string bytes;
    const char* inDetail;
  };
  const Case cases[] = {
      {"one byte changed", Replaced(written, ">U1<", ">U2<"), "a partir del byte"},
      {"cut short", written.substr(0, written.size() - 5), "ha quedado cortado"},
      {"longer", written + "\n", "es más largo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    const std::vector<Finding> findings = saved(c.bytes);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, Severity::Error);
    EXPECT_NE(findings[0].detail.find(c.inDetail), std::string::npos) << findings[0].detail;
  }
  const std::vector<Finding> gone = CompareSavedFile(dir / "no-esta.xml", written);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].item, "no-esta.xml");
}

}  // namespace
}  // namespace travalen::test
