/*
 * Places a bitmap inside a power-of-two texture and copies its pixels there. The layout is
 * computed first and fixes the sizes, the border, the texture coordinates and the resolved pack
 * mode; the copy then trusts it without further checks. The image goes in first, because the
 * border is made from image texels already in the destination.
 */
#include "gfx_d3d8/texture_packing.h"

#include <string.h>

#include "kalde/resources.h"

namespace gfx_d3d8 {

namespace {

// The legacy mode that reserves a border without writing it.
constexpr int32_t kPadUntouched = 1;

inline uint32_t* TexelRow(uint8_t* memory, int32_t pitch, int32_t row) {
  return reinterpret_cast<uint32_t*>(memory + static_cast<ptrdiff_t>(row) * pitch);
}

// Repeats the outermost image pixels into the one-pixel border.
void ExpandBorder(const PackLayout& l, uint8_t* memory, int32_t pitch) {
  const int32_t w = l.width, h = l.height;
  // Rows come before columns: the column loop also runs over both border rows and takes the
  // corners from the texels copied here. In the other order the corners would repeat stale memory.
  if (l.pad_y == 1) {
    memcpy(TexelRow(memory, pitch, 0) + l.pad_x, TexelRow(memory, pitch, 1) + l.pad_x, 4u * w);
    memcpy(TexelRow(memory, pitch, h + 1) + l.pad_x, TexelRow(memory, pitch, h) + l.pad_x, 4u * w);
  }
  if (l.pad_x == 1) {
    for (int32_t r = 0; r < h + 2 * l.pad_y; ++r) {
      uint32_t* row = TexelRow(memory, pitch, r);
      row[0] = row[1];
      row[w + 1] = row[w];
    }
  }
}

// Makes the border invisible under linear filtering while keeping the edge colours.
void ClearBorderAlpha(const PackLayout& l, uint8_t* memory, int32_t pitch) {
  const uint32_t kColourOnly = 0x00FFFFFFu;
  if (l.pad_y == 1) {
    const int32_t border_rows[2] = {0, l.height + 1};
    for (int32_t row_index : border_rows) {
      uint32_t* row = TexelRow(memory, pitch, row_index);
      for (int32_t x = 0; x < l.texture_width; ++x) row[x] &= kColourOnly;
    }
  }
  if (l.pad_x == 1) {
    for (int32_t r = 0; r < l.height + 2 * l.pad_y; ++r) {
      uint32_t* row = TexelRow(memory, pitch, r);
      row[0] &= kColourOnly;
      row[l.width + 1] &= kColourOnly;
    }
  }
}

}  // namespace

bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

int32_t RoundUpToPowerOfTwo(int32_t value) {
  if (value <= 0) return 0;
  // Capping before the loop bounds the shift: without it a value above 2^30 would push the signed
  // result past its range.
  if (value > kMaxTextureSide) value = kMaxTextureSide;
  int32_t result = 1;
  while (result < value) result <<= 1;
  return result;
}

bool ComputePackLayout(int32_t width, int32_t height, bool has_alpha, int32_t pack_mode, PackLayout* layout) {
  if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide) return false;
  PackLayout l = {};
  l.width = width;
  l.height = height;
  // A 256x256 bitmap fills its texture exactly; a border would need 258 texels a side and so a
  // 512x512 texture.
  if (IsPowerOfTwo(width) && IsPowerOfTwo(height)) pack_mode = NO_PADDING;
  if (!has_alpha && pack_mode == PAD_TRANSPARENT) pack_mode = PAD_EXPAND;
  const bool padded = pack_mode == PAD_EXPAND || pack_mode == kPadUntouched || pack_mode == PAD_TRANSPARENT;
  l.pad_x = l.pad_y = padded ? 1 : 0;
  // A power-of-two side of 1024 or more gets no border: it would double the texture.
  if (width >= 1024 && IsPowerOfTwo(width)) l.pad_x = 0;
  if (height >= 1024 && IsPowerOfTwo(height)) l.pad_y = 0;
  // The same for 1023 (2047, ...): one border pixel still fits, two would not.
  if (width >= 1023 && width == RoundUpToPowerOfTwo(width) - l.pad_x) l.pad_x = 0;
  // With a border requested, 1023x600 loses its side columns but keeps the rows: 1023 fits 1024,
  // and 600 + 2 rounds up to 1024. Sides below 1023 keep their border even where it costs a larger
  // texture, so 511 + 2 gives 1024.
  if (height >= 1023 && height == RoundUpToPowerOfTwo(height) - l.pad_y) l.pad_y = 0;
  if (l.pad_x == 0 && l.pad_y == 0) pack_mode = NO_PADDING;
  l.pack_mode = pack_mode;
  l.texture_width = RoundUpToPowerOfTwo(width + 2 * l.pad_x);
  l.texture_height = RoundUpToPowerOfTwo(height + 2 * l.pad_y);
  // A side at the cap with a border would not fit its texture.
  if (width + 2 * l.pad_x > l.texture_width || height + 2 * l.pad_y > l.texture_height) return false;
  const float tw = static_cast<float>(l.texture_width), th = static_cast<float>(l.texture_height);
  // The coordinates enclose the image and leave the border outside. A padded 600x300 bitmap gets a
  // 1024x512 texture with u from 1/1024 to 601/1024 and v from 1/512 to 301/512.
  l.u0 = l.pad_x / tw;
  l.v0 = l.pad_y / th;
  l.u1 = (width + l.pad_x) / tw;
  l.v1 = (height + l.pad_y) / th;
  *layout = l;
  return true;
}

void PackPixels(const uint32_t* source, const PackLayout& l, uint8_t* destination, int32_t pitch) {
  const size_t row_bytes = 4u * static_cast<size_t>(l.width);
  if (l.texture_width == l.width && l.texture_height == l.height) {
    // One copy is right only when rows follow each other without gaps; a wider pitch needs a copy
    // per row.
    if (static_cast<size_t>(pitch) == row_bytes) {
      memcpy(destination, source, row_bytes * l.height);
    } else {
      for (int32_t y = 0; y < l.height; ++y) memcpy(TexelRow(destination, pitch, y), source + static_cast<size_t>(y) * l.width, row_bytes);
    }
    return;
  }
  for (int32_t y = 0; y < l.height; ++y) {
    memcpy(TexelRow(destination, pitch, l.pad_y + y) + l.pad_x, source + static_cast<size_t>(y) * l.width, row_bytes);
  }
  if (l.pad_x == 0 && l.pad_y == 0) return;
  // kPadUntouched matches neither test, so its border keeps whatever the memory held.
  if (l.pack_mode == PAD_EXPAND || l.pack_mode == PAD_TRANSPARENT) ExpandBorder(l, destination, pitch);
  // Must follow the expansion, which would otherwise copy the image's alpha back into the border.
  if (l.pack_mode == PAD_TRANSPARENT) ClearBorderAlpha(l, destination, pitch);
}

}  // namespace gfx_d3d8
