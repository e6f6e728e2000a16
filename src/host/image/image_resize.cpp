/*
 * Scales 32-bit pictures, bleeds colour into transparent pixels and turns glyph coverage into
 * white bitmaps. A resize bleeds the source first, then either copies it, filters it bilinearly or
 * averages boxes of samples, and finally swaps the new block into the target. Both filters read
 * through the same bilinear sampler, which clamps at the border, so they may ask for positions
 * just outside the picture. New pixels are allocated before the old ones are freed, so a refused
 * size or a failed allocation leaves the target as it was.
 */
#include "image/image_resize.h"

#include <cmath>
#include <cstring>

#include "image/image_memory.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

// A picture being read: the pixel buffer with its own size.
struct Picture {
  // Borrowed from the bitmap; a Picture frees nothing and is stale once that block is released.
  const uint32_t* pixels;
  int32_t width;
  int32_t height;
  bool has_alpha;
};

Picture PictureOf(const Bitmap* bitmap) {
  return {bitmap->pixels, KDI_PixelBufferWidth(bitmap), KDI_PixelBufferHeight(bitmap),
          (bitmap->flags & KD_BITMAP_HAS_ALPHA) != 0};
}

// Fetches with clamping; outside a picture with alpha the edge colour comes back transparent.
uint32_t Fetch(const Picture& picture, int32_t x, int32_t y) {
  // Needs a picture of at least 1 x 1, since clamping to width - 1 would otherwise give index -1.
  bool outside = false;
  if (x < 0) x = 0, outside = true;
  if (x >= picture.width) x = picture.width - 1, outside = true;
  if (y < 0) y = 0, outside = true;
  if (y >= picture.height) y = picture.height - 1, outside = true;
  uint32_t pixel = picture.pixels[size_t(y) * picture.width + x];
  return outside && picture.has_alpha ? pixel & ~kAlphaMask : pixel;
}

// Bilinear sample with 11-bit weights.
uint32_t Sample(const Picture& picture, float px, float py) {
  // Positions must not be negative, because the cast truncates towards zero and the fractions
  // below are taken as unsigned.
  int32_t x0 = int32_t(px), y0 = int32_t(py);
  uint32_t fx = uint32_t((px - float(x0)) * 2048.0f), fy = uint32_t((py - float(y0)) * 2048.0f);
  uint32_t p00 = Fetch(picture, x0, y0), p10 = Fetch(picture, x0 + 1, y0);
  uint32_t p01 = Fetch(picture, x0, y0 + 1), p11 = Fetch(picture, x0 + 1, y0 + 1);
  // The four weights add up to 2048 x 2048 = 2^22, which the shift by 22 below divides out again.
  // Halfway between bytes 100 and 200 on one row, fx is 1024 and fy 0, both upper weights are
  // 2097152, and the result is 150.
  uint32_t w00 = (2048 - fx) * (2048 - fy), w10 = fx * (2048 - fy);
  uint32_t w01 = (2048 - fx) * fy, w11 = fx * fy;
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint64_t sum = uint64_t((p00 >> shift) & 0xFF) * w00 + uint64_t((p10 >> shift) & 0xFF) * w10 +
                   uint64_t((p01 >> shift) & 0xFF) * w01 + uint64_t((p11 >> shift) & 0xFF) * w11;
    uint32_t byte = sum >= (uint64_t(1) << 30) ? 255u : uint32_t(sum >> 22);
    result |= byte << shift;
  }
  return result;
}

// Clamps to 0..1 and truncates, so 0.5 becomes 127.
uint8_t UnitToByte(float value) {
  if (!(value >= 0.0f)) value = 0.0f;  // also catches NaN
  if (value > 1.0f) value = 1.0f;
  return uint8_t(value * 255.0f);
}

void ResizeBilinear(const Picture& source, uint32_t* target, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    float py = float(y) / float(height) * float(source.height);
    for (int32_t x = 0; x < width; ++x) {
      // Target pixels map by their left edge: going from 4 to 8 wide, x = 1 reads at 0.5. At the
      // far edge the sampler's right or lower neighbour may lie outside, where Fetch clamps it.
      float px = float(x) / float(width) * float(source.width);
      target[size_t(y) * width + x] = Sample(source, px, py);
    }
  }
}

// Averages bilinear samples taken one source pixel apart, both ends of the box included. Going
// from 4 to 2 wide, sx is 2 and target x = 1 samples at 2, 3 and 4; the last lies outside and is
// clamped. When only one axis shrinks, the other still gets at least one sample, because its start
// is within its range.
void ResizeBox(const Picture& source, uint32_t* target, int32_t width, int32_t height, float sx,
               float sy) {
  for (int32_t y = 0; y < height; ++y) {
    float top = float(y) / float(height) * float(source.height), bottom = top + sy;
    for (int32_t x = 0; x < width; ++x) {
      float left = float(x) / float(width) * float(source.width), right = left + sx;
      float sums[4] = {0, 0, 0, 0};
      int samples = 0, coloured = 0;
      for (float py = top; py <= bottom; py += 1.0f) {
        for (float px = left; px <= right; px += 1.0f) {
          uint32_t pixel = Sample(source, px, py);
          ++samples;
          // Transparent samples count towards the alpha average but not the colour average, so
          // they thin the result without darkening it.
          if ((pixel & kAlphaMask) == 0) continue;
          ++coloured;
          for (int b = 0; b < 4; ++b) sums[b] += float((pixel >> (8 * b)) & 0xFF) / 255.0f;
        }
      }
      uint32_t result = 0;
      // If every sample was transparent this is 0 / 0, a NaN that UnitToByte turns into 0.
      for (int b = 0; b < 3; ++b) result |= uint32_t(UnitToByte(sums[b] / float(coloured))) << (8 * b);
      result |= uint32_t(UnitToByte(sums[3] / float(samples))) << 24;
      target[size_t(y) * width + x] = result;
    }
  }
}

}  // namespace

bool KDI_CreateImageResized(Bitmap* target, Bitmap* source, int32_t width, int32_t height) {
  if (!target) KD_PrintPopup(KD_LOG_WARNING, "KDI_CreateImageResized bm_target is null.");
  if (!source) KD_PrintPopup(KD_LOG_WARNING, "KDI_CreateImageResized bm_source is null.");
  if (source && !source->pixels)
    KD_PrintPopup(KD_LOG_WARNING, "KDI_CreateImageResized bm_source '%s' has no pixels.",
                  KDI_BitmapNameForLog(source));
  if (!target || !source || !source->pixels) return false;
  // KDI_AllocatePixels then applies its own tighter limits on side and total bytes.
  if (width < 1 || width > 65534 || height < 1 || height > 65534) return false;
  Picture check = PictureOf(source);
  if (check.width < 1 || check.height < 1) return false;
  uint32_t* pixels = KDI_AllocatePixels(width, height);
  if (!pixels) return false;

  // Runs after the checks and the allocation, so a call that fails leaves the source's colours
  // alone too.
  BleedEdgeColours(source);
  Picture picture = PictureOf(source);
  if (width == picture.width && height == picture.height) {
    memcpy(pixels, picture.pixels, size_t(width) * height * 4);
  } else {
    // Source pixels per target pixel. 300 to 200 gives exactly 1.5 and stays bilinear; 400 to 200
    // gives 2 and uses the box.
    float sx = float(picture.width) / float(width), sy = float(picture.height) / float(height);
    if (sx > 1.5f || sy > 1.5f)
      ResizeBox(picture, pixels, width, height, sx, sy);
    else
      ResizeBilinear(picture, pixels, width, height);
  }
  // Only now may the target's old block go: the target may be the source itself.
  KDI_FreePixels(target->pixels);
  target->pixels = pixels;
  // Both size pairs are set so that KDI_PixelBufferWidth and KDI_PixelBufferHeight describe the
  // new block.
  target->width = target->source_width = width;
  target->height = target->source_height = height;
  // If target and source are the same bitmap, picture.pixels now points to freed memory; only
  // has_alpha may still be read.
  if (picture.has_alpha) {
    target->flags |= KD_BITMAP_HAS_ALPHA;
    BleedEdgeColours(target);
  } else {
    target->flags &= ~KD_BITMAP_HAS_ALPHA;
  }
  return true;
}

// Works in place, yet colour travels only one pixel per call: a filled pixel keeps alpha 0, so the
// pixels visited after it don't take it for an opaque neighbour. Any non-zero alpha counts as
// opaque here.
int32_t BleedEdgeColours(Bitmap* bitmap) {
  if (!bitmap || !bitmap->pixels || !(bitmap->flags & KD_BITMAP_HAS_ALPHA)) return 0;
  Picture picture = PictureOf(bitmap);
  uint32_t* pixels = bitmap->pixels;
  int32_t changed = 0;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      uint32_t& pixel = pixels[size_t(y) * picture.width + x];
      if (pixel & kAlphaMask) continue;
      // Neighbours beyond the border come back with alpha 0 and are therefore ignored.
      const uint32_t neighbours[4] = {Fetch(picture, x, y - 1), Fetch(picture, x + 1, y),
                                      Fetch(picture, x, y + 1), Fetch(picture, x - 1, y)};
      uint32_t updated = pixel;
      for (uint32_t neighbour : neighbours)
        if (neighbour & kAlphaMask) updated = (neighbour & ~kAlphaMask) | (pixel & kAlphaMask);
      if (updated != pixel) {
        pixel = updated;
        ++changed;
      }
    }
  }
  return changed;
}

bool BitmapFromCoverage(const CoverageImage* coverage, Bitmap* target) {
  if (!coverage || !target || !coverage->buffer || coverage->width <= 0 || coverage->rows <= 0)
    return false;
  int32_t pitch = coverage->pitch != 0 ? coverage->pitch : coverage->width;
  // Also turns away a negative pitch.
  if (pitch < coverage->width) return false;
  uint32_t* pixels = KDI_AllocatePixels(coverage->width, coverage->rows);
  if (!pixels) return false;
  uint8_t* out = reinterpret_cast<uint8_t*>(pixels);
  for (int32_t y = 0; y < coverage->rows; ++y) {
    const uint8_t* in = coverage->buffer + size_t(y) * pitch;
    for (int32_t x = 0; x < coverage->width; ++x, out += 4) {
      // Coverage 100 becomes 150; from 170 upwards the result is 255.
      int alpha = int(float(in[x]) * 1.5f);
      out[0] = out[1] = out[2] = 255;
      out[3] = uint8_t(alpha > 255 ? 255 : alpha);
    }
  }
  // The target's old pixels must be null or a block from KDI_AllocatePixels.
  KDI_FreePixels(target->pixels);
  target->pixels = pixels;
  target->width = coverage->width;
  target->height = coverage->rows;
  // Zero makes the buffer size helpers fall back to width and height, so an old source size can't
  // describe the new block.
  target->source_width = target->source_height = 0;
  target->flags |= KD_BITMAP_HAS_ALPHA;
  return true;
}
