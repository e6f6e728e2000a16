// Image resize: the fixed-point bilinear filter and its edge rule, the box filter for strong
// reduction, the colour bleed under transparent pixels, and bitmaps from glyph coverage.
#include <gtest/gtest.h>

#include "image/image_resize.h"
#include "image_test_support.h"

using namespace image_test;

namespace {

uint8_t Alpha(uint32_t p) { return uint8_t(p >> 24); }
uint8_t Low(uint32_t p) { return uint8_t(p); }

// A one-pixel checkerboard of black and white, opaque.
void Checkerboard(OwnedBitmap* bitmap) {
  for (int y = 0; y < bitmap->b.height; ++y)
    for (int x = 0; x < bitmap->b.width; ++x)
      bitmap->At(x, y) = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
}

}  // namespace

// Two pixels 0 and 200 stretched to four: samples at 0, 0.5, 1 and 1.5 source pixels. Past the
// right edge the edge pixel repeats; with alpha it repeats transparent.
TEST(ImageResize, BilinearWeightsAndTheEdgeRule) {
  for (bool has_alpha : {false, true}) {
    OwnedBitmap source(2, 1, has_alpha);
    source.At(0, 0) = Argb(255, 0, 0, 0);
    source.At(1, 0) = Argb(255, 200, 200, 200);
    OwnedBitmap target;
    ASSERT_TRUE(KDI_CreateImageResized(target.get(), source.get(), 4, 1));
    EXPECT_EQ(target->width, 4);
    EXPECT_EQ(target->source_width, 4);
    EXPECT_EQ(target->height, 1);
    EXPECT_EQ((target->flags & KD_BITMAP_HAS_ALPHA) != 0, has_alpha);
    const int colour[4] = {0, 100, 200, 200};
    const int alpha[4] = {255, 255, 255, has_alpha ? 127 : 255};
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Low(target.At(x, 0)), colour[x]) << x << (has_alpha ? " with alpha" : "");
      EXPECT_EQ(Alpha(target.At(x, 0)), alpha[x]) << x << (has_alpha ? " with alpha" : "");
    }
  }
}

TEST(ImageResize, SameSizeCopiesAndStrongReductionAverages) {
  OwnedBitmap source(4, 4, false);
  for (int i = 0; i < 16; ++i) source->pixels[i] = 0xFF000000u | uint32_t(i * 0x0A0B0C);
  OwnedBitmap copy;
  ASSERT_TRUE(KDI_CreateImageResized(copy.get(), source.get(), 4, 4));
  EXPECT_EQ(memcmp(copy->pixels, source->pixels, 64), 0);

  // 64 -> 48 (1.33 times) is bilinear: target (0, 0) samples source (0, 0) exactly.
  // 64 -> 32 (2 times) is the box filter: target (0, 0) averages a 3 x 3 block.
  OwnedBitmap board(64, 64, false);
  Checkerboard(&board);
  OwnedBitmap mild, strong;
  ASSERT_TRUE(KDI_CreateImageResized(mild.get(), board.get(), 48, 48));
  ASSERT_TRUE(KDI_CreateImageResized(strong.get(), board.get(), 32, 32));
  EXPECT_EQ(Low(mild.At(0, 0)), 0);
  EXPECT_EQ(Low(mild.At(3, 0)), 0);           // source (4, 0) exactly: black
  EXPECT_NEAR(Low(mild.At(1, 0)), 170, 1);    // source x 1.33: two thirds of white (1, 0)
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 31; ++x) {
      EXPECT_NEAR(Low(strong.At(x, y)), 127, 20) << x << "," << y;
      EXPECT_EQ(Alpha(strong.At(x, y)), 255);
    }
}

// An area with no opaque sample comes out as colour 0 and alpha 0.
TEST(ImageResize, TransparentAreasReduceToTransparentBlack) {
  OwnedBitmap source(16, 16);
  for (int i = 0; i < 256; ++i) source->pixels[i] = Argb(0, 255, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) source.At(x, y) = Argb(255, 0, 0, 255);
  OwnedBitmap target;
  ASSERT_TRUE(KDI_CreateImageResized(target.get(), source.get(), 4, 4));
  EXPECT_EQ(target.At(0, 0), Argb(255, 0, 0, 255));
  // Far from the opaque corner nothing opaque is sampled: transparent, and after the target's
  // own bleed it takes at most a neighbour's colour, never the source's hidden red.
  EXPECT_EQ(Alpha(target.At(3, 3)), 0);
  EXPECT_EQ(target.At(3, 3), 0u);
}

TEST(ImageResize, BleedTakesTheLastOpaqueNeighbour) {
  OwnedBitmap bitmap(3, 3);
  const uint32_t red = Argb(255, 255, 0, 0), blue = Argb(255, 0, 0, 255);
  bitmap.At(0, 1) = red;   // left of the centre
  bitmap.At(1, 0) = blue;  // above the centre
  bitmap.At(2, 2) = Argb(0, 1, 2, 3);
  int32_t changed = BleedEdgeColours(bitmap.get());
  EXPECT_EQ(bitmap.At(1, 1), Argb(0, 255, 0, 0));  // above, right, below, left: left wins
  EXPECT_EQ(bitmap.At(0, 0), Argb(0, 255, 0, 0));  // right is blue, below is red: below wins
  EXPECT_EQ(bitmap.At(2, 0), Argb(0, 0, 0, 255));  // only the left neighbour is opaque
  EXPECT_EQ(bitmap.At(0, 2), Argb(0, 255, 0, 0));  // only the pixel above is opaque
  EXPECT_EQ(bitmap.At(2, 2), Argb(0, 1, 2, 3));    // no opaque neighbour: unchanged
  EXPECT_EQ(changed, 4);  // (1,2) and (2,1) see no opaque neighbour
  EXPECT_EQ(bitmap.At(1, 2), 0u);
  // Without alpha nothing is bled.
  OwnedBitmap opaque(2, 1, false);
  opaque.At(1, 0) = red;
  EXPECT_EQ(BleedEdgeColours(opaque.get()), 0);
  EXPECT_EQ(BleedEdgeColours(nullptr), 0);
}

TEST(ImageResize, BadArgumentsLeaveTheTargetAlone) {
  OwnedBitmap source(4, 4);
  OwnedBitmap target(2, 2);
  uint32_t* before = target->pixels;
  for (auto size : {std::make_pair(65535, 4), std::make_pair(0, 4), std::make_pair(4, -1)}) {
    EXPECT_FALSE(KDI_CreateImageResized(target.get(), source.get(), size.first, size.second));
    EXPECT_EQ(target->pixels, before);
    EXPECT_EQ(target->width, 2);
  }
  OwnedBitmap no_pixels;
  EXPECT_FALSE(KDI_CreateImageResized(target.get(), no_pixels.get(), 4, 4));
  EXPECT_FALSE(KDI_CreateImageResized(nullptr, source.get(), 4, 4));
  EXPECT_FALSE(KDI_CreateImageResized(target.get(), nullptr, 4, 4));
  // A bitmap may be resized in place.
  ASSERT_TRUE(KDI_CreateImageResized(source.get(), source.get(), 8, 2));
  EXPECT_EQ(source->width, 8);
  EXPECT_EQ(source->height, 2);
}

TEST(ImageResize, CoverageBecomesWhiteWithOneAndAHalfTimesAlpha) {
  // Two rows of three coverage bytes, stored four bytes apart.
  const uint8_t coverage_bytes[8] = {0, 100, 200, 99, 170, 171, 255, 99};
  CoverageImage coverage = {2, 3, 4, coverage_bytes};
  OwnedBitmap target;
  ASSERT_TRUE(BitmapFromCoverage(&coverage, target.get()));
  EXPECT_EQ(target->width, 3);
  EXPECT_EQ(target->height, 2);
  const uint8_t alpha[6] = {0, 150, 255, 255, 255, 255};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(target->pixels[i], Argb(alpha[i], 255, 255, 255)) << i;
  CoverageImage empty = {0, 3, 0, coverage_bytes};
  EXPECT_FALSE(BitmapFromCoverage(&empty, target.get()));
  EXPECT_FALSE(BitmapFromCoverage(nullptr, target.get()));
  EXPECT_FALSE(BitmapFromCoverage(&coverage, nullptr));
}
