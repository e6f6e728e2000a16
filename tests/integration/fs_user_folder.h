// The user data folders a host run creates for a fixture game, under a developer and program
// name unique to the test, removed again afterwards.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "harness/game_folder.h"

namespace kalde_fs_integration {

// Removes a folder with everything in it.
inline void RemoveTree(const std::string& path) {
  std::string from = path;
  from.push_back('\0');  // the list of paths ends with an empty one
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationA(&operation);
}

inline std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// A fixture game's identity and where user:// lands for it: the all-users data folder, then the
// developer name and the program id.
class UserFolders {
 public:
  explicit UserFolders(const std::string& label)
      : developer_("KaldeTests"),
        id_(label + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount())) {}
  ~UserFolders() {
    if (getenv("KALDE_KEEP_TEST_DIRS")) return;
    RemoveTree(ShellFolder(CSIDL_COMMON_APPDATA) + "\\" + developer_ + "\\" + id_);
    RemoveTree(ShellFolder(CSIDL_APPDATA) + "\\" + developer_ + "\\" + id_);
    // The developer folders go too when no other test left anything in them.
    RemoveDirectoryA((ShellFolder(CSIDL_COMMON_APPDATA) + "\\" + developer_).c_str());
    RemoveDirectoryA((ShellFolder(CSIDL_APPDATA) + "\\" + developer_).c_str());
  }

  // Lays out the host, the recording render plug-in, a prog.xml that turns the log on, and the
  // fixture game prog_files as prog.dll with its settings (after its identity).
  void SetUpGame(kalde_test::GameFolder& game, const std::string& settings) const {
    ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
    ASSERT_TRUE(game.AddBinary("gfx_recording.dll", "gfx_d3d8.dll"));
    ASSERT_TRUE(game.AddBinary("prog_files.dll", "prog.dll"));
    ASSERT_TRUE(game.WriteFile("prog.xml",
                               "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
                               "<node id=\"APPLICATION\" />\n"
                               "<node id=\"DEVELOPER\" logging=\"1\" console=\"1\" />\n</array>\n"
                               "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" />\n</array>\n</DATA>\n"));
    ASSERT_TRUE(game.WriteFile("fixture.cfg", Identity() + settings));
  }
  // The fixture settings that give a fixture game this identity.
  std::string Identity() const { return "id=" + id_ + "\ndeveloper=" + developer_ + "\n"; }
  std::string UserPath(const std::string& relative) const {
    return ShellFolder(CSIDL_COMMON_APPDATA) + "\\" + developer_ + "\\" + id_ + "\\" + relative;
  }
  std::string Log(int number) const {
    char name[32];
    snprintf(name, sizeof name, "logs\\kalde-%.4d.log", number);
    return kalde_test::ReadFileText(UserPath(name));
  }

 private:
  std::string developer_;
  std::string id_;
};

}  // namespace kalde_fs_integration
