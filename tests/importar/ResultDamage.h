// What the tests of the result checks share: damage planted in written bytes, and the
// findings a damaged result must give.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/ConversionReport.h"

namespace travalen::test {

// `text` with the first `from` replaced by `to`; a `from` not there fails the test.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Every finding is an error of the result check naming the file `name`; gives their
// details, one a line.
inline std::string CheckFailureDetails(const std::vector<Finding>& findings,
                                       const std::string& name) {
  std::string details;
  for (const Finding& f : findings) {
    EXPECT_EQ(f.category, FindingCategory::ResultCheckFailed);
    EXPECT_EQ(f.severity, Severity::Error);
    EXPECT_EQ(f.item.rfind(name, 0), 0u) << f.item;
    details += f.detail + "\n";
  }
  return details;
}

}  // namespace travalen::test
