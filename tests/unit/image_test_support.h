// Helpers shared by the image tests: owned bitmaps, byte files, and the sample pictures that come
// with the codec libraries' sources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_memory.h"
#include "kalde/resources.h"

namespace image_test {

using Bytes = std::vector<uint8_t>;

// A Bitmap record that frees its pixels (and frames) when the test ends.
struct OwnedBitmap {
  Bitmap b{};
  OwnedBitmap() = default;
  OwnedBitmap(int32_t width, int32_t height, bool has_alpha = true) { Allocate(width, height, has_alpha); }
  ~OwnedBitmap() {
    KDI_FreePixels(b.pixels);
    for (int32_t i = 0; b.frames && i < b.frame_count; ++i) {
      KDI_FreePixels(b.frames[i].pixels);
      free(b.frames[i].name);
    }
    free(b.frames);
    if (b.atlas) {
      KDI_FreePixels(b.atlas->pixels);
      free(b.atlas->name);
      free(b.atlas);
    }
    free(b.name);
  }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;

  void Allocate(int32_t width, int32_t height, bool has_alpha = true) {
    KDI_FreePixels(b.pixels);
    b.width = width;
    b.height = height;
    b.pixels = KDI_AllocatePixels(width, height);
    memset(b.pixels, 0, size_t(width) * height * 4);
    b.flags = has_alpha ? KD_BITMAP_HAS_ALPHA : 0;
  }
  uint32_t& At(int32_t x, int32_t y) { return b.pixels[size_t(y) * b.width + x]; }
  uint32_t At(int32_t x, int32_t y) const { return b.pixels[size_t(y) * b.width + x]; }
  const uint8_t* Bytes(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint8_t*>(&b.pixels[size_t(y) * b.width + x]);
  }
  Bitmap* operator->() { return &b; }
  Bitmap* get() { return &b; }
};

// Packs bytes B, G, R, A of a pixel in order 1 (the 32-bit word 0xAARRGGBB).
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

inline Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + n);
  fclose(file);
  return bytes;
}

// A folder of the third-party sources unpacked beside the dependencies (build/deps/src/...),
// reached from the tree's root as the build names it (this file's own name is relative when a
// compiler cache rewrites paths); "Z:" maps the Linux path under Wine.
inline std::string DepsSourcePath(const std::string& relative) {
#ifdef KALDE_SOURCE_ROOT
  std::string root = KALDE_SOURCE_ROOT;
#else
  std::string file = __FILE__;
  size_t at = file.rfind("/tests/unit/");
  std::string root = at == std::string::npos ? "." : file.substr(0, at);
#endif
#ifdef _WIN32
  std::string prefix = !root.empty() && root[0] == '/' ? "Z:" : "";
#else
  std::string prefix;  // the native sanitizer build reads the path as it stands
#endif
  return prefix + root + "/build/deps/src/" + relative;
}

inline std::string PngSuitePath(const std::string& name) {
  return DepsSourcePath("libpng1.6_1.6.39-2+deb12u5/libpng1.6-1.6.39/contrib/pngsuite/" + name);
}

inline std::string JpegTestImagePath(const std::string& name) {
  return DepsSourcePath("libjpeg-turbo_1_2.1.5-2/libjpeg-turbo-2.1.5/testimages/" + name);
}

inline void PutLe16(Bytes* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
inline void PutLe32(Bytes* out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

}  // namespace image_test
