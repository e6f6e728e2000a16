// The projection's pixel mapping and the display mode list, without a device.
#include <gtest/gtest.h>

#include <string>

#include "gfx_d3d8/display_modes.h"
#include "gfx_d3d8/projection.h"

namespace gfx_d3d8 {
namespace {

struct Screen {
  float x, y, depth;
};

// Runs a vertex through the row-vector projection and a viewport, as Direct3D does.
Screen Project(const float m[16], float x, float y, float z, float vx, float vy, float vw, float vh) {
  const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
  const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
  const float cz = x * m[2] + y * m[6] + z * m[10] + m[14];
  const float cw = x * m[3] + y * m[7] + z * m[11] + m[15];
  return {vx + (cx / cw + 1.0f) * vw / 2.0f, vy + (1.0f - cy / cw) * vh / 2.0f, cz / cw};
}

TEST(Projection, VertexAtEyeDepthLandsOnItsPixel) {
  // Direct3D 8 samples pixel centres at whole coordinates, so the vertex at pixel x must reach
  // x - 0.5: the pixel's left edge, and a texel's edge under a 1:1 quad.
  float m[16];
  BuildProjection({800, 600, 0, 0, 0.1f, 0.5f, 1.0f}, m);
  for (const auto& p : {Screen{0, 0, 0}, Screen{800, 600, 0}, Screen{17, 431, 0}, Screen{799, 1, 0}}) {
    const Screen s = Project(m, p.x, p.y, 0.5f, 0, 0, 800, 600);
    EXPECT_NEAR(p.x - 0.5f, s.x, 1e-3f) << p.x << "," << p.y;
    EXPECT_NEAR(p.y - 0.5f, s.y, 1e-3f) << p.x << "," << p.y;
    EXPECT_GT(s.depth, 0.0f);
    EXPECT_LT(s.depth, 1.0f);
  }
}

TEST(Projection, ClipRegionKeepsTheSamePixelMapping) {
  float m[16];
  BuildProjection({100, 100, 700, 500, 0.1f, 0.5f, 1.0f}, m);
  for (const auto& p : {Screen{700, 500, 0}, Screen{800, 600, 0}, Screen{750, 523, 0}}) {
    const Screen s = Project(m, p.x, p.y, 0.5f, 700, 500, 100, 100);
    EXPECT_NEAR(p.x - 0.5f, s.x, 1e-3f);
    EXPECT_NEAR(p.y - 0.5f, s.y, 1e-3f);
  }
}

TEST(Projection, NearerIsLargerAroundTheCentre) {
  float m[16];
  BuildProjection({800, 600, 0, 0, 0.1f, 0.5f, 1.0f}, m);
  const Screen at_eye = Project(m, 100, 100, 0.5f, 0, 0, 800, 600);
  const Screen nearer = Project(m, 100, 100, 0.2f, 0, 0, 800, 600);
  const Screen farther = Project(m, 100, 100, 0.9f, 0, 0, 800, 600);
  EXPECT_LT(nearer.x, at_eye.x);  // farther from the centre (400, 300)
  EXPECT_LT(nearer.y, at_eye.y);
  EXPECT_GT(farther.x, at_eye.x);
  EXPECT_LT(nearer.depth, at_eye.depth);
  EXPECT_LT(at_eye.depth, farther.depth);
  const Screen centre = Project(m, 400.5f, 300.5f, 0.2f, 0, 0, 800, 600);
  EXPECT_NEAR(400.0f, centre.x, 1e-3f);
  EXPECT_NEAR(300.0f, centre.y, 1e-3f);
}

TEST(DisplayModes, OnlyTrueColourFormatsCount) {
  EXPECT_TRUE(ModeFormatCounts(22));   // X8R8G8B8
  EXPECT_TRUE(ModeFormatCounts(21));   // A8R8G8B8
  EXPECT_TRUE(ModeFormatCounts(20));   // R8G8B8
  EXPECT_FALSE(ModeFormatCounts(23));  // R5G6B5
  EXPECT_FALSE(ModeFormatCounts(0));
}

TEST(DisplayModes, ListHoldsEachSizeOnceAsWholeEntries) {
  ModeList list;
  list.Clear();
  EXPECT_STREQ("", list.Text());
  EXPECT_TRUE(list.Add(1600, 800));
  EXPECT_TRUE(list.Add(600, 800));   // a substring of the first entry, still its own size
  EXPECT_TRUE(list.Add(1600, 800));
  EXPECT_TRUE(list.Add(640, 480));
  EXPECT_STREQ("1600x800,600x800,640x480", list.Text());
  list.Clear();
  EXPECT_STREQ("", list.Text());
}

TEST(DisplayModes, ListStopsBeforeItsBufferIsFull) {
  ModeList list;
  int added = 0;
  std::string expected;
  for (int width = 1000; width < 2000; ++width) {
    if (!list.Add(width, 1000)) break;
    expected += (added++ ? "," : "") + std::to_string(width) + "x1000";
  }
  EXPECT_EQ(expected, list.Text());
  EXPECT_LT(expected.size(), static_cast<size_t>(ModeList::kCapacity));
  // Each entry is 9 characters plus a comma: the next one would have passed the limit.
  EXPECT_GT(expected.size() + 9 + 2, static_cast<size_t>(ModeList::kCapacity));
}

}  // namespace
}  // namespace gfx_d3d8
