// One scene drawn through the host's drawing operations on the shipped gfx_d3d8.dll (Wine's
// Direct3D 8 here), read back from the device and compared with a reference picture kept beside
// the tests (tests/unit/pictures). The bitmaps come through the registry (a PNG file and a render
// target); every draw operation, a transform, a clip and two blend modes take part.
#include "device_picture.h"
#include "draw_test_support.h"
#include "harness/plain_window.h"
#include "resources/bitmaps.h"

using kalde_draw_test::DrawTest;
using kalde_picture_test::Picture;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
// Rasterisers may round a colour differently by a step or two.
constexpr int kTolerance = 6;

// Red, green, blue and white quarters of 8x8 pixels, and a 1-pixel black frame around the whole.
std::vector<uint32_t> QuartersPixels() {
  std::vector<uint32_t> pixels(16 * 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint32_t colour = y < 8 ? (x < 8 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);
      if (x == 0 || y == 0 || x == 15 || y == 15) colour = 0xFF000000u;
      pixels[y * 16 + x] = colour;
    }
  }
  return pixels;
}

class DrawSceneTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    program_.parameters.width = kWidth;
    program_.parameters.height = kHeight;
    g_core.default_cache_mode = CACHE_GPUMEM;
    g_core.default_pack_mode = PAD_TRANSPARENT;
    program_.parameters.reference_counting = 1;
    KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
    window_ = kalde_test::OpenPlainWindow("draw scene", kWidth, kHeight);
    g_core.window = window_;
  }
  void TearDown() override {
    // The registry gives the textures back while the renderer still runs.
    for (Bitmap* bitmap : {quarters_, target_, normals_})
      if (bitmap) KD_ReleaseBitmap(bitmap);
    Unload();
    if (window_) DestroyWindow(window_);
    program_.parameters.reference_counting = 0;
    DrawTest::TearDown();
  }

  // The quarters picture as a PNG file under res://.
  void WriteQuarters() { WritePng("quarters.png", QuartersPixels(), 16); }

  void WritePng(const char* name, const std::vector<uint32_t>& pixels, int side) {
    ByteBuffer png = {};
    ASSERT_TRUE(KDI_EncodePng(pixels.data(), side, side, KD_PIXEL_ORDER_BGRA, &png));
    WriteRes(name, std::string(reinterpret_cast<char*>(png.data), png.size));
    free(png.data);
  }

  HWND window_ = nullptr;
  Bitmap* quarters_ = nullptr;
  Bitmap* target_ = nullptr;
  Bitmap* normals_ = nullptr;
};

void DrawScene(Bitmap* quarters, Bitmap* target) {
  KD_SetFilterMode(FILTER_POINT);

  // The render target: green with a yellow bar, the quarters turned by 45 degrees inside.
  ASSERT_TRUE(KD_SetRenderTarget(target));
  KD_Clear(0, 0.4f, 0);
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 0);
  KD_DrawRect(0, 0, 32, 4);
  KD_SetColor(1, 1, 1);
  KD_DrawBitmapRotated(quarters, 16, 18, 0.7853982f, 1);
  ASSERT_TRUE(KD_SetRenderTarget(nullptr));

  KD_Clear(0.1f, 0.1f, 0.3f);
  KD_DrawBitmap(quarters, 4, 4);
  KD_SetColor(1, 0.5f, 0);
  KD_DrawBitmapRotated(quarters, 36, 12, 0.3f, 1);
  KD_SetColor(1, 1, 1);
  KD_DrawBitmapPart(quarters, 52, 4, 8, 8, 16, 16);
  const float from[2] = {68, 8}, to[2] = {120, 20}, red[4] = {1, 0, 0, 1}, yellow[4] = {1, 1, 0, 1};
  KD_DrawBitmapBeam(quarters, from, to, 8, 2, red, yellow);

  // The render target, twice as large and leaning, through a transform.
  KD_SetColor(1, 1, 1);
  KD_SetAlpha(1);
  const float twice_moved[16] = {2, 0, 0, 4, 0, 2, 0, 28, 0, 0, 1, 0, 0, 0, 0, 1};
  KD_PushTransform(twice_moved);
  const RenderVertex leaning[4] = {{4, 0, 0.5f, 0xFFFFFFFFu, 0, 0},
                                   {20, 0, 0.5f, 0xFFFFFFFFu, 1, 0},
                                   {0, 16, 0.5f, 0xFFFFFFFFu, 0, 1},
                                   {16, 16, 0.5f, 0xFFFFFFFFu, 1, 1}};
  KD_DrawBitmapQuad(target, leaning);
  KD_PopTransform();

  // Two blend modes: half-transparent cyan, then added dark red.
  KD_SetColor(0, 1, 1);
  KD_SetAlpha(0.5f);
  KD_DrawRect(20, 40, 40, 20);
  KD_SetBlendMode(BLEND_ADD);
  KD_SetColor(0.5f, 0, 0);
  KD_SetAlpha(1);
  KD_DrawRect(50, 50, 30, 20);
  KD_SetBlendMode(BLEND_ALPHA);

  KD_SetColor(1, 1, 1);
  KD_DrawLine(4, 92, 124, 92);
  const RenderVertex shaded[4] = {{84, 30, 0.5f, 0xFFFF0000u, 0, 0},
                                  {124, 30, 0.5f, 0xFF00FF00u, 0, 0},
                                  {84, 60, 0.5f, 0xFF0000FFu, 0, 0},
                                  {124, 60, 0.5f, 0xFFFFFFFFu, 0, 0}};
  KD_DrawRawQuad(nullptr, shaded);
  const RenderVertex triangle[3] = {{90, 64, 0.5f, 0xFFFFFF00u, 0, 0},
                                    {124, 64, 0.5f, 0xFFFF00FFu, 0, 0},
                                    {107, 88, 0.5f, 0xFF00FFFFu, 0, 0}};
  const uint16_t indices[3] = {0, 1, 2};
  KD_DrawIndexedTriangles(nullptr, triangle, 3, indices, 3);

  // A large magenta rectangle, of which only the clip shows.
  KD_SetClipRect(4, 66, 20, 10);
  KD_SetColor(1, 0, 1);
  KD_DrawRect(0, 60, 60, 30);
  KD_ResetClipRect();
}

TEST_F(DrawSceneTest, MatchesTheReferencePicture) {
  ASSERT_TRUE(LoadRenderer("gfx_d3d8.dll", kWidth, kHeight));
  WriteQuarters();
  quarters_ = KD_GetBitmap("quarters");
  target_ = KD_CreateBitmap("target", 32, 32, KD_BITMAP_KIND_RENDER_TARGET);
  ASSERT_TRUE(quarters_ && quarters_->hw.ready) << LogJoined();
  ASSERT_TRUE(target_ && target_->hw.ready) << LogJoined();

  g_rendimp->BeginFrame(KD_EYE_MONO);
  DrawScene(quarters_, target_);
  g_rendimp->Flush();
  Picture actual = kalde_picture_test::ReadTarget(quarters_->hw);
  g_rendimp->EndFrame();
  ASSERT_EQ(actual.width, kWidth) << "the back buffer could not be read";
  ASSERT_EQ(actual.height, kHeight);

  EXPECT_TRUE(kalde_picture_test::MatchesReference("draw_scene", actual, kTolerance));
}

// Through the shader table: the plain shader draws the bitmap bound to stage 0; the lighting
// shader lights a flat normal map (stage 0) facing the viewer and multiplies by stage 1, so a
// light from the front shows the quarters and a light from the side leaves them black.
TEST_F(DrawSceneTest, ShadedBitmapsAreLitByTheSelectedShader) {
  ASSERT_TRUE(LoadRenderer("gfx_d3d8.dll", kWidth, kHeight));
  WriteQuarters();
  WritePng("normals.png", std::vector<uint32_t>(16 * 16, 0xFF8080FFu), 16);
  quarters_ = KD_GetBitmap("quarters");
  normals_ = KD_GetBitmap("normals");
  ASSERT_TRUE(quarters_ && quarters_->hw.ready && normals_ && normals_->hw.ready) << LogJoined();
  Shader* plain = g_kd->shaders->GetShader(nullptr);
  Shader* lit = g_kd->shaders->GetShader("!DOT3_DIRECTIONAL");
  ASSERT_TRUE(plain && lit);

  g_rendimp->BeginFrame(KD_EYE_MONO);
  KD_SetFilterMode(FILTER_POINT);
  KD_Clear(0, 0, 0);
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 1);
  g_kd->shaders->SelectShader(plain);
  g_kd->shaders->SetShaderTexture(0, quarters_);
  g_kd->shaders->DrawBitmapShaded(quarters_, 16, 16, 0, 1);
  g_kd->shaders->SelectShader(lit);
  g_kd->shaders->SetShaderTexture(0, normals_);
  g_kd->shaders->SetShaderTexture(1, quarters_);
  const float front[3] = {0, 0, 1}, side[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) g_kd->shaders->SetShaderParameter(lit, i, &front[i]);
  g_kd->shaders->DrawBitmapShaded(normals_, 48, 16, 0, 1);
  for (int i = 0; i < 3; ++i) g_kd->shaders->SetShaderParameter(lit, i, &side[i]);
  g_kd->shaders->DrawBitmapShaded(normals_, 80, 16, 0, 1);
  g_kd->shaders->SetShaderTexture(1, nullptr);
  g_kd->shaders->SelectShader(plain);
  g_rendimp->Flush();
  Picture actual = kalde_picture_test::ReadTarget(quarters_->hw);
  g_rendimp->EndFrame();
  ASSERT_EQ(actual.width, kWidth) << "the back buffer could not be read";

  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {{12, 12, 0xFF0000u}, {20, 12, 0x00FF00u}, {12, 20, 0x0000FFu}, {20, 20, 0xFFFFFFu},
                {44, 12, 0xFF0000u}, {52, 20, 0xFFFFFFu}, {76, 12, 0x000000u}, {84, 20, 0x000000u}};
  for (const Probe& probe : probes) {
    uint32_t pixel = actual.pixels[probe.y * actual.width + probe.x] & 0xFFFFFFu;
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((probe.colour >> shift) & 0xFF), 12)
          << "(" << probe.x << ", " << probe.y << ") is " << std::hex << pixel;
  }
}

}  // namespace
