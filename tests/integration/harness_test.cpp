// The harness itself: a temporary game folder is laid out and a Windows program runs in it.
#include <gtest/gtest.h>

#include "harness/game_folder.h"

using kalde_test::GameFolder;

TEST(Harness, RunsAProgramInsideTheGameFolder) {
  GameFolder game("harness");
  ASSERT_TRUE(game.AddBinary("kalde_probe.exe"));
  ASSERT_TRUE(game.WriteFile("res/data.txt", "hello"));

  // The 7 is checked twice, as the exit code and as a recorded argument. The blank in "x y" shows
  // that the environment value arrives whole.
  auto result = game.Run("kalde_probe.exe", {"exit", "7"}, 30000, {{"KALDE_PROBE_VALUE", "x y"}});

  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 7);
  std::string record = game.ReadFile("probe.txt");
  EXPECT_NE(record.find("folder=" + game.Path() + "\n"), std::string::npos) << record;
  EXPECT_NE(record.find("arg=7\n"), std::string::npos) << record;
  EXPECT_NE(record.find("env=x y\n"), std::string::npos) << record;
  EXPECT_NE(record.find("resource=hello\n"), std::string::npos) << record;
}

TEST(Harness, KillsAProgramThatDoesNotEnd) {
  GameFolder game("harness-hang");
  ASSERT_TRUE(game.AddBinary("kalde_probe.exe"));
  // The probe is told to hang, so the run can only come back through the 1500 ms limit.
  auto result = game.Run("kalde_probe.exe", {"hang"}, 1500);
  EXPECT_TRUE(result.timed_out);
}

TEST(Harness, FolderIsRemovedWithItsFiles) {
  // Declared outside the block because the path is needed after the GameFolder has been destroyed.
  std::string path;
  {
    GameFolder game("harness-clean");
    path = game.Path();
    ASSERT_TRUE(game.WriteFile("a/b/c.txt", "x"));
    ASSERT_TRUE(game.Exists("a/b/c.txt"));
  }
  // With this variable set the test folders are kept on purpose, so there is no removal to check.
  if (!getenv("KALDE_KEEP_TEST_DIRS")) {
    EXPECT_FALSE(kalde_test::FileExists(path));
  }
}
