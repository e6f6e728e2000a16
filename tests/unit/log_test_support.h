// Log tests: a fresh log started in a temporary user:// folder.
#pragma once

#include <string>
#include <vector>

#include "fs_test_support.h"
#include "log/log.h"
#include "log/print.h"

namespace kalde_log_test {

class LogTest : public kalde_fs_test::EngineFolderTest {
 protected:
  void SetUp() override {
    EngineFolderTest::SetUp();
    KDI_LogRelease();  // lines are held until the start below
    // Made here so that the start reports no new folders among the lines the tests count.
    CreateDirectoryA(folder_.PathOf("user/logs").c_str(), nullptr);
  }
  void TearDown() override {
    KDI_LogRelease();
    g_core.console = 0;
    g_core.logging = 0;
    g_core.logging_verbose_level = 0;
    EngineFolderTest::TearDown();
  }

  void Start(bool console = true, bool logging = true, int verbose = 0) {
    g_core.console = console;
    g_core.logging = logging;
    g_core.logging_verbose_level = verbose;
    KDI_StartLog();
  }

  // The stored texts, oldest first, without the "Logging started" line.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < KDI_LogLineCount(); ++i) {
      std::string text = KDI_LogLineAt(i)->text;
      if (text.rfind("Logging started on ", 0) != 0) texts.push_back(text);
    }
    return texts;
  }

  std::string LogFile(int number = 1) const {
    char name[64];
    snprintf(name, sizeof name, "user/logs/kalde-%.4d.log", number);
    return folder_.ReadFile(name);
  }

  // The file's lines after the banner, each without its sequence and time ("0001: [..:..:..] ").
  std::vector<std::string> FileTexts(int number = 1) const {
    std::vector<std::string> texts;
    std::string content = LogFile(number);
    size_t position = 0;
    int line_number = 0;
    while (position < content.size()) {
      size_t end = content.find('\n', position);
      if (end == std::string::npos) end = content.size();
      std::string line = content.substr(position, end - position);
      position = end + 1;
      if (++line_number <= 2) continue;  // banner
      texts.push_back(line.size() > 17 ? line.substr(17) : line);
    }
    return texts;
  }
};

}  // namespace kalde_log_test
