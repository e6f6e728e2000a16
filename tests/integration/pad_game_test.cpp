// Gamepads end to end: the real host with inp_pad.dll and a stand-in XInput library (copied into
// the game folder as xinput1_4.dll, which the system's DLL search finds first; Wine is told to
// prefer it to its own) that plays a scripted sequence of controller states; the pad fixture game
// records what it read each update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot_game.h"
#include "dll_override.h"
#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The index of the first line at or after `from` that contains every part; -1 when none does.
int Find(const std::vector<std::string>& lines, std::initializer_list<const char*> parts, int from = 0) {
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
    bool all = true;
    for (const char* part : parts) all = all && Has(lines[i], part);
    if (all) return i;
  }
  return -1;
}

// Ticks count pad 0's readings, one a frame while it is connected and the window active.
const char* const kScript =
    "# pad 2's slot answers an error no real library gives; pad 3 stays empty\n"
    "at 1 pad 2 error 87\n"
    "at 1 pad 0 connected 0 0 0 0 0 0 0\n"
    "at 3 pad 0 connected 1000 0 0 0 0 0 0\n"
    "# A held; the left stick inside its dead zone (7071 of 7849)\n"
    "at 5 pad 0 connected 1000 0 0 5000 -5000 0 0\n"
    "# past the dead zone; the right trigger below its threshold\n"
    "at 7 pad 0 connected 1000 0 20 20000 0 0 0\n"
    "# A up; the left trigger full; the left stick one past full tilt\n"
    "at 9 pad 0 connected 0 255 0 -32768 0 0 0\n"
    "# the trigger at its threshold; the left stick full up; the right stick up and left\n"
    "at 11 pad 0 connected 0 30 0 0 32767 -20000 20000\n"
    "at 40 pad 0 connected 2000 0 0 0 0 0 0\n"
    "at 60 pad 0 absent\n"
    "# a second pad of a kind no table knows\n"
    "at 60 pad 1 connected 4000 0 0 0 0 0 0 238\n";

}  // namespace

TEST(PadGame, ScriptedControllersReachTheGameThroughTheirCodes) {
  GameFolder game("pad-game");
  std::string id = boot_test::UniqueId("pad-game");
  boot_test::SetUpGame(game, id, "quit_after=3000\n", "prog_pad.dll");
  // The host under a name of its own, so that the override touches no other run.
  ASSERT_TRUE(game.AddBinary("kalde_host.exe", "kalde_host_pad.exe"));
  DllOverride stand_in("kalde_host_pad.exe", "xinput1_4", "native");
  ASSERT_TRUE(stand_in.ok());
  ASSERT_TRUE(game.AddBinary("inp_pad.dll"));
  ASSERT_TRUE(game.AddBinary("xinput_script.dll", "xinput1_4.dll"));
  ASSERT_TRUE(game.WriteFile("xinput_script.txt", kScript));
  ASSERT_TRUE(game.WriteFile("prog.xml",
                             "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" />\n"
                             "<node id=\"DEVELOPER\" logging=\"1\" console=\"1\" />\n</array>\n<array id=\"VARIANTS\">\n"
                             "<node id=\"WINDOWS\" renderer_implementation=\"gfx_recording.dll\" "
                             "input_implementations=\"inp_pad\" />\n</array>\n</DATA>\n"));
  boot_test::RemoveUserFolder(id);
  kalde_test::RunResult result = game.Run("kalde_host_pad.exe", {}, 90000);
  std::string log = boot_test::NewestLog(id);
  boot_test::RemoveUserFolder(id);
  std::vector<std::string> lines = boot_test::RecordLines(game);
  std::string record = boot_test::Joined(lines);
  SCOPED_TRACE(record);
  SCOPED_TRACE(log);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_NE(Find(lines, {"done at"}), -1) << "the game saw pad 0 go and pad 1 come";

  // Connection: the event with the pad's kind, then the flag with its pressed bit, then held.
  int connected = Find(lines, {"pad event connected=1 pad=0 name=Gamepad"});
  ASSERT_NE(connected, -1);
  int first = Find(lines, {"pads p0 c=3 a=0"}, connected);
  EXPECT_NE(first, -1);
  EXPECT_EQ(Find(lines, {"pads p0 c=3"}, first + 1), -1) << "connected shows as new once";

  // A: pressed once, then held; the stick inside its dead zone reads 0, past it rescaled from 0.
  int pressed = Find(lines, {"pads p0 c=2 a=3 b=0 lt=0/0.000 rt=0.000 lx=0.000 ly=0.000"});
  ASSERT_NE(pressed, -1);
  EXPECT_NE(Find(lines, {"pads p0 c=2 a=2 b=0 lt=0/0.000 rt=0.000 lx=0.000 ly=0.000"}, pressed), -1);
  int outside = Find(lines, {"a=2", "rt=0.000 lx=0.488 ly=0.000"}, pressed);
  EXPECT_NE(outside, -1) << "(20000 - 7849) / (32767 - 7849); a trigger below 30 reads 0";
  // Released; the trigger pressed like a button; -32768 counts as full tilt.
  int trigger = Find(lines, {"a=0 b=0 lt=3/1.000 rt=0.000 lx=-1.000 ly=0.000"}, pressed);
  EXPECT_NE(trigger, -1);
  EXPECT_NE(Find(lines, {"a=0 b=0 lt=2/1.000"}, trigger), -1);
  // At the threshold the trigger is up again; y is positive upwards; the right stick's own zone.
  EXPECT_NE(Find(lines, {"a=0 b=0 lt=0/0.000 rt=0.000 lx=0.000 ly=1.000 rx=-0.575 ry=0.575"}, trigger), -1);

  // Calls made when A went down: the rumble arguments reach the library as motor speeds.
  for (const char* line : {"rumble pad0 answer=1", "rumble pad3 answer=-1", "rumble bad answer=-1",
                           "rumble name pad0=Gamepad pad3=-1"})
    EXPECT_NE(Find(lines, {line}), -1) << line;
  std::string rumble = game.ReadFile("xinput_record.txt");
  SCOPED_TRACE(rumble);
  std::vector<std::string> calls;
  for (size_t at = 0; at < rumble.size();) {
    size_t end = rumble.find('\n', at);
    std::string call = rumble.substr(at, end - at);
    calls.push_back(call.substr(0, call.rfind(' ')));  // without the tick
    at = end == std::string::npos ? rumble.size() : end + 1;
  }
  std::vector<std::string> expected = {"SetState 0 32768 65535", "SetState 0 0 0",  // 0.1 s, then stopped
                                       "SetState 0 16384 49151", "SetState 0 0 0"}; // until the window went inactive
  EXPECT_EQ(calls, expected);

  // B went down, then the window lost the focus: everything reads 0 but the connected flag, and
  // rumbling is refused; back in the foreground, the held B is pressed anew.
  EXPECT_NE(Find(lines, {"rumble endless answer=1"}), -1);
  int inactive = Find(lines, {"window inactive"});
  ASSERT_NE(inactive, -1);
  ASSERT_LT(inactive + 2, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[inactive + 1], "pads p0 c=2 a=0 b=0 lt=0/0.000 rt=0.000 lx=0.000 ly=0.000 rx=0.000 ry=0.000 p1 c=0 x=0");
  EXPECT_EQ(lines[inactive + 2], "rumble inactive answer=-1");
  int active = Find(lines, {"window active"}, inactive);
  ASSERT_NE(active, -1);
  int again = Find(lines, {"pads p0 c=2 a=0 b=3"}, inactive);
  EXPECT_GT(again, active) << "B reads 0 until the window is active again, then counts as pressed";
  EXPECT_EQ(Find(lines, {"b=2"}, inactive), Find(lines, {"b=2"}, again)) << "no held B while inactive";

  // Pad 0 unplugged, pad 1 plugged in: events, flags, values cleared; an unknown kind is a controller.
  int gone = Find(lines, {"pad event connected=0 pad=0 name=null"}, again);
  EXPECT_NE(gone, -1);
  EXPECT_NE(Find(lines, {"pad event connected=1 pad=1 name=Controller"}, again), -1);
  EXPECT_NE(Find(lines, {"pads p0 c=0 a=0 b=0", "p1 c=3 x=3"}, again), -1);
  EXPECT_EQ(Find(lines, {"pad=2"}), -1) << "a slot that answers errors is no pad";

  for (const char* line : {"inp_pad: reading gamepads through xinput1_4.dll.", "Gamepad 1 connected",
                           "Gamepad 1 disconnected", "Gamepad 2 connected",
                           "Gamepad 3: the XInput library answered error 87"})
    EXPECT_TRUE(Has(log, line)) << line;
  size_t error = log.find("answered error 87");
  EXPECT_EQ(log.find("answered error 87", error + 1), std::string::npos) << "the error is logged once";
  size_t connect = log.find("Gamepad 1 connected");
  EXPECT_EQ(log.find("Gamepad 1 connected", connect + 1), std::string::npos);
}
