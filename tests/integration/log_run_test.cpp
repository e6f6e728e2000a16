// Every run of the real host writes its numbered log: banner, the lines of the whole run (also
// those from before the log opened), worker names, and the summary.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fs_user_folder.h"
#include "harness/game_folder.h"

using kalde_fs_integration::UserFolders;
using kalde_test::GameFolder;

TEST(LogRun, EachRunWritesTheNextNumberedLogWithBannerAndSummary) {
  GameFolder game("log-run");
  UserFolders user("log-run");
  user.SetUpGame(game, "loader=1\nquit_after=2\n");
  for (int run = 1; run <= 2; ++run) {
    auto result = game.RunHost({}, 60000);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
  }
  for (int number = 1; number <= 2; ++number) {
    std::string log = user.Log(number);
    EXPECT_EQ(log.rfind("Ambrel KD (API 1211 + core 2961)\n--------------------------------\n0001: [", 0), 0u) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\n\\d{4}: \\[\\d\\d:\\d\\d\\.\\d\\d\\] \\[Loader\\]> loaded in the "
                                                  "background\n")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\\] KALDE log: \\d+ errors, \\d+ warnings, \\d+ infos\\.\n")))
        << log;
    EXPECT_NE(log.find("] Logging Verbose Level set to 0.\n"), std::string::npos) << log;
    EXPECT_LT(log.find("] Logging started on "), log.find("] Logging Verbose Level set to 0."));
  }
  // The first run created the user folders before its log could open; those lines are kept.
  std::string first = user.Log(1);
  size_t created = first.find("] Creating Directory: '");
  EXPECT_NE(created, std::string::npos) << first;
  EXPECT_LT(created, first.find("] Logging started on ")) << first;
  EXPECT_NE(first.find("\\logs'..\n"), std::string::npos) << first;
  EXPECT_EQ(user.Log(3), "");
}

// Cancel in a warning popup ends the host at once with -1 (255 as a shell sees it); the log keeps
// every line up to that moment.
TEST(LogRun, CancelInAPopupEndsTheHostWithMinusOne) {
  GameFolder game("log-cancel");
  UserFolders user("log-cancel");
  user.SetUpGame(game, "popup=Stop here?\n");
  auto result = game.RunHost({}, 60000, {}, "cancel");
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, -1);
  auto popups = game.Popups();
  ASSERT_FALSE(popups.empty());
  EXPECT_NE(popups.back().find("Stop here?"), std::string::npos) << popups.back();
  std::string record = game.ReadFile("fixture_record.txt");
  EXPECT_EQ(record.find("popup answered"), std::string::npos) << record;
  std::string log = user.Log(1);
  EXPECT_NE(log.find("Cancel chosen in popup"), std::string::npos) << log;
}
