// LEVELS.csv as spreadsheet programs write it, and its values written through the editor.
#include "cli/LevelsFile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>

#include "TestSupport.h"
#include "exchange/DbfTable.h"
#include "exchange/Schemas.h"
#include "exchange/TravalenError.h"
#include "exportar/CoursesTable.h"

namespace travalen {
namespace {

using test::TempDir;
using test::WriteFile;

// What the person wrote, as the table will hold it (8-bit).
struct GoodCase {
  const char* name;
  std::string bytes;
  std::vector<CourseLevel> expected;
};

TEST(LevelsText, ReadAsSpreadsheetsWriteIt) {
  const std::vector<CourseLevel> two = {{"212306", "ESO", "1"}, {"212307", "BCT", "2"}};
  const std::vector<GoodCase> cases = {
      {"LF", "CLAVE;NIVEL;CURSO\n212306;ESO;1\n212307;BCT;2\n", two},
      {"CRLF", "CLAVE;NIVEL;CURSO\r\n212306;ESO;1\r\n212307;BCT;2\r\n", two},
      {"CR only", "CLAVE;NIVEL;CURSO\r212306;ESO;1\r212307;BCT;2\r", two},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "CLAVE;NIVEL;CURSO\n212306;ESO;1\n212307;BCT;2",
       two},
      {"quoted fields, blanks and empty lines",
       "\"CLAVE\";\"NIVEL\";\"CURSO\"\n\n\" 212306 \";\"ESO\";1\n  \n212307;\"BCT\";\"2\"\n", two},
      {"a quoted field holding the separator",
       "CLAVE;NIVEL;CURSO\n\"21;3\";\"E;O\";1\n",
       {{"21;3", "E;O", "1"}}},
      {"no header", "212306;ESO;1\n212307;BCT;2\n", two},
      {"UTF-8 accents", "CLAVE;NIVEL;CURSO\n212306;ESPAÑ;1º\n", {{"212306", "ESPA\xD1", "1\xBA"}}},
      {"Windows-1252 accents",
       "CLAVE;NIVEL;CURSO\r\n212306;ESPA\xD1;1\xBA\r\n",
       {{"212306", "ESPA\xD1", "1\xBA"}}},
      {"empty values stay empty", "CLAVE;NIVEL;CURSO\n212306;;\n", {{"212306", "", ""}}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseLevelsText(c.bytes, "niveles.csv"), c.expected);
  }
}

struct BadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> said;  // every one of these is in the message
};

TEST(LevelsText, EveryErrorIsNamedWithItsLine) {
  const std::string longLine(500, 'x');
  const std::vector<BadCase> cases = {
      {"a line of two fields", "CLAVE;NIVEL;CURSO\n212306;ESO\n", {"línea 2", "CLAVE;NIVEL;CURSO"}},
      {"a CLAVE given twice names both lines",
       "CLAVE;NIVEL;CURSO\n212306;ESO;1\n212307;BCT;1\n212306;ESO;2\n",
       {"línea 4", "«212306»", "línea 2"}},
      {"a NIVEL longer than 5", "212306;ESOBACH;1\n", {"línea 1", "NIVEL «ESOBACH»", "5"}},
      {"a CURSO longer than 3", "212306;ESO;1234\n", {"línea 1", "CURSO «1234»", "3"}},
      {"every error, each with its line",
       "CLAVE;NIVEL;CURSO\r1;ESO\r2;ESOBACH;1\r3;E;1;x\r",
       {"línea 2", "línea 3", "línea 4"}},
      {"a line with a quoted line break counts its lines",
       "CLAVE;NIVEL;CURSO\n\"a\nb\";ESO;1\n9;E\n",
       {"línea 4"}},
      {"a long bad line is shortened", "CLAVE;NIVEL;CURSO\n" + longLine + "\n", {"línea 2", "…»"}},
      {"a NUL in a level",
       std::string("CLAVE;NIVEL;CURSO\n212306;ES\0O;1\n", 32),
       {"línea 2", "carácter de control (código 00, NUL)"}},
      {"a control character in a course",
       "CLAVE;NIVEL;CURSO\n212306;ESO;1\n212307;ESO;\x01\n",
       {"línea 3", "carácter de control (código 01)"}},
      {"UTF-8 and Windows-1252 in one file",
       "CLAVE;NIVEL;CURSO\n212306;ESO;1º\n212307;BACHILLER\xC1TO;1\n",
       {"mezcla dos codificaciones", "línea 2 está en UTF-8", "línea 3 en Windows-1252"}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseLevelsText(c.bytes, "niveles.csv");
      ADD_FAILURE() << "accepted";
    } catch (const TravalenError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("«niveles.csv»"), std::string::npos) << message;
      for (const std::string& said : c.said)
        EXPECT_NE(message.find(said), std::string::npos) << said << " in " << message;
      EXPECT_LT(message.size(), 400u) << message;
    }
  }
}

TEST(LevelsFile, OnlyARegularFileOfBoundedSizeIsRead) {
  TempDir dir;
  EXPECT_THROW(ReadLevelsFile(dir.path()), TravalenError);  // a folder
  EXPECT_THROW(ReadLevelsFile(dir / "falta.csv"), TravalenError);
  WriteFile(dir / "grande.csv", "CLAVE;NIVEL;CURSO\n" + std::string(kMaxLevelsFileBytes, '\n'));
  EXPECT_THROW(ReadLevelsFile(dir / "grande.csv"), TravalenError);
#ifndef _WIN32
  // Opening a FIFO would wait for a writer that never comes.
  const auto fifo = dir / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(ReadLevelsFile(fifo), TravalenError);
  EXPECT_THROW(ReadLevelsFile("/dev/zero"), TravalenError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
#endif
  WriteFile(dir / "bien.csv", "CLAVE;NIVEL;CURSO\n212306;ESO;1\n");
  EXPECT_EQ(ReadLevelsFile(dir / "bien.csv"), (std::vector<CourseLevel>{{"212306", "ESO", "1"}}));
}

TEST(LevelsFile, TheTemplateReadsBackAsItIs) {
  const std::vector<CourseRow> courses = {{"212306", "E.S.O.", "", ""}, {"21;3", "x", "", ""}};
  const std::vector<CourseProposal> proposals = {{"ESPA\xD1", "1", ProposalOrigin::Suggested, ""},
                                                 {}};
  EXPECT_EQ(ParseLevelsText(LevelsFileText(courses, proposals), "t"),
            (std::vector<CourseLevel>{{"212306", "ESPA\xD1", "1"}, {"21;3", "", ""}}));
}

TEST(LevelsFile, ValuesGoThroughTheEditorToEveryRowOfTheCourse) {
  TempDir dir;
  CreateExchangeTable(dir.path(), "CURSOST.DBF");
  {
    DbfTable table = DbfTable::Open(dir / "CURSOST.DBF");
    for (const char* code : {"212306", "212307", "212306"}) {
      table.Append();
      table.SetText("CLAVE", code);
      table.Post();
    }
  }
  CoursesTable courses = CoursesTable::Open(dir / "CURSOST.DBF");
  ApplyCourseLevels(courses, {{"212306", "ESO", "1"}});
  EXPECT_EQ(courses.MissingLevels(), (std::vector<std::string>{"212307"}));
  EXPECT_THROW(ApplyCourseLevels(courses, {{"999", "ESO", "1"}}), TravalenError);

  const DbfTable reread = DbfTable::Open(dir / "CURSOST.DBF");
  const int nivel = reread.FieldIndex("NIVEL");
  const int curso = reread.FieldIndex("CURSO");
  EXPECT_EQ(reread.TextAt(0, nivel) + reread.TextAt(0, curso), "ESO1");
  EXPECT_EQ(reread.TextAt(1, nivel) + reread.TextAt(1, curso), "");
  EXPECT_EQ(reread.TextAt(2, nivel) + reread.TextAt(2, curso), "ESO1");
}

}  // namespace
}  // namespace travalen
