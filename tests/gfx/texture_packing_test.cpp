// Sizing and padding of bitmaps inside power-of-two textures, without a device.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d8/texture_packing.h"
#include "kalde/resources.h"

namespace gfx_d3d8 {
namespace {

// Checks the layout arithmetic and the pixel copy in plain memory. The table-driven tests feed
// sizes to the rounding and layout functions and compare every result field. The pixel tests take
// a layout from ComputePackLayout, pass it to PackPixels with a vector standing for the locked
// texture, and compare words. Those vectors are prefilled with a known value, so a word that must
// not be written is checked as well. Each test builds its own layout and buffers, so the order of
// the tests does not matter.
TEST(TexturePacking, RoundsUpToPowersOfTwoAndCaps) {
  const struct { int32_t in, out; } cases[] = {{0, 0},       {1, 1},      {2, 2},       {3, 4},      {5, 8},
                                               {64, 64},     {65, 128},   {1023, 1024}, {1025, 2048},
                                               {-7, 0},      {65536, 65536}, {70000, 65536}, {0x7FFFFFFF, 65536}};
  for (const auto& c : cases) EXPECT_EQ(c.out, RoundUpToPowerOfTwo(c.in)) << c.in;
}

TEST(TexturePacking, LayoutsFollowThePaddingRules) {
  // The border adds two pixels to a side before rounding: 100 x 50 becomes 102 x 52 and so 128 x
  // 64, while 511 becomes 513 and so 1024. A side that loses its border is rounded alone, and when
  // both sides lose it, as for 1023 x 1023, the mode itself falls back to NO_PADDING.
  const struct {
    int32_t width, height;
    bool alpha;
    int32_t mode_in, mode_out, pad_x, pad_y, texture_width, texture_height;
  } cases[] = {
      {64, 64, true, PAD_TRANSPARENT, NO_PADDING, 0, 0, 64, 64},     // powers of two need no border
      {100, 50, true, PAD_TRANSPARENT, PAD_TRANSPARENT, 1, 1, 128, 64},
      {100, 50, false, PAD_TRANSPARENT, PAD_EXPAND, 1, 1, 128, 64},  // nothing to make transparent
      {1023, 10, true, PAD_EXPAND, PAD_EXPAND, 0, 1, 1024, 16},      // 1023 + 2 would need 2048
      {1024, 1000, true, PAD_TRANSPARENT, PAD_TRANSPARENT, 0, 1, 1024, 1024},
      {2047, 3, false, PAD_EXPAND, PAD_EXPAND, 0, 1, 2048, 8},
      {1023, 1023, true, PAD_TRANSPARENT, NO_PADDING, 0, 0, 1024, 1024},
      {511, 30, true, PAD_EXPAND, PAD_EXPAND, 1, 1, 1024, 32},       // the exception starts at 1023
      {1022, 1, true, PAD_EXPAND, PAD_EXPAND, 1, 1, 1024, 4},
      {30, 62, true, NO_PADDING, NO_PADDING, 0, 0, 32, 64},
      {2048, 5, true, 1, 1, 0, 1, 2048, 8},                          // the border-only mode keeps its number
      {7, 9, true, 9, NO_PADDING, 0, 0, 8, 16},                      // unknown modes get no border
  };
  for (const auto& c : cases) {
    PackLayout layout;
    // A refused size ends the test here, so the checks below do not read a layout that was not
    // computed.
    ASSERT_TRUE(ComputePackLayout(c.width, c.height, c.alpha, c.mode_in, &layout)) << c.width << "x" << c.height;
    EXPECT_EQ(c.mode_out, layout.pack_mode) << c.width << "x" << c.height;
    EXPECT_EQ(c.pad_x, layout.pad_x) << c.width << "x" << c.height;
    EXPECT_EQ(c.pad_y, layout.pad_y) << c.width << "x" << c.height;
    EXPECT_EQ(c.texture_width, layout.texture_width) << c.width << "x" << c.height;
    EXPECT_EQ(c.texture_height, layout.texture_height) << c.width << "x" << c.height;
    // The texture coordinates frame the image without its border: 100 x 50 gives u0 = 1/128, u1 =
    // 101/128, v0 = 1/64 and v1 = 51/64.
    EXPECT_FLOAT_EQ(static_cast<float>(c.pad_x) / c.texture_width, layout.u0);
    EXPECT_FLOAT_EQ(static_cast<float>(c.pad_y) / c.texture_height, layout.v0);
    EXPECT_FLOAT_EQ(static_cast<float>(c.width + c.pad_x) / c.texture_width, layout.u1);
    EXPECT_FLOAT_EQ(static_cast<float>(c.height + c.pad_y) / c.texture_height, layout.v1);
  }
}

TEST(TexturePacking, RefusesSizesNoTextureCanHold) {
  PackLayout layout;
  // The largest int32_t is in the list because adding the two border pixels to it would overflow.
  // Each value is tried on both axes.
  for (int32_t width : {0, -3, 65537, 0x7FFFFFFF}) {
    EXPECT_FALSE(ComputePackLayout(width, 10, true, PAD_EXPAND, &layout)) << width;
    EXPECT_FALSE(ComputePackLayout(10, width, true, PAD_EXPAND, &layout)) << width;
  }
  // 65536 is the last size accepted, and it fits only because a side this wide gets no border.
  EXPECT_TRUE(ComputePackLayout(65536, 1, true, PAD_EXPAND, &layout));
  EXPECT_EQ(65536, layout.texture_width);
}

// A 3 x 2 bitmap a b c / d e f lands in an 8 x 4 texture with a one-pixel border; the pitch has
// two spare words per row so that rows must be addressed through it.
class BorderTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kUntouched = 0x5A5A5A5Au;
  static constexpr int kPitchWords = 10;
  // Returns the whole buffer, spare words included, so callers can check what lies outside the
  // texture. The checks are EXPECT because ASSERT needs a function that returns void.
  std::vector<uint32_t> Pack(int32_t mode, bool alpha) {
    const uint32_t source[6] = {A, B, C, D, E, F};
    PackLayout layout;
    EXPECT_TRUE(ComputePackLayout(3, 2, alpha, mode, &layout));
    EXPECT_EQ(8, layout.texture_width);
    EXPECT_EQ(4, layout.texture_height);
    // The 4 here is the number of rows; in the PackPixels call below it is the bytes per word, as
    // the pitch is passed in bytes.
    std::vector<uint32_t> texture(kPitchWords * 4, kUntouched);
    PackPixels(source, layout, reinterpret_cast<uint8_t*>(texture.data()), kPitchWords * 4);
    return texture;
  }
  static uint32_t At(const std::vector<uint32_t>& t, int x, int y) { return t[y * kPitchWords + x]; }
  // The top byte is the alpha and is not zero, so clearing it shows: A becomes 0x00000001.
  const uint32_t A = 0x80000001, B = 0x80000002, C = 0x80000003, D = 0x80000004, E = 0x80000005, F = 0x80000006;
  const uint32_t U = kUntouched;
};

TEST_F(BorderTest, ExpandRepeatsTheEdgePixels) {
  const std::vector<uint32_t> t = Pack(PAD_EXPAND, true);
  const uint32_t expected[4][8] = {{A, A, B, C, C, U, U, U},
                                   {A, A, B, C, C, U, U, U},
                                   {D, D, E, F, F, U, U, U},
                                   {D, D, E, F, F, U, U, U}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < kPitchWords; ++x) {
      // Columns 5 to 7 lie right of the border and columns 8 and 9 are pitch spare; both must keep
      // the prefill.
      EXPECT_EQ(x < 8 ? expected[y][x] : U, At(t, x, y)) << x << "," << y;
    }
  }
}

TEST_F(BorderTest, TransparentBorderKeepsColoursWithAlphaZero) {
  const std::vector<uint32_t> t = Pack(PAD_TRANSPARENT, true);
  const uint32_t a = 0x00FFFFFF;  // alpha cleared, colour kept
  // In the top and bottom rows the alpha is cleared across all eight columns, so even the prefill
  // right of the border changes, from 0x5A5A5A5A to 0x005A5A5A. In the image rows only columns 0
  // and 4 are cleared.
  const uint32_t expected[4][8] = {{A & a, A & a, B & a, C & a, C & a, U & a, U & a, U & a},
                                   {A & a, A, B, C, C & a, U, U, U},
                                   {D & a, D, E, F, F & a, U, U, U},
                                   {D & a, D & a, E & a, F & a, F & a, U & a, U & a, U & a}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(expected[y][x], At(t, x, y)) << x << "," << y;
    EXPECT_EQ(U, At(t, 8, y));  // beyond the texture width, inside the pitch
  }
}

TEST_F(BorderTest, WithoutAlphaTheBorderKeepsTheEdgeAlpha) {
  // Without alpha the layout turns PAD_TRANSPARENT into PAD_EXPAND, so the buffers must match word
  // for word.
  EXPECT_EQ(Pack(PAD_EXPAND, false), Pack(PAD_TRANSPARENT, false));
}

TEST_F(BorderTest, BorderOnlyModeLeavesTheBorderAlone) {
  // The image still moves to (1, 1), but the words around it keep whatever the texture held
  // before.
  const std::vector<uint32_t> t = Pack(1, true);
  const uint32_t expected[4][8] = {{U, U, U, U, U, U, U, U},
                                   {U, A, B, C, U, U, U, U},
                                   {U, D, E, F, U, U, U, U},
                                   {U, U, U, U, U, U, U, U}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(expected[y][x], At(t, x, y)) << x << "," << y;
  }
}

TEST(TexturePacking, ExactSizeCopiesRowsThroughThePitch) {
  std::vector<uint32_t> source(4 * 2);
  for (size_t i = 0; i < source.size(); ++i) source[i] = 0xFF000000u + static_cast<uint32_t>(i);
  PackLayout layout;
  ASSERT_TRUE(ComputePackLayout(4, 2, true, PAD_TRANSPARENT, &layout));
  // The layout holds no pitch, so one layout serves both the tight rows and the rows with three
  // spare words.
  for (int pitch_words : {4, 7}) {
    std::vector<uint32_t> texture(pitch_words * 2, 0);
    PackPixels(source.data(), layout, reinterpret_cast<uint8_t*>(texture.data()), pitch_words * 4);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(source[y * 4 + x], texture[y * pitch_words + x]) << pitch_words;
      for (int x = 4; x < pitch_words; ++x) EXPECT_EQ(0u, texture[y * pitch_words + x]);
    }
  }
}

TEST(TexturePacking, WideBitmapWithoutSideBorderGetsTopAndBottomRows) {
  // 1023 x 2 in 1024 x 4: no side border, rows 0 and 3 repeat the image's first and last rows.
  std::vector<uint32_t> source(1023 * 2);
  for (int x = 0; x < 1023; ++x) {
    source[x] = 0xFF000000u | x;
    source[1023 + x] = 0xFF100000u | x;
  }
  PackLayout layout;
  ASSERT_TRUE(ComputePackLayout(1023, 2, true, PAD_EXPAND, &layout));
  // The fill 7 cannot be mistaken for a source pixel, since those all have 0xFF in the top byte.
  std::vector<uint32_t> texture(1024 * 4, 7);
  PackPixels(source.data(), layout, reinterpret_cast<uint8_t*>(texture.data()), 1024 * 4);
  for (int x : {0, 500, 1022}) {
    EXPECT_EQ(source[x], texture[x]);
    EXPECT_EQ(source[x], texture[1024 + x]);
    EXPECT_EQ(source[1023 + x], texture[2 * 1024 + x]);
    EXPECT_EQ(source[1023 + x], texture[3 * 1024 + x]);
  }
  // Column 1023 is the only one beyond the image, and without a side border it stays unwritten.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(7u, texture[y * 1024 + 1023]);
}

}  // namespace
}  // namespace gfx_d3d8
