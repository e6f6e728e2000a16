// A game made by `./kalde new` and built by its own CMake project, run by the real host: its
// window shows the template's sprite in the middle and a line of text below it, and Escape ends
// it normally with nothing left to report. tests/kit/kit_test.sh makes and builds the game and
// names its folder in KALDE_KIT_GAME (its title in KALDE_KIT_TITLE); without them this skips.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The window's client area as the screen shows it.
Capture CaptureClient(HWND window) {
  Capture capture;
  RECT client;
  GetClientRect(window, &client);
  capture.width = client.right;
  capture.height = client.bottom;
  if (capture.width <= 0 || capture.height <= 0) return capture;
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  HDC source = GetDC(nullptr);  // the screen: what Direct3D presented, as the player sees it
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  info.bmiHeader.biHeight = -capture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, capture.width, capture.height, source, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  const uint32_t* words = static_cast<const uint32_t*>(bits);
  capture.pixels.assign(words, words + size_t(capture.width) * capture.height);
  for (uint32_t& p : capture.pixels) p &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, source);
  return capture;
}

int Red(uint32_t p) { return (p >> 16) & 255; }
int Green(uint32_t p) { return (p >> 8) & 255; }
int Blue(uint32_t p) { return p & 255; }

// The body of the template's creature: orange, whatever the filtering does at its edges.
bool IsSpriteBody(uint32_t p) { return Red(p) > 180 && Green(p) > 100 && Green(p) < 200 && Blue(p) < 100; }
// The template's clear colour, (0.08, 0.1, 0.18).
bool IsBackground(uint32_t p) { return std::abs(Red(p) - 20) < 8 && std::abs(Green(p) - 26) < 8 && std::abs(Blue(p) - 46) < 8; }

TEST(TemplateGame, FirstFrameShowsTheSpriteAndItsText) {
  const char* folder = getenv("KALDE_KIT_GAME");
  const char* title = getenv("KALDE_KIT_TITLE");
  if (!folder || !title) GTEST_SKIP() << "run by tests/kit/kit_test.sh";
  GameFolder game("template");
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("gfx_d3d8.dll"));
  std::error_code error;
  std::filesystem::copy(folder, game.Path(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_TRUE(game.Exists("prog.dll"));

  kalde_test::RunResult result;
  std::atomic<bool> ended(false);
  std::thread host([&] {
    result = game.RunHost({}, 60000);
    ended = true;
  });
  HWND window = nullptr;
  for (int i = 0; i < 400 && !ended && !window; ++i) {
    window = FindWindowA(nullptr, title);
    if (!window) Sleep(50);
  }
  // The first frame that is drawn at all: the clear colour has reached the screen.
  Capture frame;
  for (int i = 0; i < 100 && window && !ended; ++i) {
    frame = CaptureClient(window);
    if (frame.width > 0 && IsBackground(frame.At(2, 2))) break;
    Sleep(50);
  }
  if (window) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
  host.join();

  ASSERT_NE(window, nullptr) << "the game's window never appeared";
  ASSERT_GT(frame.width, 0);
  ASSERT_TRUE(IsBackground(frame.At(2, 2))) << std::hex << frame.At(2, 2);
  const int cx = frame.width / 2, cy = frame.height / 2;
  EXPECT_TRUE(IsSpriteBody(frame.At(cx, cy))) << "centre " << std::hex << frame.At(cx, cy);
  // The greeting: some pixels of the band below the sprite are neither background nor black.
  int lit = 0;
  for (int y = cy + 100; y < cy + 140 && y < frame.height; ++y)
    for (int x = cx - 150; x < cx + 150; ++x)
      if (x >= 0 && x < frame.width && Red(frame.At(x, y)) > 128 && Green(frame.At(x, y)) > 128) ++lit;
  EXPECT_GT(lit, 50) << "no text below the sprite";
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");
}

}  // namespace
