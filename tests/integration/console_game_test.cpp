// The developer console and the info page over a running game on the real Direct3D 8 renderer:
// the window's own key and character messages open them, a typed command reaches the program, and
// the presented picture shows the panels' colours where nothing else is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "boot_game.h"
#include "png_picture.h"

using boot_test::CountStarting;
using boot_test::Joined;
using boot_test::RecordLines;
using kalde_test::GameFolder;

namespace {

// The colours read at each point in one "points U ..." line of the record.
std::map<std::string, unsigned> PointsAt(const std::vector<std::string>& lines, int update) {
  std::map<std::string, unsigned> colours;
  const std::string start = "points " + std::to_string(update) + " ";
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) != 0) continue;
    std::istringstream words(line.substr(start.size()));
    std::string word;
    while (words >> word) {
      size_t equals = word.find('=');
      if (equals != std::string::npos)
        colours[word.substr(0, equals)] = static_cast<unsigned>(strtoul(word.c_str() + equals + 1, nullptr, 16));
    }
  }
  return colours;
}

::testing::AssertionResult Near(const std::map<std::string, unsigned>& colours, const std::string& point,
                                unsigned expected) {
  auto found = colours.find(point);
  if (found == colours.end()) return ::testing::AssertionFailure() << "no colour read at " << point;
  for (int shift = 0; shift < 24; shift += 8) {
    int a = static_cast<int>((found->second >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
    if (abs(a - e) > 4) {
      char text[64];
      snprintf(text, sizeof text, "%06X, expected %06X", found->second, expected);
      return ::testing::AssertionFailure() << point << " is " << text;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ConsoleGame, InfoPageAndConsoleOverARunningGame) {
  GameFolder game("console-game");
  std::string id = boot_test::UniqueId("consolegame");
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "prog.dll"));
  ASSERT_TRUE(game.AddBinary("gfx_d3d8.dll"));
  ASSERT_TRUE(
      game.WriteFile("prog.xml",
                     "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" />\n"
                     "<node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\" />\n</array>\n"
                     "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" resolutions=\"800x600\" />\n</array>\n</DATA>\n"));
  // F6 is held from update 3 to 12; the console opens in update 14 and slides down for at least
  // 0.4 s before the command is typed; the pictures are read in updates 10 and 50.
  ASSERT_TRUE(game.WriteFile("fixture.cfg", "id=" + id + "\ndeveloper=" + boot_test::kDeveloper +
                                                "\nquit_after=54\nframe_interval=16\nclear=404040\n"
                                                "input=3:k:117,12:u:117,14:c:167,40:t:hello,40:c:13\n"
                                                "points=100,180;190,100;400,300;796,455;791,200;400,479;4,240;"
                                                "400,540\npoints_at=10,50\nscreenshot_at=10\n"
                                                "screenshot=res://info.png\n"));
  boot_test::RemoveUserFolder(id);
  auto result = game.RunHost({}, 90000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  auto lines = RecordLines(game);
  std::string all = Joined(lines);
  std::string log = boot_test::NewestLog(id);

  // The info page: a black band at 0.8 over the clear colour, grey column separators, the game
  // below it.
  auto info = PointsAt(lines, 10);
  EXPECT_TRUE(Near(info, "100,180", 0x0D0D0D)) << all;
  EXPECT_TRUE(Near(info, "190,100", 0xB3B3B3)) << all;
  EXPECT_TRUE(Near(info, "400,300", 0x404040)) << all;
  // Headings are white, the lines below them grey: the heading "Device Info:" stays on its one
  // line.
  kalde_test::Picture page;
  ASSERT_TRUE(kalde_test::ReadPng(game.PathOf("info.png"), &page)) << all;
  auto white_pixels = [&](uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    int count = 0;
    for (uint32_t y = top; y < bottom && y < page.height; ++y)
      for (uint32_t x = left; x < right && x < page.width; ++x) count += (page.At(x, y) & 0xE0E0E0) == 0xE0E0E0;
    return count;
  };
  EXPECT_GT(white_pixels(50, 5, 100, 21), 0) << "\"Info:\" beside \"Device\"";
  EXPECT_EQ(white_pixels(0, 22, 185, 210), 0) << "nothing white below the heading";

  // The console, fully down: the blue panel (0.2, 0.3, 0.5 at 0.6) over 480 of the 600 lines, the
  // scroll thumb at its newest end, the white border of the track and the white bottom edge.
  auto console = PointsAt(lines, 50);
  EXPECT_TRUE(Near(console, "4,240", 0x384766)) << all;
  EXPECT_TRUE(Near(console, "796,455", 0x7F99E5)) << all;
  EXPECT_TRUE(Near(console, "791,200", 0xFFFFFF)) << all;
  EXPECT_TRUE(Near(console, "400,479", 0xFFFFFF)) << all;
  EXPECT_TRUE(Near(console, "400,540", 0x404040)) << all;

  // The command reached the program without its line end and was logged with it; no character
  // (the toggle included) reached the program.
  EXPECT_EQ(CountStarting(lines, "command hello"), 1) << all;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "event 1"), 0) << all;
  EXPECT_NE(log.find("] hello\n"), std::string::npos) << log;
  boot_test::RemoveUserFolder(id);
}

}  // namespace
