// A fixture game reads loose and packed files, writes under user:// and lists files through the
// kd table of the real host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs_user_folder.h"
#include "harness/game_folder.h"

using kalde_fs_integration::UserFolders;
using kalde_test::GameFolder;

namespace {

// Packs a folder of the game folder into an archive with the project's pak tool.
bool Pack(GameFolder& game, const std::string& folder, const std::string& archive) {
  auto result = game.Run("kalde_pak.exe", {"pack", folder, archive}, 30000);
  return !result.timed_out && result.exit_code == 0 && game.Exists(archive);
}

}  // namespace

TEST(FsGame, FixtureGameUsesFoldersPaksAndUserFiles) {
  GameFolder game("fs-game");
  UserFolders user("fs-game");
  user.SetUpGame(game, "files=1\nquit_after=1\n");
  ASSERT_TRUE(game.WriteFile("data/readme.txt", "loose file"));
  ASSERT_TRUE(game.WriteFile("data/gfx/c.txt", "x"));
  ASSERT_TRUE(game.AddBinary("kalde_pak.exe"));
  ASSERT_TRUE(game.WriteFile("packed-data/gfx/a.txt", "from data.pak"));
  ASSERT_TRUE(game.WriteFile("packed-data/gfx/Z.txt", "z"));
  ASSERT_TRUE(game.WriteFile("packed-gfx/b.txt", "from gfx.pak"));
  ASSERT_TRUE(Pack(game, "packed-data", "data.pak"));
  ASSERT_TRUE(Pack(game, "packed-gfx", "gfx.pak"));

  auto result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  std::string record = game.ReadFile("fixture_record.txt");
  for (const char* line : {" first=res://data/", "loose=loose file", "packed=from data.pak",
                           "prefixed=from gfx.pak", "written=10", "saved=saved game",
                           "found=1 gfx/Z.txt,gfx/a.txt,gfx/c.txt", "deleted=1 again=0",
                           "path=user://logs/kalde-0012.log"})
    EXPECT_NE(record.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << record;
  EXPECT_TRUE(kalde_test::FileExists(user.UserPath("saves")));
  std::string log = user.Log(1);
  EXPECT_NE(log.find("] Opening new pak 'res://data.pak'.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] 0 files left open..\n"), std::string::npos) << log;
}

TEST(FsGame, PakToolListsArchivesAndRefusesOtherFiles) {
  GameFolder game("fs-pak-tool");
  ASSERT_TRUE(game.AddBinary("kalde_pak.exe"));
  ASSERT_TRUE(game.WriteFile("sfx/boom.ogg", "boom"));
  ASSERT_TRUE(Pack(game, "sfx", "sfx.pak"));
  EXPECT_EQ(game.Run("kalde_pak.exe", {"list", "sfx.pak"}, 30000).exit_code, 0);
  EXPECT_EQ(game.Run("kalde_pak.exe", {"list", "sfx/boom.ogg"}, 30000).exit_code, 1);
  EXPECT_EQ(game.Run("kalde_pak.exe", {"pack", "missing", "x.pak"}, 30000).exit_code, 1);
  EXPECT_EQ(game.Run("kalde_pak.exe", {}, 30000).exit_code, 2);
}
