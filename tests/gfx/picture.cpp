/*
 * Compares pictures channel by channel and saves evidence when they differ. PicturesMatch collects
 * the differing pixels in a third picture and passes all three to WritePng. That function turns
 * pixels into scanlines, wraps them in a zlib stream and frames the result as PNG chunks with the
 * helpers above it. Pictures of different sizes are rejected before anything is compared or
 * written.
 */
#include "picture.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "harness/game_folder.h"

namespace gfx_test {

namespace {

// Table-driven CRC-32 as PNG uses it. Passing an earlier result as crc continues that sum, because
// the inversion on entry undoes the one on return.
uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Entry 128 shifts down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers the four type letters as well. Empty
// data is valid and gives length 0.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

// Covers x to x + w - 1 and y to y + h - 1 without clipping, so the rectangle must lie inside the
// picture.
void Picture::Fill(int x, int y, int w, int h, uint32_t colour) {
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) Set(column, row, colour);
  }
}

bool WritePng(const std::string& path, const Picture& picture) {
  // Raw scanlines (filter 0) in stored deflate blocks: no compressor needed for a test picture.
  std::vector<uint8_t> raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, y);
      raw.push_back(static_cast<uint8_t>(c >> 16));
      raw.push_back(static_cast<uint8_t>(c >> 8));
      raw.push_back(static_cast<uint8_t>(c));
    }
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t offset = 0;
  do {
    // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465, and the
    // second carries the final flag.
    const size_t block = raw.size() - offset < 65535 ? raw.size() - offset : 65535;
    zlib.push_back(offset + block == raw.size() ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(block));
    zlib.push_back(static_cast<uint8_t>(block >> 8));
    // The length is followed by its complement, low byte first: 9264 is written as 30 24 CF DB in
    // hexadecimal.
    zlib.push_back(static_cast<uint8_t>(~block));
    zlib.push_back(static_cast<uint8_t>(~block >> 8));
    zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + block);
    offset += block;
  } while (offset < raw.size());
  // Adler-32 over the uncompressed bytes. Reducing at every step keeps both sums within 16 bits,
  // so they fit side by side in one word.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(zlib, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(picture.width));
  PutBigEndian(header, static_cast<uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // own failure counts too.
  return fclose(file) == 0 && ok;
}

::testing::AssertionResult PicturesMatch(const std::string& name, const Picture& actual, const Picture& expected,
                                         int tolerance) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure() << name << ": picture is " << actual.width << "x" << actual.height
                                         << ", expected " << expected.width << "x" << expected.height;
  }
  Picture diff(actual.width, actual.height, 0);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const uint32_t want = expected.At(x, y), got = actual.At(x, y);
      // Compares the whole word, top byte included, so an expected 0x00020304 is still checked.
      if (want == Picture::kAnyColour) continue;
      int worst = 0;
      for (int shift : {16, 8, 0}) worst = std::max(worst, abs(Channel(want, shift) - Channel(got, shift)));
      if (worst <= tolerance) continue;
      // Red marks the pixel and green holds its largest channel difference: 16 gives 0xFF1000.
      // Matching and skipped pixels stay black.
      diff.Set(x, y, 0xFF0000u | static_cast<uint32_t>(worst) << 8);
      if (wrong++ == 0) {
        char text[96];
        snprintf(text, sizeof text, " first at (%d, %d): 0x%06X, expected 0x%06X", x, y, got & 0xFFFFFFu,
                 want & 0xFFFFFFu);
        first = text;
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  const std::string folder = kalde_test::BinaryDir() + "\\gfx_failures";
  // Fails when the folder already exists, which does no harm, so the result is ignored.
  CreateDirectoryA(folder.c_str(), nullptr);
  // The name becomes part of a file name; two comparisons with the same name overwrite each
  // other's pictures.
  const std::string base = folder + "\\" + name;
  WritePng(base + "-actual.png", actual);
  WritePng(base + "-expected.png", expected);
  WritePng(base + "-diff.png", diff);
  return ::testing::AssertionFailure() << name << ": " << wrong << " pixels differ by more than " << tolerance
                                       << first << " (pictures in " << base << "-*.png)";
}

}  // namespace gfx_test
