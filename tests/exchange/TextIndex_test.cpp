// The flat text index: the first value of a key stays, every key is found again after the
// table grows, a key not added is not found.
#include "exchange/TextIndex.h"

#include <gtest/gtest.h>

#include <string>

namespace travalen {
namespace {

TEST(TextIndex, FindsEveryKeyWithItsFirstValue) {
  TextIndex index;
  EXPECT_EQ(index.Find("nada"), nullptr);
  // Enough keys to grow the table many times; keys differing only at the end, an empty
  // key and one with a NUL, as the look-ups build them.
  for (std::uint32_t i = 0; i < 5000; ++i)
    EXPECT_TRUE(index.Insert("clave " + std::to_string(i), i));
  // Keys too long to stay in their slots.
  for (std::uint32_t i = 0; i < 300; ++i)
    EXPECT_TRUE(index.Insert("una clave mucho más larga que las otras " + std::to_string(i), i));
  EXPECT_TRUE(index.Insert("", 7));
  EXPECT_TRUE(index.Insert(std::string("a\0b", 3), 8));
  EXPECT_FALSE(index.Insert("clave 42", 99));  // a later row with the same key
  EXPECT_FALSE(index.Insert("una clave mucho más larga que las otras 7", 1));
  EXPECT_EQ(index.Size(), 5302u);
  for (std::uint32_t i = 0; i < 300; ++i) {
    const std::uint32_t* found =
        index.Find("una clave mucho más larga que las otras " + std::to_string(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i);
  }
  EXPECT_FALSE(index.Contains("una clave mucho más larga que las otras"));
  for (std::uint32_t i = 0; i < 5000; ++i) {
    const std::uint32_t* found = index.Find("clave " + std::to_string(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, i);
  }
  EXPECT_EQ(*index.Find(""), 7u);
  EXPECT_EQ(*index.Find(std::string("a\0b", 3)), 8u);
  EXPECT_FALSE(index.Contains("a"));
  EXPECT_FALSE(index.Contains("clave 5000"));
  EXPECT_FALSE(index.Contains("clave 4 "));
}

}  // namespace
}  // namespace travalen
