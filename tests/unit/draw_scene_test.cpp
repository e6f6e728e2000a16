// One scene drawn through the host's drawing operations on the shipped gfx_d3d8.dll (Wine's
// Direct3D 8 here), read back from the device and compared with a reference picture kept beside
// the tests (tests/unit/pictures). The bitmaps come through the registry (a PNG file and a render
// target); every draw operation, a transform, a clip and two blend modes take part.
#include <d3d8.h>

#include <cstdlib>

#include "draw_test_support.h"
#include "harness/plain_window.h"
#include "image/png_codec.h"
#include "resources/bitmaps.h"

using kalde_draw_test::DrawTest;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
// Rasterisers may round a colour differently by a step or two.
constexpr int kTolerance = 6;

std::string PicturesFolder() { return kalde_test::BinaryDir() + "\\..\\..\\..\\tests\\unit\\pictures\\"; }

// Pixels as 0xAARRGGBB words, alpha forced to 255 (the back buffer has none).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The device's current render target, found through a texture the renderer made.
Picture ReadTarget(const Bitmap& probe) {
  Picture picture;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(probe.hw.texture);
  if (!texture || FAILED(texture->GetDevice(&device))) return picture;
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* copy = nullptr;
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT locked;
  if (SUCCEEDED(device->GetRenderTarget(&target)) && SUCCEEDED(target->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
      SUCCEEDED(device->CopyRects(target, nullptr, 0, copy, nullptr)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    picture.width = static_cast<int>(desc.Width);
    picture.height = static_cast<int>(desc.Height);
    for (int y = 0; y < picture.height; ++y) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(row[x] | 0xFF000000u);
    }
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  if (target) target->Release();
  device->Release();
  return picture;
}

bool WritePicture(const std::string& path, const Picture& picture) {
  ByteBuffer png = {};
  bool encoded = KDI_EncodePng(picture.pixels.data(), picture.width, picture.height, KD_PIXEL_ORDER_BGRA, &png);
  bool written = encoded && kalde_test::WriteFileText(path, std::string(reinterpret_cast<char*>(png.data), png.size));
  free(png.data);
  return written;
}

Picture ReadPicture(const std::string& path) {
  Picture picture;
  std::string data = kalde_test::ReadFileText(path);
  Bitmap bitmap = {};
  if (data.empty() ||
      !KDI_DecodePng(&bitmap, reinterpret_cast<const uint8_t*>(data.data()), data.size(), KD_PIXEL_ORDER_BGRA))
    return picture;
  picture.width = bitmap.width;
  picture.height = bitmap.height;
  picture.pixels.assign(bitmap.pixels, bitmap.pixels + static_cast<size_t>(bitmap.width) * bitmap.height);
  for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
  KDI_FreePixels(bitmap.pixels);
  return picture;
}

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
    for (Bitmap* bitmap : {quarters_, target_})
      if (bitmap) KD_ReleaseBitmap(bitmap);
    Unload();
    if (window_) DestroyWindow(window_);
    program_.parameters.reference_counting = 0;
    DrawTest::TearDown();
  }

  // The quarters picture as a PNG file under res://.
  void WriteQuarters() {
    std::vector<uint32_t> pixels = QuartersPixels();
    ByteBuffer png = {};
    ASSERT_TRUE(KDI_EncodePng(pixels.data(), 16, 16, KD_PIXEL_ORDER_BGRA, &png));
    WriteRes("quarters.png", std::string(reinterpret_cast<char*>(png.data), png.size));
    free(png.data);
  }

  HWND window_ = nullptr;
  Bitmap* quarters_ = nullptr;
  Bitmap* target_ = nullptr;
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
  Picture actual = ReadTarget(*quarters_);
  g_rendimp->EndFrame();
  ASSERT_EQ(actual.width, kWidth) << "the back buffer could not be read";
  ASSERT_EQ(actual.height, kHeight);

  const std::string reference_path = PicturesFolder() + "draw_scene.png";
  const std::string actual_path = kalde_test::BinaryDir() + "\\draw_scene-actual.png";
  Picture reference = ReadPicture(reference_path);
  if (reference.pixels.empty()) {
    WritePicture(actual_path, actual);
    FAIL() << "no reference picture " << reference_path << "; this run's picture is " << actual_path;
  }
  ASSERT_EQ(reference.width, kWidth);
  ASSERT_EQ(reference.height, kHeight);
  int differing = 0;
  std::string first;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    uint32_t a = actual.pixels[i], r = reference.pixels[i];
    for (int shift = 0; shift < 24; shift += 8) {
      if (abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((r >> shift) & 0xFF)) > kTolerance) {
        if (!differing++) {
          char text[96];
          snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", static_cast<int>(i % kWidth),
                   static_cast<int>(i / kWidth), a & 0xFFFFFFu, r & 0xFFFFFFu);
          first = text;
        }
        break;
      }
    }
  }
  if (differing) WritePicture(actual_path, actual);
  EXPECT_EQ(differing, 0) << "pixels differ from the reference, first " << first << "; this run's picture is "
                          << actual_path;
}

}  // namespace
