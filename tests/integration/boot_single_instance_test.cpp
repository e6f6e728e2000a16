// Single instance: of two games with the same id and title started together only one runs; a
// game of the same id whose window has another title still starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "boot_game.h"

using boot_test::CountStarting;
using boot_test::Joined;
using boot_test::RecordLines;
using boot_test::SetUpGame;
using kalde_test::GameFolder;
using kalde_test::RunResult;

TEST(BootSingleInstance, TwoInstancesStartedTogetherRunOnce) {
  GameFolder game("boot-single");
  std::string id = boot_test::UniqueId("single");
  // The running instance shows a window with the program's title and lasts a few seconds.
  SetUpGame(game, id, "single_instance=1\nwindow=1\nframe_interval=16\nquit_after=200\n");

  RunResult first, second;
  std::thread one([&] { first = game.RunHost({}, 60000); });
  std::thread two([&] { second = game.RunHost({}, 60000); });
  one.join();
  two.join();
  ASSERT_FALSE(first.timed_out);
  ASSERT_FALSE(second.timed_out);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(second.exit_code, 0);
  auto lines = RecordLines(game);
  EXPECT_EQ(CountStarting(lines, "bind new"), 2) << Joined(lines);
  EXPECT_EQ(CountStarting(lines, "init "), 1) << Joined(lines);
  EXPECT_EQ(CountStarting(lines, "exit "), 1) << Joined(lines);
  boot_test::RemoveUserFolder(id);
}

TEST(BootSingleInstance, SameIdWithAnotherWindowTitleStillStarts) {
  GameFolder game("boot-single-other");
  std::string id = boot_test::UniqueId("single-other");
  SetUpGame(game, id, "single_instance=1\nwindow=1\nframe_interval=16\nquit_after=350\ntitle=First Title\n", "prog_fixture.dll", "a");
  SetUpGame(game, id, "single_instance=1\nquit_after=2\ntitle=Second Title\n", "prog_fixture.dll", "b");

  RunResult first, second;
  std::thread one([&] { first = game.Run("a/kalde_host.exe", {}, 60000); });
  // The second starts once the first holds the instance mutex and shows its window.
  for (int i = 0; i < 200 && CountStarting(RecordLines(game, "a"), "window created") == 0; ++i) Sleep(50);
  second = game.Run("b/kalde_host.exe", {}, 60000);
  one.join();
  ASSERT_FALSE(second.timed_out);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(CountStarting(RecordLines(game, "a"), "window created"), 1) << Joined(RecordLines(game, "a"));
  EXPECT_EQ(CountStarting(RecordLines(game, "b"), "exit updates=2"), 1) << Joined(RecordLines(game, "b"));
  boot_test::RemoveUserFolder(id);
}
