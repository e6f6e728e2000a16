// Pictures drawn on the shipped gfx_d3d8.dll (Wine's Direct3D 8 here): the back buffer read back, and reference pictures kept in tests/unit/pictures compared
// with a tolerance (rasterisers may round a colour by a step or two).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <d3d8.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/game_folder.h"
#include "image/image_memory.h"
#include "image/png_codec.h"
#include "kalde/kalde.h"

namespace kalde_picture_test {

// Climbs three folders from the test binaries, so it holds only while they are built three levels
// below the folder that contains "tests".
inline std::string PicturesFolder() { return kalde_test::BinaryDir() + "\\..\\..\\..\\tests\\unit\\pictures\\"; }

// Pixels as 0xAARRGGBB words, alpha forced to 255 (the back buffer has none).
struct Picture {
  // Rows run from the top without padding: pixel (x, y) is at y * width + x. An empty picture, 0x0
  // without pixels, is what both readers return on failure.
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The device's current render target, found through a texture the renderer made.
inline Picture ReadTarget(const BitmapHardwareData& probe) {
  Picture picture;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(probe.texture);
  // GetDevice adds a reference that is released at the end. On this early return there is none to
  // give back.
  if (!texture || FAILED(texture->GetDevice(&device))) return picture;
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* copy = nullptr;
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT locked;
  // Each step needs the result of the one before, and && stops at the first failure. The target is
  // copied to an image surface because a render target need not be lockable. The copy takes the
  // target's own format, since CopyRects does not convert.
  if (SUCCEEDED(device->GetRenderTarget(&target)) && SUCCEEDED(target->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
      SUCCEEDED(device->CopyRects(target, nullptr, 0, copy, nullptr)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    picture.width = static_cast<int>(desc.Width);
    picture.height = static_cast<int>(desc.Height);
    for (int y = 0; y < picture.height; ++y) {
      // Pitch is in bytes and may be larger than width * 4, so the row is found through a byte
      // pointer. Pixels are read as 32-bit words, which requires a 32-bit target format.
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(row[x] | 0xFF000000u);
    }
    copy->UnlockRect();
  }
  // Either pointer is still null if the chain stopped before it was set.
  if (copy) copy->Release();
  if (target) target->Release();
  device->Release();
  return picture;
}

inline bool WritePicture(const std::string& path, const Picture& picture) {
  ByteBuffer png = {};
  bool encoded = KDI_EncodePng(picture.pixels.data(), picture.width, picture.height, KD_PIXEL_ORDER_BGRA, &png);
  // The length is passed because PNG data contains zero bytes. Nothing is written when encoding
  // failed.
  bool written = encoded && kalde_test::WriteFileText(path, std::string(reinterpret_cast<char*>(png.data), png.size));
  free(png.data);
  return written;
}

inline Picture ReadPicture(const std::string& path) {
  Picture picture;
  std::string data = kalde_test::ReadFileText(path);
  Bitmap bitmap = {};
  // A missing, empty or undecodable file gives the empty picture, which MatchesReference takes as
  // having no reference.
  if (data.empty() ||
      !KDI_DecodePng(&bitmap, reinterpret_cast<const uint8_t*>(data.data()), data.size(), KD_PIXEL_ORDER_BGRA))
    return picture;
  picture.width = bitmap.width;
  picture.height = bitmap.height;
  // The pixels are copied out before the decoder's own buffer is freed.
  picture.pixels.assign(bitmap.pixels, bitmap.pixels + static_cast<size_t>(bitmap.width) * bitmap.height);
  for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
  KDI_FreePixels(bitmap.pixels);
  return picture;
}

// The picture against tests/unit/pictures/<name>.png; on a difference (or without a reference)
// this run's picture is written beside the tests as <name>-actual.png.
inline ::testing::AssertionResult MatchesReference(const std::string& name, const Picture& actual, int tolerance) {
  const std::string reference_path = PicturesFolder() + name + ".png";
  const std::string actual_path = kalde_test::BinaryDir() + "\\" + name + "-actual.png";
  Picture reference = ReadPicture(reference_path);
  if (reference.pixels.empty()) {
    WritePicture(actual_path, actual);
    return ::testing::AssertionFailure() << "no reference picture " << reference_path << "; this run's picture is "
                                         << actual_path;
  }
  // The loop below uses one index for both pictures, so equal sizes must be certain first. A
  // failed ReadTarget, being 0x0, ends here as well. This return writes no picture.
  if (reference.width != actual.width || reference.height != actual.height)
    return ::testing::AssertionFailure() << "the picture is " << actual.width << "x" << actual.height
                                         << ", the reference " << reference.width << "x" << reference.height;
  int differing = 0;
  std::string first;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    uint32_t a = actual.pixels[i], r = reference.pixels[i];
    // Shifts 0, 8 and 16 compare blue, green and red, and leave alpha out. With a tolerance of 2,
    // 0x80 against 0x82 passes and against 0x83 differs. The break counts a pixel once however
    // many of its channels differ.
    for (int shift = 0; shift < 24; shift += 8) {
      if (abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((r >> shift) & 0xFF)) > tolerance) {
        // The old count is zero for the first differing pixel alone, so its text is the one kept.
        // The position comes from the index: at width 640, index 1283 is (3, 2).
        if (!differing++) {
          char text[96];
          snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", static_cast<int>(i % actual.width),
                   static_cast<int>(i / actual.width), a & 0xFFFFFFu, r & 0xFFFFFFu);
          first = text;
        }
        break;
      }
    }
  }
  if (!differing) return ::testing::AssertionSuccess();
  WritePicture(actual_path, actual);
  return ::testing::AssertionFailure() << differing << " pixels differ from the reference, first " << first
                                       << "; this run's picture is " << actual_path;
}

}  // namespace kalde_picture_test
