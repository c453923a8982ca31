// Reading back, in one pass of our own, the teacher blocks the writer wrote as bytes, and
// comparing the saved file with them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "job/ConversionReport.h"
#include "seneca/TimetableBytes.h"

namespace travalen {

// Reads each teacher block back as an XML reader reads it in the document's encoding
// (references replaced, line ends normalised, every byte decoded) and checks that every
// block and value is the one written, that "registros" equals the blocks that follow and
// that the blocks are numbered without gaps. A byte the encoding does not allow, a
// character XML cannot carry, markup that is not the one written: each is a finding
// (ResultCheckFailed) naming `name`, never an exception.
class BlockBytesCheck {
 public:
  BlockBytesCheck(std::string name, BlockEncoding encoding);
  ~BlockBytesCheck();
  BlockBytesCheck(const BlockBytesCheck&) = delete;
  BlockBytesCheck& operator=(const BlockBytesCheck&) = delete;

  // One teacher block: its bytes, where they start in the document, the writer's record.
  void Block(std::string_view bytes, std::size_t offset, const TimetableRecord& record);
  // Every finding, the number of teacher blocks against `announced`, the "registros" of
  // the timetable block.
  std::vector<Finding> Finish(std::size_t announced);

 private:
  class Reader;
  std::unique_ptr<Reader> reader_;
};

// The saved file holds exactly `written`, byte for byte, read in pieces; a difference or
// a file that cannot be read is one finding.
std::vector<Finding> CompareSavedFile(const std::filesystem::path& saved, std::string_view written);

}  // namespace travalen
