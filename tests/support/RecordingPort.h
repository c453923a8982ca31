// The person at the screen, for the tests of both jobs: answers the file dialog and the
// level/course dialog as the test scripts them, and records everything the job shows.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job/JobPort.h"

namespace travalen::test {

class RecordingPort : public JobPort {
 public:
  // The file dialog's answer; nothing: the person cancels.
  std::optional<std::filesystem::path> file;
  // One pass of the level/course dialog; `pass` counts from 1. Unset, a dialog is a
  // failure: importar never opens one, and an exportar test says what the person does.
  std::function<CourseDialogResult(CoursesTable& courses, int pass)> editLevels;

  std::vector<std::pair<std::string, MessageKind>> messages;
  std::vector<bool> busy;
  std::vector<bool> dialogRetries;
  std::vector<std::string> progress;
  int closes = 0;
  // Every report shown, with how many messages and close requests came before it.
  struct ShownReport {
    ConversionReport report;
    std::size_t messagesBefore = 0;
    int closesBefore = 0;
  };
  std::vector<ShownReport> reports;

  std::optional<std::filesystem::path> ChooseXmlFile() override { return file; }
  void ShowMessage(const std::string& text, MessageKind kind) override {
    messages.emplace_back(text, kind);
  }
  void SetBusy(bool on) override { busy.push_back(on); }
  CourseDialogResult EditCourseLevels(CoursesTable& courses, bool retry) override {
    dialogRetries.push_back(retry);
    if (!editLevels) {
      ADD_FAILURE() << "the level/course dialog opened";
      return {};
    }
    return editLevels(courses, static_cast<int>(dialogRetries.size()));
  }
  void CloseWindow() override { ++closes; }
  void ShowProgress(const std::string& step) override { progress.push_back(step); }
  void ShowReport(const ConversionReport& report) override {
    reports.push_back({report, messages.size(), closes});
  }

  bool BusyRestored() const { return busy.empty() || !busy.back(); }
  // The only message shown, or a failure when there was not exactly one.
  std::string OnlyMessage() const {
    EXPECT_EQ(messages.size(), 1u);
    return messages.empty() ? std::string() : messages.front().first;
  }
};

}  // namespace travalen::test
