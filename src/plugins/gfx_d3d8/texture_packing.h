// How a bitmap is laid out inside its power-of-two texture: the sizes, the border and the texture
// coordinates (BitmapPacker), and the copy of its pixels with that border (BitmapTexturePacker).
// Plain arithmetic over memory, so it is tested without any device.
#pragma once

#include <stdint.h>

namespace gfx_d3d8 {

// Largest texture side the packer accepts (the largest any Direct3D device describes). Capping here
// keeps the power-of-two rounding and the row arithmetic inside 32 bits; the device decides whether
// it can really create a texture that large.
constexpr int32_t kMaxTextureSide = 65536;

// 0 and powers of two stay as they are; any other value becomes the next power of two above it.
// Values above kMaxTextureSide are capped to it first (negative values give 0).
int32_t RoundUpToPowerOfTwo(int32_t value);
bool IsPowerOfTwo(int32_t value);

struct PackLayout {
  int32_t pack_mode;        // the mode the bitmap keeps (PAD_EXPAND, 1, PAD_TRANSPARENT or NO_PADDING)
  int32_t width, height;    // source pixels
  int32_t pad_x, pad_y;     // border columns/rows on each side: 0 or 1
  int32_t texture_width, texture_height;
  float u0, v0, u1, v1;
};

// Sizes a width x height bitmap. Returns false when a side is below 1 or above kMaxTextureSide.
bool ComputePackLayout(int32_t width, int32_t height, bool has_alpha, int32_t pack_mode, PackLayout* layout);

// Writes the source rows (width pixels each, rows packed without gaps) into texture memory with the
// given pitch in bytes, then the border of the layout's pack mode. Texels outside the padded image
// are left as they were, except that PAD_TRANSPARENT clears the alpha of whole border rows.
void PackPixels(const uint32_t* source, const PackLayout& layout, uint8_t* destination, int32_t pitch);

}  // namespace gfx_d3d8
