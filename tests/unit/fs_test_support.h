// Shared set-up for the file-system, log and popup tests: the engine's threads and mutexes, the
// roots of res:// and user:// inside a temporary folder, a program record in developer mode so
// developer popups are shown (answered by the test hook and recorded in a transcript).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "fs/file_opener.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "fs/string_array.h"
#include "harness/game_folder.h"

namespace kalde_fs_test {

class EngineFolderTest : public ::testing::Test {
 protected:
  EngineFolderTest() : folder_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  void SetUp() override {
    KDI_InitThreads();
    KDI_CreateEngineMutexes();
    g_core.main_thread = GetCurrentThreadId();
    g_core.ready = 0;
    g_core.logging_verbose_level = 0;
    saved_program_ = g_program;
    program_ = ProgramInterface{};
    program_.parameters.developer_mode = 1;
    snprintf(program_.title, sizeof program_.title, "%s", "FsTest");
    g_program = &program_;
    KDI_SetRoot(KD_ROOT_SHARED_USER_DATA, folder_.PathOf("user").c_str());
    KDI_SetRoot(KD_ROOT_PROGRAM, folder_.PathOf("res").c_str());
    KDI_SetRoot(KD_ROOT_USER_DATA, folder_.PathOf("local").c_str());
    KDI_SetRoot(KD_ROOT_DOCUMENTS, folder_.PathOf("documents").c_str());
    KDI_SetRoot(KD_ROOT_DESKTOP, folder_.PathOf("desktop").c_str());
    CreateDirectoryA(folder_.PathOf("user").c_str(), nullptr);
    CreateDirectoryA(folder_.PathOf("res").c_str(), nullptr);
    KDI_StringArrayClear(g_core.search_paths);
    KDI_PakOpener()->CloseAll();
    g_core.open_file_count = 0;
    _putenv(("KALDE_TEST_POPUP_LOG=" + folder_.PathOf("popups.txt")).c_str());
    _putenv("KALDE_TEST_POPUP_ANSWER=ok");
  }

  void TearDown() override {
    KDI_PakOpener()->CloseAll();
    KDI_StringArrayClear(g_core.search_paths);
    g_program = saved_program_;
    _putenv("KALDE_TEST_POPUP_LOG=");
    _putenv("KALDE_TEST_POPUP_ANSWER=ok");
  }

  // Writes a file below the resource root (res/...) or anywhere in the folder.
  void WriteRes(const std::string& relative, const std::string& content) {
    ASSERT_TRUE(folder_.WriteFile("res/" + relative, content)) << relative;
  }
  std::vector<std::string> Popups() const { return folder_.Popups(); }

  kalde_test::GameFolder folder_;
  ProgramInterface program_{};
  ProgramInterface* saved_program_ = nullptr;
};

// Reads a whole engine file through the kd operations; "<missing>" when it does not open.
inline std::string ReadEngineFile(const char* name) {
  FileHandle* file = KD_OpenFile(name, "r");
  if (!file) return "<missing>";
  std::string content(static_cast<size_t>(file->size), '\0');
  int32_t got = content.empty() ? 0 : KD_ReadFileBytes(&content[0], file->size, file);
  content.resize(static_cast<size_t>(got > 0 ? got : 0));
  KD_CloseFile(file);
  return content;
}

}  // namespace kalde_fs_test
