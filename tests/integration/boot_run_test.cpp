// The host boots a fixture game, runs paced frames, quits when the program asks and shuts down
// in order; worker threads are waited for, or left running without pulling the program away.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "boot_game.h"

using boot_test::CountStarting;
using boot_test::IndexOf;
using boot_test::Joined;
using boot_test::RecordLines;
using boot_test::SetUpGame;
using kalde_test::GameFolder;

// The worker's 400 ms outlast the five frames of 16 ms, about 80 ms in all, so the quit finds it
// still running and the shutdown has to wait for it. That is why "worker end" must come before the
// exit line.
TEST(Boot, NormalRunCallsTheProgramInOrderAndExitsWithZero) {
  GameFolder game("boot-run");
  std::string id = boot_test::UniqueId("run");
  // The id is built from the process id, which Windows can hand out again. A log left under the
  // same id could have a higher number, and NewestLog would then read that one.
  boot_test::RemoveUserFolder(id);
  SetUpGame(game, id, "quit_after=5\nframe_interval=16\nkd_calls=1\nworker=short\nworker_name=loader\nworker_ms=400\n");

  auto result = game.RunHost({"-level", "3"}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  auto lines = RecordLines(game);
  std::string all = Joined(lines);
  // Binding, parameter check, OnInit, frames, OnExit, unloading: in this order.
  const char* order[] = {"attach",         "bind new host_version=1211 zeroed=yes", "event 18 kd=same parameters=own",
                         "init main=1 kd=same", "kd entries missing=0", "kd calls done shaders=ok",
                         "create_thread loader ok", "draw 1", "draw 2", "quit", "draw 5", "worker end",
                         "exit updates=5 draws=5", "unload"};
  // Starting at -1 lets the first expected line stand at index 0. A missing line also yields -1,
  // which is never greater than previous, so it fails. previous then keeps its value and the
  // remaining lines are still checked against the last one found. Other lines may lie between the
  // expected ones. "quit" stands before "draw 5" because the frame in which the program quits is
  // still drawn.
  int previous = -1;
  for (const char* line : order) {
    int index = IndexOf(lines, line);
    EXPECT_GT(index, previous) << "'" << line << "' missing or out of order\n" << all;
    if (index >= 0) previous = index;
  }
  EXPECT_EQ(CountStarting(lines, "bind legacy"), 0) << all;
  EXPECT_EQ(CountStarting(lines, "update "), 5) << all;
  EXPECT_EQ(CountStarting(lines, "draw "), 5) << all;
  // main=0 shows the worker on a thread of its own, whereas OnInit is recorded with main=1.
  EXPECT_EQ(CountStarting(lines, "worker start main=0"), 1) << all;
  // In every frame the program updates before it draws.
  for (int k = 1; k <= 5; ++k) {
    // An update line also carries the measured seconds, so IndexOf cannot match it whole. The
    // space after the number keeps the prefix exact: "update 1 " would not match "update 10 ".
    int update = -1;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("update " + std::to_string(k) + " ", 0) == 0) update = static_cast<int>(i);
    EXPECT_LT(update, IndexOf(lines, "draw " + std::to_string(k))) << all;
  }
  // Pacing: a frame never starts before the program's interval has passed.
  for (const std::string& line : lines) {
    int number = 0;
    float seconds = 0;
    // Only lines with both a number and a time give 2, so the rest of the record is skipped. The
    // interval of 16 ms is 0.016 s, and the limit of 0.0155 allows half a millisecond of timer
    // tolerance. Longer frames pass, since a busy machine may delay them.
    if (sscanf(line.c_str(), "update %d %f", &number, &seconds) == 2) {
      EXPECT_GE(seconds, 0.0155f) << line;
    }
  }
  // The run's developer popups come from the kd calls: the deprecated music-looping call, the
  // font that has neither a file nor a description to generate it from, and the missing sound.
  for (const std::string& popup : game.Popups())
    EXPECT_TRUE(popup.find("SetMusicLooping is deprecated") != std::string::npos ||
                popup.find("Sound resource 'sounds/none' not found.") != std::string::npos ||
                popup.find("Unable to load font 'fonts/none'.") != std::string::npos ||
                popup.find("'fonts/none.xml'") != std::string::npos)
        << game.ReadFile("popups.txt");

  // The texts may stand anywhere in the log, as the order is already checked through the record.
  // "(1 threads)" is the loader worker still running at shutdown.
  std::string log = boot_test::NewestLog(id);
  for (const char* text : {"Logging Verbose Level set to 0.", "KD Core PreInitialized.", "Endianness: 1234.",
                           "Initializing Program 'Fixture Game'..", "KALDE Shutdown.",
                           "Waiting for threads to exit... (1 threads)", "Unloading ProgImp Library.",
                           "Closing File Openers..."}) {
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  }
  boot_test::RemoveUserFolder(id);
}

// A failed OnInit does not end the run: the frames go on until quit_after=3, and the exit code
// stays 0. OnExit is left out because it pairs with a successful OnInit, but the library is still
// unloaded.
TEST(Boot, FailedOnInitStillRunsFramesButNeverCallsOnExit) {
  GameFolder game("boot-init-fails");
  std::string id = boot_test::UniqueId("initfails");
  SetUpGame(game, id, "init=0\nquit_after=3\n");

  auto result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  auto lines = RecordLines(game);
  EXPECT_EQ(CountStarting(lines, "update "), 3) << Joined(lines);
  EXPECT_EQ(CountStarting(lines, "draw "), 3) << Joined(lines);
  EXPECT_EQ(CountStarting(lines, "exit"), 0) << Joined(lines);
  EXPECT_GE(IndexOf(lines, "unload"), 0) << Joined(lines);
  std::string popups = game.ReadFile("popups.txt");
  EXPECT_NE(popups.find("Program initialization failed."), std::string::npos) << popups;
  boot_test::RemoveUserFolder(id);
}

TEST(Boot, ThreadStartedRightBeforeQuitIsWaitedFor) {
  GameFolder game("boot-late-worker");
  std::string id = boot_test::UniqueId("late");
  SetUpGame(game, id, "quit_after=3\nlate_worker=1\n");

  auto result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  auto lines = RecordLines(game);
  // A missing line gives -1, so created is checked against 0 first. The two comparisons after it
  // then fail for a missing line as well as for a wrong order.
  int created = IndexOf(lines, "create_thread late ok");
  int ended = IndexOf(lines, "worker end");
  int exited = IndexOf(lines, "exit updates=3 draws=3");
  EXPECT_GE(created, 0) << Joined(lines);
  EXPECT_GT(ended, created) << Joined(lines);
  EXPECT_GT(exited, ended) << "OnExit runs after the wait\n" << Joined(lines);
  boot_test::RemoveUserFolder(id);
}

TEST(Boot, WorkerThatNeverEndsDelaysShutdownThreeSecondsAndKeepsTheProgramLoaded) {
  GameFolder game("boot-stuck-worker");
  std::string id = boot_test::UniqueId("stuck");
  boot_test::RemoveUserFolder(id);
  SetUpGame(game, id, "quit_after=2\nworker=forever\nworker_name=stuck\n");

  DWORD start = GetTickCount();
  auto result = game.RunHost({}, 60000);
  // Unsigned subtraction stays right even if the tick counter wraps to zero during the run.
  DWORD elapsed = GetTickCount() - start;
  ASSERT_FALSE(result.timed_out);
  // A clean end, not a crash in a library freed under the running worker.
  EXPECT_EQ(result.exit_code, 0);
  // The wait lasts three seconds, and 100 ms are allowed for the coarse tick counter. There is no
  // upper limit, because the time also covers starting the host and running its frames.
  EXPECT_GE(elapsed, 2900u);
  auto lines = RecordLines(game);
  EXPECT_GE(IndexOf(lines, "exit updates=2 draws=2"), 0) << Joined(lines);
  // Unloading the library would take away the code the stuck thread is executing. OnExit still
  // runs, but the unload must appear neither in the record nor, below, in the log.
  EXPECT_EQ(IndexOf(lines, "unload"), -1) << "the library must stay loaded under its thread\n" << Joined(lines);

  std::string log = boot_test::NewestLog(id);
  EXPECT_NE(log.find("Time out: 1 threads left running!"), std::string::npos) << log;
  EXPECT_EQ(log.find("Unloading ProgImp Library."), std::string::npos) << log;
  boot_test::RemoveUserFolder(id);
}

TEST(Boot, RendererThatCannotStartEndsWithCodeOneBeforeTheProgramStarts) {
  GameFolder game("boot-no-renderer");
  std::string id = boot_test::UniqueId("norenderer");
  SetUpGame(game, id, "quit_after=2\n");
  // Makes the recording plug-in fail its Init every time, so a repeated attempt cannot succeed
  // either.
  ASSERT_TRUE(game.WriteFile("gfx_recording.cfg", "fail Init always\n"));

  auto result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  auto lines = RecordLines(game);
  EXPECT_EQ(CountStarting(lines, "init"), 0) << Joined(lines);
  EXPECT_EQ(CountStarting(lines, "update"), 0) << Joined(lines);
  std::string popups = game.ReadFile("popups.txt");
  EXPECT_NE(popups.find("Unable to initialize the graphics (640x480 windowed)."), std::string::npos) << popups;
  // Two popups are expected, first the graphics reason and then the general one. The tabs on both
  // sides pin the second one's caption and its complete message.
  EXPECT_NE(popups.find("KALDE\tCore initialization failed.\t"), std::string::npos) << popups;
  boot_test::RemoveUserFolder(id);
}
