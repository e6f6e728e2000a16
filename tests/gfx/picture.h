// Pictures read back from a device and compared with pictures worked out by hand; on a mismatch
// the actual picture, the expected one and their difference are written as PNG files.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace gfx_test {

struct Picture {
  // Marks pixels whose value does not matter (edges that rasterisers may treat either way).
  static constexpr uint32_t kAnyColour = 0x01020304u;

  Picture() = default;
  Picture(int w, int h, uint32_t colour) : width(w), height(h), pixels(static_cast<size_t>(w) * h, colour) {}
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  void Set(int x, int y, uint32_t colour) { pixels[static_cast<size_t>(y) * width + x] = colour; }
  void Fill(int x, int y, int w, int h, uint32_t colour);

  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB (alpha ignored: targets are X8R8G8B8)
};

// Writes 0xAARRGGBB words as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const std::string& path, const Picture& picture);

// Equal when every pixel's red, green and blue differ by at most `tolerance`; pixels expected as
// kAnyColour are skipped. A mismatch writes <name>-actual.png, -expected.png and -diff.png into
// the folder "gfx_failures" beside the test program.
::testing::AssertionResult PicturesMatch(const std::string& name, const Picture& actual, const Picture& expected,
                                         int tolerance = 0);

}  // namespace gfx_test
