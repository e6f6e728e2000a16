// A game folder's prog.xml and developer.xml drive the real host under Wine: the render plug-in
// it names, the developer overrides, the build variant, the mounted packages, and the ends of the
// run when the configuration is missing or has no variant for this platform.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "harness/game_folder.h"

namespace {

const char kDeveloper[] = "KaldeConfigTests";

std::string UniqueId(const std::string& label) {
  return "config-" + label + "-" + std::to_string(GetCurrentProcessId());
}

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// The user data folders a run creates for the game id, removed when the test ends.
struct UserFoldersOf {
  std::string id;
  ~UserFoldersOf() {
    if (getenv("KALDE_KEEP_TEST_DIRS")) return;
    for (int csidl : {CSIDL_COMMON_APPDATA, CSIDL_APPDATA}) {
      std::string from = ShellFolder(csidl) + "\\" + kDeveloper + "\\" + id + std::string(1, '\0');
      SHFILEOPSTRUCTA operation{};
      operation.wFunc = FO_DELETE;
      operation.pFrom = from.c_str();  // a list ending in two zero bytes
      operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
      SHFileOperationA(&operation);
      RemoveDirectoryA((ShellFolder(csidl) + "\\" + kDeveloper).c_str());  // only when empty
    }
  }
};

// The host, the fixture program (quits after three updates) and the recording render plug-in
// under the name the configuration gives it.
void SetUpGame(kalde_test::GameFolder& game, const std::string& id, const std::string& renderer) {
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "prog.dll"));
  ASSERT_TRUE(game.AddBinary("gfx_recording.dll", renderer));
  ASSERT_TRUE(game.WriteFile("fixture.cfg", "id=" + id + "\ndeveloper=" + kDeveloper + "\nquit_after=3\n"));
}

// The newest log the game wrote under its shared user data folder (user://logs).
std::string NewestLog(const std::string& id) {
  std::string folder = ShellFolder(CSIDL_COMMON_APPDATA) + "\\" + kDeveloper + "\\" + id + "\\logs";
  std::string newest;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\kalde-*.log").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  do {
    if (std::string(found.cFileName) > newest) newest = found.cFileName;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return kalde_test::ReadFileText(folder + "\\" + newest);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool AnyPopupContains(const std::vector<std::string>& popups, const std::string& part) {
  for (const std::string& popup : popups) {
    if (Contains(popup, part)) return true;
  }
  return false;
}

std::string Document(const std::string& arrays) { return "<?xml version=\"1.0\"?>\n<DATA>\n" + arrays + "</DATA>\n"; }

TEST(ConfigGame, ProgAndDeveloperXmlDriveTheHost) {
  kalde_test::GameFolder game("config-drive");
  const std::string id = UniqueId("drive");
  UserFoldersOf folders{id};
  SetUpGame(game, id, "gfx_chosen.dll");
  ASSERT_TRUE(game.WriteFile(
      "prog.xml",
      Document("<array id=\"PARAMETERS\">\n"
               "  <node id=\"APPLICATION\" name=\"Config Game\" fps_limit=\"60\"\n"
               "        packages=\"base,@res>=1x1:hires,@feature=DEVELOPER_MODE:debug,@bogus:never\"/>\n"
               "  <node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"0\"/>\n"
               "</array>\n"
               "<array id=\"VARIANTS\">\n"
               "  <node id=\"WINDOWS\" renderer_implementation=\"gfx_missing\"/>\n"
               "  <node id=\"WINDOWS/LARGE\" renderer_implementation=\"gfx_chosen\" resolutions=\"*\"/>\n"
               "</array>\n")));
  // The developer's own file turns the log and developer mode on over prog.xml's DEVELOPER node.
  ASSERT_TRUE(game.WriteFile("developer.xml",
                             Document("<array id=\"PARAMETERS\">\n"
                                      "  <node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\"/>\n"
                                      "</array>\n")));

  kalde_test::RunResult result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  // The joined variant's renderer, named without its ".dll", was the one loaded.
  EXPECT_TRUE(Contains(game.ReadFile("gfx_record.txt"), "Init "));
  std::string log = NewestLog(id);
  ASSERT_FALSE(log.empty()) << "developer.xml should have turned the log on";
  EXPECT_TRUE(Contains(log, "Using RendImp Library: 'gfx_chosen.dll'")) << log;
  EXPECT_TRUE(Contains(log, "Supported resolutions: '*'.")) << log;
  EXPECT_TRUE(Contains(log, "Initializing Program 'Config Game'")) << log;
  for (const char* mounted : {"base", "hires", "debug", "data-sfx-OGG_44100", "data-music-OGG_44100"}) {
    EXPECT_TRUE(Contains(log, std::string("Adding search path 'res://") + mounted + "/'.")) << mounted;
  }
  EXPECT_FALSE(Contains(log, "res://never/"));
}

// Outside developer mode too: the player sees the reason and the log keeps it.
TEST(ConfigGame, NoVariantForThisPlatformEndsTheProcess) {
  kalde_test::GameFolder game("config-novariant");
  UserFoldersOf folders{UniqueId("novariant")};
  SetUpGame(game, folders.id, "gfx_d3d8.dll");
  ASSERT_TRUE(game.WriteFile("prog.xml",
                             Document("<array id=\"PARAMETERS\">\n"
                                      "  <node id=\"APPLICATION\"/>\n"
                                      "  <node id=\"DEVELOPER\" developer_mode=\"0\" console=\"1\" logging=\"1\"/>\n"
                                      "</array>\n"
                                      "<array id=\"VARIANTS\">\n  <node id=\"MAC\"/>\n</array>\n")));
  kalde_test::RunResult result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_FALSE(game.Exists("gfx_record.txt"));  // the process ended before any renderer was loaded
  const char kReason[] = "No build variant found for current platform id 'WINDOWS'.";
  EXPECT_TRUE(AnyPopupContains(game.Popups(), kReason));
  EXPECT_TRUE(Contains(NewestLog(folders.id), kReason)) << NewestLog(folders.id);
}

TEST(ConfigGame, MissingProgXmlIsReportedAndTheDefaultsRun) {
  kalde_test::GameFolder game("config-missing");
  UserFoldersOf folders{UniqueId("missing")};
  SetUpGame(game, folders.id, "gfx_d3d8.dll");
  kalde_test::RunResult result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(AnyPopupContains(game.Popups(), "Cannot find prog.xml. It should be located in res://."));
  // The default renderer name is the one loaded.
  EXPECT_TRUE(Contains(game.ReadFile("gfx_record.txt"), "Init "));
}

}  // namespace
