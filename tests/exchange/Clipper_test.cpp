// The five text functions and the case rules, over a table of edge cases.
#include "exchange/Clipper.h"

#include <gtest/gtest.h>

#include "exchange/Text8.h"

namespace travalen {
namespace {

struct Case {
  const char* function;
  std::string input;
  std::string expected;
};

std::string Apply(const std::string& function, const std::string& input) {
  if (function == "StripBlanks") return StripBlanks(input);
  if (function == "StripLeadingBlanks") return StripLeadingBlanks(input);
  if (function == "StripTrailingBlanks") return StripTrailingBlanks(input);
  if (function == "CapitalsOnly") return CapitalsOnly(input);
  return InitialsAfterBlanks(input);
}

TEST(Clipper, EdgeCases) {
  const std::string aAcute = Utf8ToCp1252("Á");
  const Case cases[] = {
      {"StripBlanks", "", ""},
      {"StripBlanks", "    ", ""},
      {"StripBlanks", "  a b  ", "a b"},
      {"StripBlanks", "\tx\n", "\tx\n"},
      {"StripBlanks", " \tx ", "\tx"},
      {"StripBlanks", "\xA0x\xA0", "\xA0x\xA0"},  // the no-break space is no blank
      {"StripLeadingBlanks", "  a  ", "a  "},
      {"StripTrailingBlanks", "  a  ", "  a"},
      {"StripTrailingBlanks", "", ""},
      {"CapitalsOnly", "Lengua Castellana y Literatura", "LCL"},
      {"CapitalsOnly", Utf8ToCp1252("Educación Física"), "EF"},
      {"CapitalsOnly", "sin capitales 123", ""},
      {"CapitalsOnly", aAcute + "LGEBRA", "LGEBRA"},
      {"InitialsAfterBlanks", "Lengua Castellana y Literatura", "CyL"},
      {"InitialsAfterBlanks", "Palabra", ""},
      {"InitialsAfterBlanks", "ab ", ""},
      {"InitialsAfterBlanks", "A  B", " B"},
      {"InitialsAfterBlanks", "   ", "  "},
      {"InitialsAfterBlanks", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Apply(c.function, c.input), c.expected) << c.function << "(\"" << c.input << "\")";
}

TEST(Clipper, CaseRules) {
  EXPECT_EQ(UpperAsciiOnly(Utf8ToCp1252("Matemáticas")), Utf8ToCp1252("MATEMáTICAS"));
  EXPECT_TRUE(EqualsIgnoreCase1252("GLA", "gla"));
  EXPECT_TRUE(EqualsIgnoreCase1252(Utf8ToCp1252("ÁÑ"), Utf8ToCp1252("áñ")));
  EXPECT_FALSE(EqualsIgnoreCase1252("GLA1", "GLA"));
  EXPECT_TRUE(IsBlank("   "));
  EXPECT_FALSE(IsBlank(" \t "));
}

TEST(Text8, ConvertsBothWaysAndMarksWhatCp1252CannotHold) {
  EXPECT_EQ(Utf8ToCp1252("Educación"), "Educaci\xF3n");
  EXPECT_EQ(Utf8ToCp1252("€ ñ"), "\x80 \xF1");
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x88\x9E"
                         "b"),
            "a?b");                                  // ∞
  EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");  // an emoji is one character
  EXPECT_EQ(Cp1252ToUtf8("Educaci\xF3n \x80"), "Educación €");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "?");
  EXPECT_EQ(Utf8ToCp1252(""), "");
}

// Every byte of the upper half both ways: the 27 characters Windows-1252 puts where
// Latin-1 has control codes, the five bytes it leaves undefined, and Latin-1's own rest.
TEST(Text8, TheWholeUpperHalfOfTheCodePage) {
  const std::pair<unsigned char, const char*> high[] = {
      {0x80, "€"}, {0x82, "‚"}, {0x83, "ƒ"}, {0x84, "„"},      {0x85, "…"}, {0x86, "†"},
      {0x87, "‡"}, {0x88, "ˆ"}, {0x89, "‰"}, {0x8A, "Š"},      {0x8B, "‹"}, {0x8C, "Œ"},
      {0x8E, "Ž"}, {0x91, "‘"}, {0x92, "’"}, {0x93, "“"},      {0x94, "”"}, {0x95, "•"},
      {0x96, "–"}, {0x97, "—"}, {0x98, "˜"}, {0x99, "™"},      {0x9A, "š"}, {0x9B, "›"},
      {0x9C, "œ"}, {0x9E, "ž"}, {0x9F, "Ÿ"}, {0xA0, "\u00A0"}, {0xBF, "¿"}, {0xC1, "Á"},
      {0xD7, "×"}, {0xF1, "ñ"}, {0xFF, "ÿ"},
  };
  for (const auto& [byte, utf8] : high) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(byte))), utf8);
    EXPECT_EQ(Utf8ToCp1252(utf8), std::string(1, static_cast<char>(byte)));
  }
  for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_EQ(Cp1252ToUtf8(std::string("a") + static_cast<char>(undefined) + "b"), "a?b");
  // The C1 control codes that Latin-1 has there are no Windows-1252 characters.
  EXPECT_EQ(Utf8ToCp1252("\u0080\u009D"), "??");
}

// Broken UTF-8 is one "?" per character it announces, never a crash or a swallowed
// neighbour of a well-formed character; invisible tag characters are left out.
TEST(Text8, BrokenUtf8AndTagCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80"
       "b",
       "a?b"},                       // a stray continuation byte
      {"a\xC3", "a?"},               // cut at the end
      {"\xC1\x81z", "?z"},           // over-long "A"
      {"\xED\xA0\x80z", "?z"},       // a surrogate
      {"\xF4\x90\x80\x80z", "?z"},   // beyond U+10FFFF
      {"\xC3(ab", "?ab"},            // the lead announces two bytes: both go
      {"x\xF3\xA0\x81\x81y", "xy"},  // U+E0041, a tag character
  };
  for (const auto& [utf8, expected] : cases) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(Utf8ToCp1252(utf8), expected);
    // The same decoder tells a file's text: only the tag character is well-formed.
    EXPECT_EQ(IsWellFormedUtf8(utf8), expected == "xy");
  }
  EXPECT_TRUE(IsWellFormedUtf8("Educación € \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"));
}

// The two DOS code pages a level-7 table may name: their letters reach Windows-1252 and
// come back as the same byte; what Windows-1252 lacks (box drawing, Greek) is a "?", and
// so is, going back, what the DOS page lacks.
TEST(Text8, TheDosCodePagesThroughWindows1252) {
  const struct {
    CodePage page;
    std::string dos;
    const char* utf8;
  } cases[] = {
      {CodePage::Dos437, "\xA4\xA5\x81\x87\xA0\x82\xA1\xA2\xA3\xA8\xAD\xE1\xF8", "ñÑüçáéíóú¿¡ß°"},
      {CodePage::Dos850, "\xA4\xA5\xB5\x90\xD6\xE0\xE9\x9A\xA6\xA7\xCF\xF8\xFD", "ñÑÁÉÍÓÚÜªº¤°²"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ToCp1252(c.dos, c.page), Utf8ToCp1252(c.utf8));
    EXPECT_EQ(FromCp1252(Utf8ToCp1252(c.utf8), c.page), c.dos);
    EXPECT_EQ(ToCp1252("ab \xB0\xC4\xDB", c.page), "ab ???");  // ░ ─ █
  }
  EXPECT_EQ(ToCp1252("\xE0", CodePage::Dos850), Utf8ToCp1252("Ó"));
  EXPECT_EQ(FromCp1252(Utf8ToCp1252("€Š"), CodePage::Dos437), "??");
  EXPECT_EQ(FromCp1252(Utf8ToCp1252("Á"), CodePage::Dos437), "?");  // 437 has no capital Á
  // Every byte that reaches Windows-1252 comes back as itself.
  for (CodePage page : {CodePage::Dos437, CodePage::Dos850}) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      const std::string dos(1, static_cast<char>(byte));
      const std::string cp1252 = ToCp1252(dos, page);
      if (cp1252 != "?") {
        EXPECT_EQ(FromCp1252(cp1252, page), dos) << byte;
      }
    }
  }
}

}  // namespace
}  // namespace travalen
