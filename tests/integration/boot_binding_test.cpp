// How the host finds and binds prog.dll: each export, each failure with its popup and exit code,
// and only the library beside the host executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "boot_game.h"

using boot_test::CountStarting;
using boot_test::IndexOf;
using boot_test::Joined;
using boot_test::RecordLines;
using boot_test::SetUpGame;
using kalde_test::GameFolder;

namespace {

// The tab parts the popup's caption from its message. The text stops at the colon, so the advice
// that follows can change without touching these tests.
const char kPreInitFailed[] = "KALDE Error\tFailed to initialize the application. You can try the following:";

// Compares only the start of each recorded popup, so the expected text must begin with the caption
// and its tab, while whatever follows stays open. With no popups the answer is false.
bool HasPopup(const GameFolder& game, const std::string& start) {
  for (const std::string& line : game.Popups())
    if (line.compare(0, start.size(), start) == 0) return true;
  return false;
}

}  // namespace

TEST(BootBinding, OlderEntryPointAloneRunsTheGame) {
  GameFolder game("boot-legacy");
  std::string id = boot_test::UniqueId("legacy");
  SetUpGame(game, id, "quit_after=2\n", "prog_fixture_legacy.dll");
  auto result = game.RunHost({}, 60000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  auto lines = RecordLines(game);
  EXPECT_LT(IndexOf(lines, "bind legacy"), IndexOf(lines, "init main=1 kd=same")) << Joined(lines);
  // IndexOf matches whole lines, so quit_after=2 must give exactly two updates and two draws,
  // followed by a regular OnExit.
  EXPECT_GE(IndexOf(lines, "exit updates=2 draws=2"), 0) << Joined(lines);
  boot_test::RemoveUserFolder(id);
}

// Each case gets its own folder and id, so no record, popup or log carries over from the case
// before. Three of the four rejections end with code 0 like a normal run, so there the popup and
// the absent init line are what tell them apart.
TEST(BootBinding, RejectedLibrariesShowTheirPopupAndEndWithTheirCode) {
  const struct {
    const char* label;
    const char* program;  // "" : no prog.dll at all
    const char* config;
    int exit_code;
    const char* popup;
    bool preinit_failed;  // the "Failed to initialize" popup follows
  } cases[] = {
      {"missing", "", "", 1, "KALDE\tCould not locate Program library file. Please download and install the application again.", false},
      {"no-export", "gfx_recording.dll", "", 0, "KALDE Error\tProgram library file bad: Interface not found.", true},
      {"not-created", "prog_fixture.dll", "create=0\n", 0,
       "KALDE Error\tProgram library file bad: Program couldn't be created.", true},
      {"old-version", "prog_fixture.dll", "version=1210\n", 0,
       "KALDE Error\tProgram library uses incompatible KALDE interface (1210 instead of 1211). This program cannot run.",
       false},
  };
  for (const auto& c : cases) {
    GameFolder game(std::string("boot-") + c.label);
    std::string id = boot_test::UniqueId(c.label);
    // The config comes before the program here. An empty program makes SetUpGame return before it
    // writes prog.dll and fixture.cfg, which is what the "missing" case needs.
    SetUpGame(game, id, c.config, c.program);
    auto result = game.RunHost({}, 60000);
    ASSERT_FALSE(result.timed_out) << c.label;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.label;
    std::string popups = game.ReadFile("popups.txt");
    EXPECT_TRUE(HasPopup(game, c.popup)) << c.label << "\n" << popups;
    // Checked in both directions: the general popup must follow for "no-export" and "not-created",
    // and must stay away for "missing" and "old-version".
    EXPECT_EQ(HasPopup(game, kPreInitFailed), c.preinit_failed) << c.label << "\n" << popups;
    auto lines = RecordLines(game);
    EXPECT_EQ(CountStarting(lines, "init"), 0) << c.label << "\n" << Joined(lines);
    if (std::string(c.label) == "old-version") {
      // The version is refused after the library was loaded, so its record must still show it
      // being unloaded.
      EXPECT_GE(IndexOf(lines, "unload"), 0) << Joined(lines);
      // The process ends at once: no shutdown, so no log summary.
      EXPECT_EQ(boot_test::NewestLog(id).find("KALDE Shutdown."), std::string::npos);
    }
    boot_test::RemoveUserFolder(id);
  }
}

TEST(BootBinding, PlantedLibraryInTheCurrentFolderOrOnPathIsNeverLoaded) {
  GameFolder game("boot-planted");
  std::string id = boot_test::UniqueId("planted");
  // The host lies in bin/ without a program; the current folder and a PATH folder hold one.
  SetUpGame(game, id, "", "", "bin");
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "prog.dll"));
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "on-path/prog.dll"));
  // The planted folder goes first, ahead of the inherited PATH, so a search along PATH would meet
  // its prog.dll before any other.
  std::string path = game.PathOf("on-path");
  const char* inherited = getenv("PATH");
  if (inherited) path += std::string(";") + inherited;

  auto result = game.Run("bin/kalde_host.exe", {}, 60000, {{"PATH", path}});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(game.Exists("fixture_record.txt")) << game.ReadFile("fixture_record.txt");
  EXPECT_FALSE(game.Exists("on-path/fixture_record.txt")) << game.ReadFile("on-path/fixture_record.txt");
  EXPECT_TRUE(HasPopup(game, "KALDE\tCould not locate Program library file.")) << game.ReadFile("popups.txt");

  // With its own program beside it, the host takes that one and still ignores the planted ones.
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "bin/prog.dll"));
  // SetUpGame wrote no fixture.cfg for the empty program, so it is written here. It repeats the
  // same id and developer so that RemoveUserFolder finds the folder this run uses.
  ASSERT_TRUE(game.WriteFile("bin/fixture.cfg", "quit_after=1\nid=" + id + "\ndeveloper=" + boot_test::kDeveloper + "\n"));
  result = game.Run("bin/kalde_host.exe", {}, 60000, {{"PATH", path}});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_GE(IndexOf(RecordLines(game, "bin"), "exit updates=1 draws=1"), 0) << Joined(RecordLines(game, "bin"));
  EXPECT_FALSE(game.Exists("fixture_record.txt"));
  EXPECT_FALSE(game.Exists("on-path/fixture_record.txt"));
  boot_test::RemoveUserFolder(id);
}
