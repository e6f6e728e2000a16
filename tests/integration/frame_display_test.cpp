// Frames and display changes in the real host: with the recording plug-ins the order of one
// frame and of a reinitialisation, and with the real Direct3D 8 renderer the presented picture,
// read back from the screen by the fixture game, across ALT+ENTER and a requested display change.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boot_game.h"

using boot_test::CountStarting;
using boot_test::IndexOf;
using boot_test::Joined;
using boot_test::RecordLines;
using kalde_test::GameFolder;

namespace {

std::string ProgXml(const std::string& application, const std::string& variant) {
  return "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" " + application +
         " />\n<node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\" />\n</array>\n"
         "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" " +
         variant + " />\n</array>\n</DATA>\n";
}

// A game with the fixture program; renderer "" means the real gfx_d3d8.dll.
void SetUpGame(GameFolder& game, const std::string& id, const std::string& config, const std::string& application,
               const std::string& variant, bool recording) {
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "prog.dll"));
  if (recording) {
    ASSERT_TRUE(game.AddBinary("gfx_recording.dll"));
    ASSERT_TRUE(game.AddBinary("input_recording.dll"));
  } else {
    ASSERT_TRUE(game.AddBinary("gfx_d3d8.dll"));
  }
  ASSERT_TRUE(game.WriteFile("prog.xml", ProgXml(application, variant)));
  ASSERT_TRUE(game.WriteFile("fixture.cfg", "id=" + id + "\ndeveloper=" + boot_test::kDeveloper + "\n" + config));
  boot_test::RemoveUserFolder(id);
}

// The plug-ins write into the program's record, each line tagged, so that one file shows the
// order of everything.
const char* const kRecordingVariant =
    "renderer_implementation=\"gfx_recording.dll\" input_implementations=\"input_recording.dll\" "
    "resolutions=\"800x600,640x480\"";

std::map<std::string, std::string> SharedRecord(const std::string& gfx_extra = "") {
  return {{"GFX_RECORDING", "record fixture_record.txt;tag gfx;mute SetPerspective" + gfx_extra},
          {"INPUT_RECORDING", "record fixture_record.txt;tag input"}};
}

// The first line from `from` on that is `start` or begins with `start` and a space.
int IndexFrom(const std::vector<std::string>& lines, const std::string& start, int from) {
  for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < lines.size(); ++i)
    if (lines[i] == start || lines[i].rfind(start + " ", 0) == 0) return static_cast<int>(i);
  return -1;
}

// Checks that lines beginning so appear in this order from `from` on; returns the index after the
// last.
int ExpectSequence(const std::vector<std::string>& lines, const std::vector<std::string>& sequence, int from) {
  int at = from;
  for (const std::string& line : sequence) {
    int found = IndexFrom(lines, line, at);
    EXPECT_GE(found, 0) << "'" << line << "' missing after line " << at << "\n" << Joined(lines);
    if (found < 0) return at;
    at = found + 1;
  }
  return at;
}

// Runs the game with the plug-ins recording into the program's record; its lines.
std::vector<std::string> RunRecorded(GameFolder& game, const std::string& gfx_extra = "") {
  auto result = game.RunHost({}, 60000, SharedRecord(gfx_extra));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  return RecordLines(game);
}

const char* const kScreenTransform = "gfx SetTransform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

TEST(FrameDisplay, StereoFramesPushedTransformAndDisplayChangeWithTheRecordingRenderer) {
  GameFolder game("frame-order");
  std::string id = boot_test::UniqueId("frameorder");
  SetUpGame(game, id, "quit_after=6\npush_at=5\ndisplay_change_after=4\ndisplay_change=800x600f\n",
            "features=\"RENDER_STEREO\"", kRecordingVariant, true);
  auto lines = RunRecorded(game);
  std::string all = Joined(lines);

  // The resolution selection of the start: 800x600 is the first entry that fits a window.
  EXPECT_NE(IndexOf(lines, "gfx Init 800 600 windowed"), -1) << all;

  // Frame 1: the input frame around everything, two passes with their eyes, one present.
  ExpectSequence(lines,
                 {"input BeginFrame", "update 1", "gfx BeginFrame 1", kScreenTransform, "draw 1", kScreenTransform,
                  "gfx BeginFrame 2", kScreenTransform, "draw 2", kScreenTransform, "gfx EndFrame", "input EndFrame"},
                 0);
  EXPECT_EQ(CountStarting(lines, "gfx BeginFrame 1"), 6) << all;
  EXPECT_EQ(CountStarting(lines, "gfx BeginFrame 2"), 6) << all;
  EXPECT_EQ(CountStarting(lines, "gfx EndFrame"), 6) << all;
  EXPECT_EQ(CountStarting(lines, "draw "), 12) << all;

  // Frame 3, first pass: the program pushes a transform and leaves it.
  ExpectSequence(lines, {"draw 5", "gfx SetTransform 1 0 0 10 0 1 0 20 0 0 1 0 0 0 0 1", "pushed", kScreenTransform,
                         "gfx BeginFrame 2"},
                 0);
  std::string log = boot_test::NewestLog(id);
  const char* warning =
      "Transform stack is not empty at frame end: there are 1 more kd->PushTransform calls than kd->PopTransform calls.";
  EXPECT_NE(log.find(warning), std::string::npos) << log;
  bool popup_shown = false;
  for (const std::string& popup : game.Popups()) popup_shown |= popup.find(warning) != std::string::npos;
  EXPECT_TRUE(popup_shown) << game.ReadFile("popups.txt");

  // Frame 4 asks for full screen; after its present the display switches in place, the program
  // hearing event 11 before and after; frame 5 then runs.
  ExpectSequence(lines,
                 {"update 4", "display_change 800x600 windowed=0 result=1", "draw 8", "gfx EndFrame", "input EndFrame",
                  "event 11", "gfx ChangeDisplayMode 800 600 fullscreen", "event 11", "input BeginFrame", "update 5"},
                 0);
  EXPECT_EQ(CountStarting(lines, "event 11"), 2) << all;
  EXPECT_NE(log.find("Applying ReInit: 800x600 (w) -> 800x600 (fs)"), std::string::npos) << log;
  boot_test::RemoveUserFolder(id);
}

TEST(FrameDisplay, AltEnterAndRequestRecreateWindowAndRendererWhenTheModeCannotChangeInPlace) {
  GameFolder game("frame-alt-enter");
  std::string id = boot_test::UniqueId("framealtenter");
  SetUpGame(game, id, "quit_after=9\nalt_enter_after=3\ndisplay_change_after=6\ndisplay_change=800x600w\n", "",
            "renderer_implementation=\"gfx_recording.dll\" resolutions=\"800x600\"", true);
  auto lines = RunRecorded(game, ";modes 800x600;fail ChangeDisplayMode always");
  std::string all = Joined(lines);
  // The key goes through the next message pump; the change follows that frame's present.
  ExpectSequence(lines,
                 {"alt_enter posted", "draw 3", "draw 4", "gfx EndFrame", "event 11",
                  "gfx ChangeDisplayMode 800 600 fullscreen", "gfx Shutdown", "gfx Init 800 600 fullscreen",
                  "gfx GetPixelOrder", "event 11", "update 5", "gfx BeginFrame 0", "draw 5", "gfx EndFrame",
                  // ... and back to a window when the program asks.
                  "display_change 800x600 windowed=1 result=1", "draw 6", "gfx EndFrame", "event 11",
                  "gfx ChangeDisplayMode 800 600 windowed", "gfx Shutdown", "gfx Init 800 600 windowed", "event 11",
                  "draw 7", "exit updates=9 draws=9"},
                 0);
  EXPECT_EQ(CountStarting(lines, "event 11"), 4) << all;
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");
  boot_test::RemoveUserFolder(id);
}

TEST(FrameDisplay, RendererThatCannotStartAgainEndsTheHostCleanly) {
  GameFolder game("frame-reinit-fails");
  std::string id = boot_test::UniqueId("framereinitfails");
  SetUpGame(game, id, "quit_after=0\ndisplay_change_after=3\ndisplay_change=800x600f\n", "", kRecordingVariant, true);
  auto lines = RunRecorded(game, ";fail ChangeDisplayMode always;fail Init 2+");
  std::string all = Joined(lines);
  ExpectSequence(lines,
                 {"display_change 800x600 windowed=0 result=1", "draw 3", "gfx EndFrame", "event 11",
                  "gfx ChangeDisplayMode 800 600 fullscreen", "gfx Shutdown", "gfx Init 800 600 fullscreen",
                  "exit updates=3 draws=3", "unload"},
                 0);
  // No frame runs without a renderer, and the program is not told the display came back.
  EXPECT_EQ(CountStarting(lines, "update "), 3) << all;
  EXPECT_EQ(CountStarting(lines, "event 11"), 1) << all;
  bool told = false;
  for (const std::string& popup : game.Popups())
    told |= popup.find("Reinitialization failed. Please restart the application.") != std::string::npos;
  EXPECT_TRUE(told) << game.ReadFile("popups.txt");
  boot_test::RemoveUserFolder(id);
}

// The colour a probe line saw on the screen, and the client size; false for other lines.
bool ParseProbe(const std::string& line, unsigned* colour, std::string* size) {
  int update = 0;
  unsigned window = 0;
  char size_text[32] = "";
  if (sscanf(line.c_str(), "probe %d screen=%x window=%x size=%31s", &update, colour, &window, size_text) != 4)
    return false;
  *size = size_text;
  return true;
}

TEST(FrameDisplay, RealRendererPresentsTheClearColourAcrossADisplayChange) {
  GameFolder game("frame-picture");
  std::string id = boot_test::UniqueId("framepicture");
  // Two phases with their own colours: a window, then full screen after ALT+ENTER (the desktop
  // under test is 1280x1024). Wine without a window manager cannot destroy a desktop-sized window
  // and go on running, so the way back to a window is tested with the recording renderer only.
  SetUpGame(game, id,
            "quit_after=24\nframe_interval=16\nprobe=1\nalt_enter_after=10\n"
            "clear=FF0000,00FF00,FFFF00/0000FF,FF00FF,00FFFF\n",
            "", "resolutions=\"1280x1024,800x600\"", false);
  auto result = game.RunHost({}, 90000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  auto lines = RecordLines(game);
  std::string all = Joined(lines);
  std::string log = boot_test::NewestLog(id);
  ASSERT_EQ(CountStarting(lines, "event 11"), 2) << all << log;

  const std::set<unsigned> phase_colours[2] = {{0xFF0000, 0x00FF00, 0xFFFF00}, {0x0000FF, 0xFF00FF, 0x00FFFF}};
  const char* const phase_sizes[2] = {"800x600", "1280x1024"};
  int phase = 0;
  int reinit_events = 0;
  std::set<unsigned> seen[2];
  for (const std::string& line : lines) {
    if (line == "event 11" && ++reinit_events == 2) phase = 1;
    unsigned colour = 0;
    std::string size;
    if (!ParseProbe(line, &colour, &size)) continue;
    EXPECT_EQ(size, phase_sizes[phase]) << line;
    // Right after a window appears it may still be black; never another phase's colour.
    if (colour == 0) continue;
    EXPECT_TRUE(phase_colours[phase].count(colour)) << line << "\n" << all;
    seen[phase].insert(colour);
  }
  // Each phase shows its colours changing from frame to frame.
  for (int p = 0; p < 2; ++p) EXPECT_GE(seen[p].size(), 2u) << "phase " << p << "\n" << all;
  EXPECT_NE(log.find("Applying ReInit: 800x600 (w) -> 1280x1024 (fs)"), std::string::npos) << log;
  EXPECT_NE(log.find("Direct3D8 initialization ok."), log.rfind("Direct3D8 initialization ok.")) << log;
  EXPECT_GE(IndexOf(lines, "exit updates=24 draws=24"), 0) << all;
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");
  boot_test::RemoveUserFolder(id);
}

}  // namespace
