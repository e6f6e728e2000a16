// A game folder for the boot tests: the host, the fixture program, a minimal prog.xml that turns
// the log on and names the recording render plug-in, and readers for what the run left behind.
#pragma once

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness/game_folder.h"

namespace boot_test {

// Developer name of every boot test game: its user folders (and logs) lie apart from real ones.
constexpr const char* kDeveloper = "KaldeBootTests";

inline std::string ProgXml() {
  return "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" />\n"
         "<node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\" />\n</array>\n"
         "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" renderer_implementation=\"gfx_recording.dll\" />\n"
         "</array>\n</DATA>\n";
}

// A program id no other test run uses at the same time (single-instance mutexes are global).
inline std::string UniqueId(const std::string& label) {
  return "boot-" + label + "-" + std::to_string(GetCurrentProcessId());
}

// Lays out the game in `folder` (relative to the game folder, "" for its root): host, render
// plug-in, prog.xml and, unless program is empty, the program library as prog.dll with its
// fixture.cfg. The config gets the boot test developer name and the given id.
inline void SetUpGame(kalde_test::GameFolder& game, const std::string& id, const std::string& config,
                      const std::string& program = "prog_fixture.dll", const std::string& folder = "") {
  std::string prefix = folder.empty() ? "" : folder + "/";
  ASSERT_TRUE(game.AddBinary("kalde_host.exe", prefix + "kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("gfx_recording.dll", prefix + "gfx_recording.dll"));
  ASSERT_TRUE(game.WriteFile(prefix + "prog.xml", ProgXml()));
  if (program.empty()) return;
  ASSERT_TRUE(game.AddBinary(program, prefix + "prog.dll"));
  ASSERT_TRUE(game.WriteFile(prefix + "fixture.cfg",
                             "id=" + id + "\ndeveloper=" + kDeveloper + "\n" + config));
}

// The fixture program's record, one entry per line.
inline std::vector<std::string> RecordLines(const kalde_test::GameFolder& game, const std::string& folder = "") {
  std::vector<std::string> lines;
  std::istringstream text(game.ReadFile((folder.empty() ? "" : folder + "/") + "fixture_record.txt"));
  std::string line;
  while (std::getline(text, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

inline int CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  int count = 0;
  for (const std::string& line : lines)
    if (line.compare(0, start.size(), start) == 0) ++count;
  return count;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The game's user data folder (user://), where its logs are written.
inline std::string UserFolder(const std::string& id) {
  char shared[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shared);
  return std::string(shared) + "\\" + kDeveloper + "\\" + id;
}

// Text of the newest "kalde-NNNN.log" in a logs folder; empty when there is none.
inline std::string NewestLogIn(const std::string& folder) {
  std::string newest;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\kalde-*.log").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  do {
    if (newest.empty() || std::string(found.cFileName) > newest) newest = found.cFileName;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return kalde_test::ReadFileText(folder + "\\" + newest);
}

// Text of the newest log file of the game; empty when none was written.
inline std::string NewestLog(const std::string& id) { return NewestLogIn(UserFolder(id) + "\\logs"); }

inline void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// Removes the game's user data folder (logs of earlier runs of the same id).
inline void RemoveUserFolder(const std::string& id) { RemoveTree(UserFolder(id)); }

}  // namespace boot_test
