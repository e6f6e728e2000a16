// The demo game as `./kalde demo` runs it, with its checked-in and its generated resources: a tour
// through every scene ends by itself with exit code 0 and a log without warnings of its own, and
// a scene shown alone animates on the screen and quits on Escape.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "boot_game.h"
#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

const char* const kTitle = "KALDE Demo (Left/Right or 1-6: scenes, 0: all at once, Esc: quit)";
const char* const kScenes[] = {"Sprites", "Animation", "Beams and render targets", "Transform stack", "Text",
                               "Sound and music", "every scene"};

// Copies every file below `from` (a Windows folder) into the game folder under `to`.
bool CopyTree(const std::string& from, GameFolder& game, const std::string& to) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((from + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string target = to.empty() ? name : to + "/" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyTree(from + "\\" + name, game, target) && ok;
    else
      ok = game.WriteFile(target, kalde_test::ReadFileText(from + "\\" + name)) && ok;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return ok;
}

// The demo laid out as `./kalde demo` does: demo/game from the sources, the generated frames,
// sounds and music from the build, the host with its render, sound and gamepad plug-ins.
bool LayOutDemo(GameFolder& game) {
  const std::string bin = kalde_test::BinaryDir();
  return CopyTree(bin + "\\..\\..\\..\\demo\\game", game, "") && CopyTree(bin + "\\..\\demo_game", game, "") &&
         game.AddBinary("kalde_host.exe") && game.AddBinary("gfx_d3d8.dll") && game.AddBinary("snd_std.dll") &&
         game.AddBinary("snd_dev.dll") && game.AddBinary("inp_pad.dll") && game.AddBinary("kalde_demo.dll", "prog.dll");
}

// The demo's newest log (user://logs of program kalde_demo by developer KALDE).
std::string NewestDemoLog() {
  char shared[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shared);
  return boot_test::NewestLogIn(std::string(shared) + "\\KALDE\\kalde_demo\\logs");
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Demo, TourShowsEveryScenePacksItsSequenceAndEndsCleanly) {
  GameFolder game("demo-tour");
  ASSERT_TRUE(LayOutDemo(game));
  auto result = game.RunHost({"--tour"}, 120000);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");

  std::string log = NewestDemoLog();
  for (const char* scene : kScenes) EXPECT_NE(log.find(std::string("Demo: showing ") + scene), std::string::npos) << scene;
  EXPECT_NE(log.find("Demo: tour finished"), std::string::npos) << log;
  // The numbered frames became one sequence file with its atlas.
  EXPECT_TRUE(game.Exists("data/anim/gem.bms"));
  EXPECT_NE(log.find("Successfully packed 16 bitmaps"), std::string::npos) << log;
  // The only warnings allowed are the machine's: a test runs without an audio device.
  std::smatch summary;
  ASSERT_TRUE(std::regex_search(log, summary, std::regex("KALDE log: (\\d+) errors, (\\d+) warnings"))) << log;
  EXPECT_EQ(summary[1].str(), "0") << log;
  const int environment = Occurrences(log, ": no audio output:") + Occurrences(log, "No Sound Implementation available");
  EXPECT_EQ(std::stoi(summary[2].str()), environment) << log;
}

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

TEST(Demo, SceneAnimatesOnTheScreenAndQuitsOnEscape) {
  GameFolder game("demo-escape");
  ASSERT_TRUE(LayOutDemo(game));
  kalde_test::RunResult result;
  std::atomic<bool> ended(false);
  std::thread host([&] {
    result = game.RunHost({"--scene=1"}, 60000);
    ended = true;
  });

  HWND window = nullptr;
  for (int i = 0; i < 400 && !ended && !window; ++i) {
    window = FindWindowA(nullptr, kTitle);
    if (!window) Sleep(50);
  }
  std::set<COLORREF> colours;
  for (int i = 0; i < 60 && window && !ended && colours.size() < 3; ++i) {
    Sleep(100);
    COLORREF colour = CentreColour(window);
    if (colour != CLR_INVALID && colour != RGB(0, 0, 0)) colours.insert(colour);
  }
  if (window) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
  host.join();

  ASSERT_NE(window, nullptr) << "the demo window never appeared";
  EXPECT_GE(colours.size(), 3u) << "the scene did not move";
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");
}

}  // namespace
