// Batching, draw operations, clipping and render states, against the fake Direct3D 8.
#include "fake_device_fixture.h"

#include <string.h>

namespace gfx_test {
namespace {

// ---- batching and draw operations ----------------------------------------------------------

TEST_F(FakeDeviceTest, SixtyFiveQuadsGoAsOneDrawOfSixtyFourAndOneOfOne) {
  Open();
  Bitmap* a = Uploaded("a", 16, 16);
  // Empties calls, draws and clears only; device state and counters such as scenes carry on.
  world.Forget();
  // The x position numbers the quads, so a vertex tells which quad it came from.
  for (int i = 0; i < 65; ++i) DrawQuad(a, static_cast<float>(i), 0);
  // The full batch went out without a Flush, and the 65th quad is still waiting.
  ASSERT_EQ(1u, world.draws.size());
  const FakeDraw& full = world.draws[0];
  EXPECT_TRUE(full.indexed);
  EXPECT_EQ(D3DPT_TRIANGLELIST, full.type);
  // 64 quads of 4 vertices make 256 vertices, and 2 triangles each make 128 primitives with 384
  // indices.
  EXPECT_EQ(256u, full.vertex_count);
  EXPECT_EQ(128u, full.primitive_count);
  EXPECT_EQ(TextureOf(a), full.texture);
  ASSERT_EQ(384u, full.indices.size());
  // Each quad is split into corners 0, 1, 2 and 1, 2, 3, offset by 4 per quad; the last one uses
  // 252, 253, 254 and 253, 254, 255.
  for (int q = 0; q < 64; ++q) {
    const uint16_t expected[6] = {uint16_t(4 * q), uint16_t(4 * q + 1), uint16_t(4 * q + 2),
                                  uint16_t(4 * q + 1), uint16_t(4 * q + 2), uint16_t(4 * q + 3)};
    EXPECT_TRUE(std::equal(expected, expected + 6, full.indices.begin() + 6 * q)) << q;
  }
  EXPECT_EQ(63.0f, full.vertices[252].x);  // quad 63, in the order handed over
  renderer.Flush();
  ASSERT_EQ(2u, world.draws.size());
  EXPECT_EQ(4u, world.draws[1].vertex_count);
  EXPECT_EQ(2u, world.draws[1].primitive_count);
  EXPECT_EQ(64.0f, world.draws[1].vertices[0].x);
  // Forget does not reset this counter, so 2 also shows that opening and uploading began no scene.
  EXPECT_EQ(2, world.scenes);  // every draw in a scene of its own
  EXPECT_EQ(0, world.Count("DrawOutsideScene"));
  renderer.Flush();
  EXPECT_EQ(2u, world.draws.size());  // nothing left to draw
}

// Draw order must be kept: the second quad with a may not join the first across b, as the overlap
// would come out differently. Hence three draws, not two.
TEST_F(FakeDeviceTest, TextureChangesSplitTheBatch) {
  Open();
  Bitmap* a = Uploaded("a", 16, 16);
  Bitmap* b = Uploaded("b", 16, 16);
  world.Forget();
  DrawQuad(a);
  DrawQuad(b);
  DrawQuad(a);
  renderer.Flush();
  ASSERT_EQ(3u, world.draws.size());
  EXPECT_EQ(TextureOf(a), world.draws[0].texture);
  EXPECT_EQ(TextureOf(b), world.draws[1].texture);
  EXPECT_EQ(TextureOf(a), world.draws[2].texture);

  world.Forget();
  DrawQuad(a);
  DrawQuad(a);
  DrawColorQuad();
  renderer.Flush();
  ASSERT_EQ(2u, world.draws.size());
  EXPECT_EQ(4u, world.draws[0].primitive_count);
  EXPECT_EQ(nullptr, world.draws[1].texture);
  EXPECT_EQ(1, world.Count("SetTexture"));  // a was still bound
}

// A waiting quad serves as the probe: it is drawn when a mode change flushes, and stays queued
// when the mode is already set.
TEST_F(FakeDeviceTest, BlendModesFlushFirstAndSetTheirFactors) {
  Open();
  DrawColorQuad();
  renderer.SetBlendMode(BLEND_ALPHA);  // the current mode: nothing to do
  EXPECT_TRUE(world.draws.empty());
  renderer.SetBlendMode(BLEND_ADD);
  ASSERT_EQ(1u, world.draws.size());  // drawn with the mode it was handed over in
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), world.draws[0].destination_blend);
  DrawColorQuad();
  renderer.Flush();
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), world.draws[1].destination_blend);

  const struct {
    int32_t mode;
    DWORD blending, source, destination;
  } cases[] = {
      {BLEND_NONE, 0, D3DBLEND_SRCALPHA, D3DBLEND_ONE},  // off, factors left as they were
      {BLEND_ALPHA, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {BLEND_MULTIPLY, 1, D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA},
      {BLEND_MULTIPLY_ADD, 1, D3DBLEND_DESTCOLOR, D3DBLEND_SRCALPHA},
      {BLEND_ADD, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
  };
  // The rows depend on their order. BLEND_NONE comes first and expects the factors left by the
  // BLEND_ADD set above, so moving it changes what it should see.
  for (const auto& c : cases) {
    renderer.SetBlendMode(c.mode);
    EXPECT_EQ(c.mode, host.core->blend_mode);
    EXPECT_EQ(c.blending, world.render_states[D3DRS_ALPHABLENDENABLE]) << c.mode;
    EXPECT_EQ(c.source, world.render_states[D3DRS_SRCBLEND]) << c.mode;
    EXPECT_EQ(c.destination, world.render_states[D3DRS_DESTBLEND]) << c.mode;
  }
}

TEST_F(FakeDeviceTest, FilterModesSetStageZeroSampling) {
  Open();
  // Queued to reveal flushes: no draw after the unchanged mode, one after the real change.
  DrawColorQuad();
  renderer.SetFilterMode(FILTER_LINEAR);  // current: no flush
  EXPECT_TRUE(world.draws.empty());
  renderer.SetFilterMode(FILTER_POINT);
  EXPECT_EQ(1u, world.draws.size());
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), world.stage_states[0][D3DTSS_MAGFILTER]);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), world.stage_states[0][D3DTSS_MINFILTER]);
  EXPECT_EQ(FILTER_POINT, host.core->filter_mode);
  renderer.SetFilterMode(FILTER_LINEAR);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), world.stage_states[0][D3DTSS_MINFILTER]);
}

// Channels are cut, not rounded: 0.5 * 255 is 127.5 and becomes 7F, where rounding would give 80.
// Alpha is FF although no alpha is passed.
TEST_F(FakeDeviceTest, ClearUsesTruncatedChannelsAndDrawsPendingQuadsFirst) {
  Open();
  DrawColorQuad();
  renderer.Clear(1.0f, 0.5f, 0.0f);
  ASSERT_EQ(1u, world.clears.size());
  EXPECT_EQ(0xFFFF7F00u, world.clears[0].colour);
  EXPECT_EQ(static_cast<DWORD>(D3DCLEAR_TARGET), world.clears[0].flags);
  EXPECT_EQ(1.0f, world.clears[0].z);
  // The whole list is compared, so this also relies on Open leaving calls empty. The scene ends
  // before the clear is sent.
  const std::vector<std::string> expected = {"BeginScene", "Draw", "EndScene", "Clear"};
  EXPECT_EQ(expected, world.calls);
  renderer.ClearDepth(0.25f);
  EXPECT_EQ(static_cast<DWORD>(D3DCLEAR_ZBUFFER), world.clears[1].flags);
  // The colour is recorded even though the flags select depth alone.
  EXPECT_EQ(0xFFFFFFFFu, world.clears[1].colour);
  EXPECT_EQ(0.25f, world.clears[1].z);
}

TEST_F(FakeDeviceTest, ClipRectanglesSetViewportAndProjection) {
  Open();
  // The result is true when the clip covers the whole target and false when it is smaller. Here
  // the edges -5 and 4995 are cut to 0 and 800; the device would refuse the uncut viewport.
  EXPECT_TRUE(renderer.SetClipRect(-5, -5, 5000, 5000));
  EXPECT_EQ(800u, world.viewport.Width);
  EXPECT_TRUE(ProjectionIs(Projection(800, 600)));

  EXPECT_FALSE(renderer.SetClipRect(10, 10, 100, 100));
  EXPECT_EQ(10u, world.viewport.X);
  EXPECT_EQ(10u, world.viewport.Y);
  EXPECT_EQ(100u, world.viewport.Width);
  EXPECT_EQ(100u, world.viewport.Height);
  EXPECT_EQ(0.0f, world.viewport.MinZ);
  EXPECT_EQ(1.0f, world.viewport.MaxZ);
  // The projection takes the clip's size and its origin, so that a drawing keeps its place on the
  // target and is only cut off.
  EXPECT_TRUE(ProjectionIs(Projection(100, 100, 10, 10)));

  // The right edge 700 + 200 is cut from 900 to 800 and the bottom edge from 700 to 600, which
  // leaves 100 x 100.
  EXPECT_FALSE(renderer.SetClipRect(700, 500, 200, 200));
  EXPECT_EQ(700u, world.viewport.X);
  EXPECT_EQ(500u, world.viewport.Y);
  EXPECT_EQ(100u, world.viewport.Width);
  EXPECT_EQ(100u, world.viewport.Height);
  EXPECT_TRUE(ProjectionIs(Projection(100, 100, 700, 500)));
}

TEST_F(FakeDeviceTest, ClipWithNoAreaDrawsAndClearsNothingUntilTheClipChanges) {
  Open();
  // In turn: starting at the right edge, starting at the bottom edge, no width, negative height,
  // and past the far corner.
  const struct { int32_t x, y, width, height; } empty_clips[] = {
      {800, 0, 50, 50}, {0, 600, 50, 50}, {10, 10, 0, 50}, {10, 10, 50, -20}, {900, 900, 10, 10}};
  for (const auto& clip : empty_clips) {
    // A clip with an area first: its viewport stays on the device and must not be cleared.
    EXPECT_FALSE(renderer.SetClipRect(10, 10, 20, 20));
    world.Forget();
    EXPECT_FALSE(renderer.SetClipRect(clip.x, clip.y, clip.width, clip.height));
    // A viewport without area would be refused by the device, so the renderer has to remember the
    // empty clip itself and hold back draws and clears.
    EXPECT_EQ(0, world.Count("SetViewport"));
    DrawColorQuad();
    renderer.DrawLine(0, 0, 10, 10);
    renderer.Clear(1.0f, 0.0f, 1.0f);
    renderer.ClearDepth(0.5f);
    renderer.Flush();
    EXPECT_TRUE(world.draws.empty()) << clip.x << "," << clip.y << " " << clip.width << "x" << clip.height;
    EXPECT_TRUE(world.clears.empty()) << clip.x << "," << clip.y << " " << clip.width << "x" << clip.height;
    // Lifts the empty clip, after which a quad must reach the device again.
    renderer.ResetViewport();
    DrawColorQuad();
    renderer.Flush();
    EXPECT_EQ(1u, world.draws.size());
  }
  // The second way out of an empty clip: a new clip that has an area, without ResetViewport.
  EXPECT_FALSE(renderer.SetClipRect(800, 0, 50, 50));
  world.Forget();
  EXPECT_TRUE(renderer.SetClipRect(0, 0, 800, 600));
  DrawColorQuad();
  renderer.Flush();
  EXPECT_EQ(1u, world.draws.size());
}

TEST_F(FakeDeviceTest, ClipAndViewportResetInsideARenderTargetStayInsideIt) {
  Open();
  Bitmap* target = host.AddBitmap("target", 100, 100, 0);
  ASSERT_TRUE(renderer.CreateRenderTarget(target));
  ASSERT_TRUE(renderer.SetRenderTarget(target));
  // The limit is the target texture, not the 800 x 600 back buffer or the 100 x 100 bitmap: 300 is
  // cut to 128, which leaves 28.
  EXPECT_FALSE(renderer.SetClipRect(100, 100, 200, 200));
  EXPECT_EQ(100u, world.viewport.X);
  EXPECT_EQ(28u, world.viewport.Width);  // the 128 x 128 texture ends there
  // Larger than the target in both directions, so it counts as covering all of it and returns
  // true.
  EXPECT_TRUE(renderer.SetClipRect(0, 0, 800, 600));
  EXPECT_EQ(0u, world.viewport.X);
  EXPECT_EQ(128u, world.viewport.Width);
  EXPECT_EQ(128u, world.viewport.Height);
  EXPECT_TRUE(ProjectionIs(Projection(128, 128)));
}

TEST_F(FakeDeviceTest, TransformsAndPerspective) {
  Open();
  // The translation sits in the fourth column here, while Direct3D keeps it in the fourth row, so
  // the values must arrive transposed in _41 to _43, with _14 at 0.
  const float matrix[16] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
  DrawColorQuad();
  renderer.SetTransform(matrix);
  // The waiting quad belongs to the old transform and must be drawn before the new one is set.
  EXPECT_EQ(1u, world.draws.size());
  const D3DMATRIX& w = world.transforms[D3DTS_WORLD];
  EXPECT_EQ(10.0f, w._41);
  EXPECT_EQ(20.0f, w._42);
  EXPECT_EQ(30.0f, w._43);
  EXPECT_EQ(0.0f, w._14);
  renderer.SetPerspective(0.2f, 0.6f, 2.0f);
  EXPECT_TRUE(ProjectionIs(Projection(800, 600, 0, 0, 0.2f, 0.6f, 2.0f)));
  EXPECT_EQ(0.0f, world.transforms[D3DTS_WORLD]._41);  // the projection resets the world
  EXPECT_EQ(1.0f, world.transforms[D3DTS_VIEW]._11);
  renderer.SetPerspective(0.1f, 0.5f, 1.0f);
  renderer.SetClipRect(10, 10, 100, 100);
  // A new frame drops both the changed perspective and the clip, so the projection is the full 800
  // x 600 default again.
  renderer.BeginFrame(1);
  EXPECT_TRUE(ProjectionIs(Projection(800, 600)));
}

TEST_F(FakeDeviceTest, RenderStatesAndTheirWarnings) {
  Open();
  renderer.SetRenderStateb(RS_DEPTH_TEST, true);
  renderer.SetRenderStateb(RS_DEPTH_WRITE, true);
  EXPECT_EQ(1u, world.render_states[D3DRS_ZENABLE]);
  EXPECT_EQ(1u, world.render_states[D3DRS_ZWRITEENABLE]);
  renderer.SetRenderStateb(5, true);
  // The message carries the raw state number and value, so its text must match exactly.
  EXPECT_TRUE(host.Logged("SetRenderStateb (5, true) state not supported with this method."));
  EXPECT_EQ(LoggedMessage::kPrintPopup, host.messages.back().kind);
  EXPECT_EQ(KD_LOG_WARNING, host.messages.back().level);

  renderer.SetRenderStatei(RS_CULL_MODE, KD_CULL_CLOCKWISE);
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_CW), world.render_states[D3DRS_CULLMODE]);
  renderer.SetRenderStatei(RS_CULL_MODE, KD_CULL_COUNTER_CLOCKWISE);
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), world.render_states[D3DRS_CULLMODE]);
  // A known state with an unknown value: it is logged, and the earlier counter-clockwise setting
  // stays on the device.
  renderer.SetRenderStatei(RS_CULL_MODE, 3);
  EXPECT_TRUE(host.Logged("SetRenderStatei (12, 3) state not supported with this method."));
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), world.render_states[D3DRS_CULLMODE]);
  renderer.SetRenderStatei(4, 1);
  EXPECT_TRUE(host.Logged("SetRenderStatei (4, 1) state not supported with this method."));

  DrawColorQuad();
  renderer.SetRenderStatef(RS_CULL_MODE, 0.5f);
  EXPECT_TRUE(host.Logged("SetRenderStatef (12, 0.5) state not supported with this method."));
  EXPECT_TRUE(world.draws.empty());  // no flush for a state that does nothing
  renderer.SetRenderStatei(RS_CULL_MODE, KD_CULL_NONE);
  // The quad queued before the unsupported call goes out now, because this state does change the
  // device.
  EXPECT_EQ(1u, world.draws.size());

  // Depth settings are the renderer's own and come back with the default state; culling does not.
  renderer.SetRenderStatei(RS_CULL_MODE, KD_CULL_CLOCKWISE);
  renderer.ResetRenderStates();
  EXPECT_EQ(1u, world.render_states[D3DRS_ZENABLE]);
  EXPECT_EQ(1u, world.render_states[D3DRS_ZWRITEENABLE]);
  EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), world.render_states[D3DRS_CULLMODE]);
}

// The depth comes from the host and the colour from the core's colour word, not from arguments.
// Lines carry no texture and zero texture coordinates.
TEST_F(FakeDeviceTest, LinesAndIndexedTriangles) {
  Open();
  Bitmap* a = Uploaded("a", 16, 16);
  host.depth = 0.25f;
  host.core->color_word = 0xFF112233u;
  world.Forget();
  DrawQuad(a);
  renderer.DrawLine(1, 2, 30, 40);
  ASSERT_EQ(2u, world.draws.size());  // the waiting quad first
  const FakeDraw& line = world.draws[1];
  EXPECT_EQ(D3DPT_LINESTRIP, line.type);
  EXPECT_FALSE(line.indexed);
  EXPECT_EQ(1u, line.primitive_count);
  EXPECT_EQ(nullptr, line.texture);
  const RenderVertex expected[2] = {{1, 2, 0.25f, 0xFF112233u, 0, 0}, {30, 40, 0.25f, 0xFF112233u, 0, 0}};
  ASSERT_EQ(2u, line.vertices.size());
  // Compares raw bytes, so each field of both vertices has to match exactly.
  EXPECT_EQ(0, memcmp(expected, line.vertices.data(), sizeof expected));

  const Quad vertices = MakeQuad(0, 0, 10, 10);
  // Seven indices make two whole triangles; the seventh is left over and must not be drawn.
  const uint16_t indices[7] = {0, 1, 2, 1, 2, 3, 0};
  renderer.DrawIndexedTriangles(a, vertices.data(), 4, indices, 7);
  ASSERT_EQ(3u, world.draws.size());
  const FakeDraw& triangles = world.draws[2];
  EXPECT_TRUE(triangles.indexed);
  EXPECT_EQ(D3DPT_TRIANGLELIST, triangles.type);
  EXPECT_EQ(4u, triangles.vertex_count);
  EXPECT_EQ(2u, triangles.primitive_count);
  EXPECT_EQ(TextureOf(a), triangles.texture);
  EXPECT_TRUE(std::equal(indices, indices + 6, triangles.indices.begin()));

  // Null vertices, null indices and fewer than three indices each draw nothing, so the count stays
  // at 3.
  renderer.DrawIndexedTriangles(nullptr, nullptr, 4, indices, 6);
  renderer.DrawIndexedTriangles(nullptr, vertices.data(), 4, nullptr, 6);
  renderer.DrawIndexedTriangles(nullptr, vertices.data(), 4, indices, 2);
  EXPECT_EQ(3u, world.draws.size());
  EXPECT_EQ(0, world.Count("DrawOutsideScene"));
}

TEST_F(FakeDeviceTest, DotProductShaderLightsThroughTheTextureFactor) {
  Open();
  Shader shader = {};
  shader.type = KD_SHADER_DOT3_DIRECTIONAL;
  // These become the bytes 80, FF and 01 of the texture factor checked below, as 128 + 127 * v
  // gives 128, 255 and 1; the top byte is FF.
  const float direction[3] = {0.0f, 1.0f, -1.0f};
  for (int i = 0; i < 3; ++i) renderer.SetShaderParameter(&shader, i, &direction[i]);
  EXPECT_EQ(0, shader.constants_applied);
  host.core->current_shader = &shader;
  Bitmap* normals = Uploaded("normals", 16, 16);
  // Written straight into the core, so that SetShader has something to change back to BLEND_ALPHA.
  host.core->blend_mode = BLEND_ADD;
  renderer.SetShader(&shader);
  EXPECT_EQ(BLEND_ALPHA, host.core->blend_mode);  // through kd entry 95
  std::map<DWORD, DWORD>* ts = world.stage_states;
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_DOTPRODUCT3), ts[0][D3DTSS_COLOROP]);
  EXPECT_EQ(static_cast<DWORD>(D3DTA_TFACTOR), ts[0][D3DTSS_COLORARG2]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_SELECTARG1), ts[0][D3DTSS_ALPHAOP]);
  EXPECT_EQ(static_cast<DWORD>(D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE), ts[0][D3DTSS_ALPHAARG1]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), ts[1][D3DTSS_COLOROP]);
  EXPECT_EQ(static_cast<DWORD>(D3DTA_CURRENT), ts[1][D3DTSS_COLORARG2]);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE), ts[2][D3DTSS_COLOROP]);

  renderer.SetShaderTexture(0, normals);
  renderer.SetShaderTexture(1, normals);
  renderer.SetShaderTexture(1, normals);  // cached
  renderer.SetShaderTexture(8, normals);  // no such stage
  // The fake records a name even for a stage it refuses, so 2 shows that the renderer itself held
  // back the repeated texture and stage 8.
  EXPECT_EQ(2, world.Count("SetTexture"));
  world.Forget();
  const Quad quad = MakeQuad(0, 0, 16, 16);
  // No bitmap is passed: the quad uses the textures already set on the stages, so no SetTexture
  // follows.
  renderer.DrawShaderQuad(nullptr, quad.data());
  EXPECT_EQ(0xFF80FF01u, world.render_states[D3DRS_TEXTUREFACTOR]);
  ASSERT_EQ(1u, world.draws.size());  // drawn at once
  EXPECT_EQ(TextureOf(normals), world.draws[0].texture);
  EXPECT_EQ(0, world.Count("SetTexture"));

  const uint32_t value = 0x12345678u;
  // Valid slots run from 0 to 23. Writes to 24 and -1 must leave the whole parameter array
  // unchanged.
  renderer.SetShaderParameter(&shader, 24, &value);
  renderer.SetShaderParameter(&shader, -1, &value);
  for (uint32_t parameter : shader.parameters) EXPECT_NE(value, parameter);
  // Set by hand so that the next valid write can be seen to reset it to 0.
  shader.constants_applied = 1;
  renderer.SetShaderParameter(&shader, 23, &value);
  EXPECT_EQ(value, shader.parameters[23]);
  EXPECT_EQ(0, shader.constants_applied);

  host.core->current_shader = nullptr;
  // Without a current shader nothing is drawn, and the count stays at 1.
  renderer.DrawShaderQuad(nullptr, quad.data());
  EXPECT_EQ(1u, world.draws.size());
}

}  // namespace
}  // namespace gfx_test
