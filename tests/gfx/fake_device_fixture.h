// The renderer against the recording fake Direct3D 8, as the host drives it: the fixture shared by
// the fake-device tests.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <cmath>
#include <array>

#include "fake_d3d8.h"
#include "gfx_d3d8/projection.h"
#include "gfx_d3d8/rendimp_d3d8.h"
#include "host_standin.h"

namespace gfx_test {

using Quad = std::array<RenderVertex, 4>;

// Corners run top-left, top-right, bottom-left, bottom-right, with texture coordinates going from
// 0 to 1 across the quad. MakeQuad(1, 2, 3, 4) spans x 1 to 4 and y 2 to 6.
inline Quad MakeQuad(float x, float y, float w, float h, uint32_t colour = 0xFFFFFFFFu) {
  return {{{x, y, 0.5f, colour, 0, 0}, {x + w, y, 0.5f, colour, 1, 0}, {x, y + h, 0.5f, colour, 0, 1},
           {x + w, y + h, 0.5f, colour, 1, 1}}};
}

inline bool SameMatrix(const D3DMATRIX& a, const float* b) {
  for (int i = 0; i < 16; ++i) {
    // The tolerance is absolute for expected entries up to 1 and relative above that: an expected
    // 800 may be off by 0.008.
    if (std::abs((&a._11)[i] - b[i]) > 1e-5f * std::max(1.0f, std::abs(b[i]))) return false;
  }
  return true;
}

inline std::vector<float> Projection(float w, float h, float x0 = 0, float y0 = 0, float n = 0.1f, float e = 0.5f,
                              float f = 1.0f) {
  std::vector<float> m(16);
  gfx_d3d8::BuildProjection({w, h, x0, y0, n, e, f}, m.data());
  return m;
}

class FakeDeviceTest : public ::testing::Test {
 protected:
  FakeDeviceTest() : renderer(FakeDirect3DCreate8) { g_fake_world = &world; }
  ~FakeDeviceTest() override {
    // As the host does: every texture goes before the renderer shuts down.
    for (int i = 0; i < host.core->bitmap_count; ++i) renderer.ReleaseHardwareData(&host.core->bitmaps[i].hw);
    // Tests that shut down by themselves reach this as a second Shutdown, which the renderer has
    // to tolerate.
    renderer.Shutdown();
    g_fake_world = nullptr;
  }

  void Open(bool windowed = true, int width = 800, int height = 600) {
    ASSERT_TRUE(host.Init(&renderer, width, height, windowed)) << host.LogText();
    // What Init recorded is dropped, so a test sees just what it causes itself. The creation
    // counters survive this: a second Init after Open still gives devices_created 2.
    world.Forget();
    host.messages.clear();
    host.events.clear();
  }

  Bitmap* Uploaded(const char* name, int width, int height) {
    Bitmap* bitmap = host.AddBitmap(name, width, height);
    for (uint32_t& pixel : host.PixelsOf(bitmap)) pixel = 0xFF204060u;
    EXPECT_TRUE(renderer.UploadBitmap(bitmap)) << host.LogText();
    return bitmap;
  }

  IDirect3DBaseTexture8* TextureOf(const Bitmap* bitmap) {
    return static_cast<IDirect3DTexture8*>(bitmap->hw.texture);
  }

  void DrawQuad(Bitmap* bitmap, float x = 0, float y = 0) {
    // The quad is a local and gone once this returns, while tests often flush later.
    const Quad quad = MakeQuad(x, y, 8, 8);
    renderer.DrawQuad(bitmap, quad.data());
  }

  void DrawColorQuad(uint32_t colour = 0xFFFFFFFFu) {
    const Quad quad = MakeQuad(1, 2, 3, 4, colour);
    renderer.DrawColorQuad(quad.data());
  }

  bool ProjectionIs(const std::vector<float>& expected) {
    return SameMatrix(world.transforms[D3DTS_PROJECTION], expected.data());
  }

  // The order matters: members are destroyed in reverse, so world and host outlive the renderer
  // that works with them.
  FakeWorld world;
  HostStandIn host;
  gfx_d3d8::RendImpD3D8 renderer;
};

}  // namespace gfx_test
