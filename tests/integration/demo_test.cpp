// The demo game as `./kalde demo` runs it: its window shows a clear colour that keeps changing,
// read from the screen by this test, and Escape ends it normally.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

// The demo's resource folder lies in the source tree; builds live in build/<tree>/bin below it.
std::string DemoFile(const std::string& relative) {
  return kalde_test::ReadFileText(kalde_test::BinaryDir() + "\\..\\..\\..\\demo\\game\\" + relative);
}
std::string DemoConfig() { return DemoFile("prog.xml"); }

const char* const kDemoSprites[] = {"sprites/star.png", "sprites/orb.png", "sprites/beam.png", "sprites/crate.png"};

// The colour at the centre of the window's client area as the screen shows it.
COLORREF CentreColour(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT centre = {client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, centre.x, centre.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

TEST(Demo, AnimatesItsClearColourAndQuitsOnEscape) {
  std::string config = DemoConfig();
  if (config.empty()) GTEST_SKIP() << "demo/game/prog.xml not found beside the build";
  GameFolder game("demo");
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("gfx_d3d8.dll"));
  ASSERT_TRUE(game.AddBinary("kalde_demo.dll", "prog.dll"));
  ASSERT_TRUE(game.WriteFile("prog.xml", config));
  for (const char* sprite : kDemoSprites) {
    std::string picture = DemoFile(sprite);
    ASSERT_FALSE(picture.empty()) << sprite;
    ASSERT_TRUE(game.WriteFile(sprite, picture));
  }

  kalde_test::RunResult result;
  std::atomic<bool> ended(false);
  std::thread host([&] {
    result = game.RunHost({}, 60000);
    ended = true;
  });

  HWND window = nullptr;
  for (int i = 0; i < 400 && !ended && !window; ++i) {
    window = FindWindowA(nullptr, "KALDE Demo");
    if (!window) Sleep(50);
  }
  std::set<COLORREF> colours;
  for (int i = 0; i < 40 && window && !ended && colours.size() < 3; ++i) {
    Sleep(100);
    COLORREF colour = CentreColour(window);
    if (colour != CLR_INVALID && colour != RGB(0, 0, 0)) colours.insert(colour);
  }
  if (window) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
  host.join();

  ASSERT_NE(window, nullptr) << "the demo window never appeared";
  EXPECT_GE(colours.size(), 3u) << "the clear colour did not change";
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");
}

}  // namespace
