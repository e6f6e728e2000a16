// The shipped gfx_d3d8.dll on the system's Direct3D 8 (Wine's under Xvfb here): loaded through its
// export as the host loads it, drawn into a small window, and read back pixel by pixel.
#include <gtest/gtest.h>

#include <windows.h>
#include <d3d8.h>

#include <array>
#include <string>

#include "harness/game_folder.h"
#include "host_standin.h"
#include "picture.h"

namespace gfx_test {
namespace {

// Coordinates in the tests below are chosen for this size, so changing it means checking them
// again.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint32_t kBlack = 0x000000u;

using Quad = std::array<RenderVertex, 4>;

// Corners run top left, top right, bottom left, bottom right. Depth 0.5 is the eye depth that
// HostStandIn::Init sets, where one unit is one pixel; at another depth the quad would be scaled
// around the centre.
Quad QuadAt(float x, float y, float w, float h, uint32_t colour = 0xFFFFFFFFu, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1) {
  return {{{x, y, 0.5f, colour, u0, v0}, {x + w, y, 0.5f, colour, u1, v0}, {x, y + h, 0.5f, colour, u0, v1},
           {x + w, y + h, 0.5f, colour, u1, v1}}};
}

// Takes the texture coordinates from the bitmap's hw record, which AddBitmap leaves zeroed. Call
// it after the texture exists, or all four corners sample the same point.
Quad BitmapQuad(const Bitmap* bitmap, float x, float y, float w, float h) {
  return QuadAt(x, y, w, h, 0xFFFFFFFFu, bitmap->hw.u0, bitmap->hw.v0, bitmap->hw.u1, bitmap->hw.v1);
}

RendImp* LoadPlugin() {
  // Runs once, and its result is kept even when it is null. The library stays loaded, so both test
  // classes drive the same renderer object.
  static RendImp* renderer = [] {
    HMODULE library = LoadLibraryA((kalde_test::BinaryDir() + "\\gfx_d3d8.dll").c_str());
    if (!library) return static_cast<RendImp*>(nullptr);
    auto get = reinterpret_cast<KdRendImpGetInterfaceFn>(
        reinterpret_cast<void*>(GetProcAddress(library, KD_RENDIMP_EXPORT_NAME)));
    return get ? get() : nullptr;
  }();
  return renderer;
}

// What the device's current render target holds now (the batch is flushed first). The device is
// found through a texture the renderer made, as the interface does not hand it out.
Picture ReadTarget(RendImp* renderer, Bitmap* probe) {
  renderer->Flush();
  Picture picture;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(probe->hw.texture);
  // GetDevice adds a reference, which is released at the end. When it fails, the empty picture
  // returned makes a later comparison fail on its size.
  if (!texture || FAILED(texture->GetDevice(&device))) {
    ADD_FAILURE() << "no device behind the probe texture";
    return picture;
  }
  // Both start as null so that the cleanup can tell which of the steps below got as far as making
  // a surface.
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* copy = nullptr;
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT locked;
  // The target may not be lockable itself, so it is copied to an image surface of the same size
  // and format, and that copy is locked. The first step to fail skips the rest.
  if (SUCCEEDED(device->GetRenderTarget(&target)) && SUCCEEDED(target->GetDesc(&desc)) &&
      SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) &&
      SUCCEEDED(device->CopyRects(target, nullptr, 0, copy, nullptr)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    picture = Picture(static_cast<int>(desc.Width), static_cast<int>(desc.Height), 0);
    for (int y = 0; y < picture.height; ++y) {
      // Pitch is in bytes and may exceed the width times four, so the row is found by byte
      // address. Pixels are read as 32-bit words, which requires a 32-bit target format.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                               y * locked.Pitch);
      for (int x = 0; x < picture.width; ++x) picture.Set(x, y, row[x] & 0xFFFFFFu);
    }
    copy->UnlockRect();
  } else {
    ADD_FAILURE() << "the render target could not be read back";
  }
  if (copy) copy->Release();
  if (target) target->Release();
  // References left behind here would keep the device alive past the renderer's Shutdown.
  device->Release();
  return picture;
}

// One device for the whole suite: creating the Direct3D object costs Wine more than a second.
class RealDeviceTest : public ::testing::Test {
 protected:
  // Records a failure as text instead of asserting; SetUp then reports it in each test.
  static void SetUpTestSuite() {
    host_ = new HostStandIn();
    renderer = LoadPlugin();
    // The order matters: Init hands the plug-in a core record that must already contain the
    // window.
    if (!renderer || !host_->OpenWindow(kWidth, kHeight) || !host_->Init(renderer, kWidth, kHeight, true)) {
      open_failure_ = "no device: " + host_->LogText();
      return;
    }
    // Its texture is what ReadTarget asks for the device, so it stays uploaded for the whole
    // suite.
    probe_ = AddFilled("probe", 1, 1, 0xFFFFFFFFu);
    if (!renderer->UploadBitmap(probe_)) open_failure_ = "the probe bitmap was not uploaded";
  }

  static void TearDownTestSuite() {
    if (renderer) {
      // Textures go before the device that made them. This visits every slot, including those that
      // TearDown has already released.
      for (int i = 0; i < host_->core->bitmap_count; ++i) renderer->ReleaseHardwareData(&host_->core->bitmaps[i].hw);
      renderer->Shutdown();
    }
    // Deleting the host destroys the window, so it follows Shutdown.
    delete host_;
    host_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(nullptr, renderer) << "gfx_d3d8.dll or its export is missing beside the test";
    ASSERT_TRUE(open_failure_.empty()) << open_failure_;
    // Bitmaps from this index on belong to the current test; the probe and earlier tests' slots
    // lie below it.
    first_bitmap_ = host_->core->bitmap_count;
    // The device is shared, so blend, filter and viewport are put back to known values here. The
    // render target is not, so a test that changes it must return to the screen itself.
    renderer->BeginFrame(KD_EYE_MONO);
    renderer->SetBlendMode(BLEND_ALPHA);
    renderer->SetFilterMode(FILTER_LINEAR);
    renderer->ResetViewport();
    host_->messages.clear();
    host_->events.clear();
  }

  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no renderer or
    // device to call.
    if (!renderer || !open_failure_.empty()) return;
    renderer->EndFrame();
    for (int i = first_bitmap_; i < host_->core->bitmap_count; ++i) {
      renderer->ReleaseHardwareData(&host_->core->bitmaps[i].hw);
    }
  }

  static Bitmap* AddFilled(const char* name, int width, int height, uint32_t colour,
                           int16_t pack_mode = PAD_TRANSPARENT) {
    Bitmap* bitmap = host_->AddBitmap(name, width, height, KD_BITMAP_HAS_ALPHA, pack_mode);
    for (uint32_t& pixel : host_->PixelsOf(bitmap)) pixel = colour;
    return bitmap;
  }

  // Creates and fills the bitmap without sending it to the renderer, which leaves room to change
  // its pixels first. Uploaded does the sending.
  Bitmap* Upload(const char* name, int width, int height, uint32_t colour, int16_t pack_mode = PAD_TRANSPARENT) {
    return AddFilled(name, width, height, colour, pack_mode);
  }

  // Performs the upload and returns its result; it is not a query.
  bool Uploaded(Bitmap* bitmap) { return renderer->UploadBitmap(bitmap); }

  void Draw(Bitmap* bitmap, const Quad& quad) { renderer->DrawQuad(bitmap, quad.data()); }
  void DrawColour(const Quad& quad) { renderer->DrawColorQuad(quad.data()); }

  static Picture ReadBack() { return ReadTarget(renderer, probe_); }

  static HostStandIn* host_;
  static RendImp* renderer;
  static Bitmap* probe_;
  static std::string open_failure_;
  HostStandIn& host = *host_;
  int first_bitmap_ = 0;
};

HostStandIn* RealDeviceTest::host_ = nullptr;
RendImp* RealDeviceTest::renderer = nullptr;
Bitmap* RealDeviceTest::probe_ = nullptr;
std::string RealDeviceTest::open_failure_;

TEST_F(RealDeviceTest, ClearGivesExactColours) {
  // The expected bytes are truncated, not rounded: 0.5 x 255 = 127.5 gives 0x7F, and below, 0.75 x
  // 255 = 191.25 gives 0xBF. With tolerance 0, a result of 0x80 would fail.
  renderer->Clear(1.0f, 0.5f, 0.0f);
  EXPECT_TRUE(PicturesMatch("clear-orange", ReadBack(), Picture(kWidth, kHeight, 0xFF7F00u)));
  renderer->Clear(0.25f, 0.75f, 1.0f);
  EXPECT_TRUE(PicturesMatch("clear-blue", ReadBack(), Picture(kWidth, kHeight, 0x3FBFFFu)));
  renderer->EndFrame();
}

TEST_F(RealDeviceTest, FullTargetQuadCoversEveryPixelWithoutSeam) {
  renderer->Clear(0, 0, 0);
  // The quad is exactly as large as the target, so a gap along the shared diagonal or a missing
  // edge row or column leaves black pixels.
  DrawColour(QuadAt(0, 0, kWidth, kHeight, 0xFFFF0000u));
  EXPECT_TRUE(PicturesMatch("full-quad", ReadBack(), Picture(kWidth, kHeight, 0xFF0000u)));
}

TEST_F(RealDeviceTest, OnePixelQuadsLandOnTheirPixels) {
  renderer->Clear(0, 0, 0);
  Picture expected(kWidth, kHeight, kBlack);
  // The four corners reveal a shift by one pixel, since a dot would leave the picture. The
  // neighbours at 31 and 32 reveal dots that overlap or leave a gap.
  const struct { int x, y; uint32_t colour; } dots[] = {
      {0, 0, 0xFF0000u}, {kWidth - 1, 0, 0x00FF00u}, {0, kHeight - 1, 0x0000FFu},
      {kWidth - 1, kHeight - 1, 0xFFFF00u}, {31, 20, 0xFF00FFu}, {32, 20, 0x00FFFFu}};
  for (const auto& dot : dots) {
    DrawColour(QuadAt(static_cast<float>(dot.x), static_cast<float>(dot.y), 1, 1, 0xFF000000u | dot.colour));
    expected.Set(dot.x, dot.y, dot.colour);
  }
  EXPECT_TRUE(PicturesMatch("dots", ReadBack(), expected));
}

TEST_F(RealDeviceTest, TexelsMapOneToOne) {
  // A power-of-two bitmap (no border) and one with a border, point-sampled and linearly filtered:
  // at 1:1 every pixel samples one texel centre, so both filters give the texels exactly.
  Bitmap* square = Upload("square", 16, 16, 0);
  Bitmap* odd = Upload("odd", 10, 6, 0);
  for (Bitmap* bitmap : {square, odd}) {
    std::vector<uint32_t>& pixels = host.PixelsOf(bitmap);
    for (int y = 0; y < bitmap->height; ++y) {
      for (int x = 0; x < bitmap->width; ++x) {
        // Products above 255 spill into the next channel: y = 15 gives 555, so green becomes 0x2B
        // and 0x02 is ORed into red. The expected picture reads these same words, so both sides
        // agree.
        pixels[y * bitmap->width + x] = 0xFF000000u | (x * 23) << 16 | (y * 37) << 8 | ((x + y) * 11);
      }
    }
    // Must follow the loop above, which writes the pixels that are to be uploaded.
    ASSERT_TRUE(Uploaded(bitmap));
  }
  EXPECT_EQ(PAD_TRANSPARENT, odd->pack_mode);
  for (int32_t filter : {FILTER_POINT, FILTER_LINEAR}) {
    renderer->SetFilterMode(filter);
    renderer->Clear(0, 0, 0);
    Draw(square, BitmapQuad(square, 5, 7, 16, 16));
    Draw(odd, BitmapQuad(odd, 40, 30, 10, 6));
    Picture expected(kWidth, kHeight, kBlack);
    for (const auto& placed : {std::make_pair(square, std::make_pair(5, 7)), std::make_pair(odd, std::make_pair(40, 30))}) {
      const Bitmap* bitmap = placed.first;
      const std::vector<uint32_t>& pixels = host.PixelsOf(const_cast<Bitmap*>(bitmap));
      for (int y = 0; y < bitmap->height; ++y) {
        for (int x = 0; x < bitmap->width; ++x) {
          expected.Set(placed.second.first + x, placed.second.second + y, pixels[y * bitmap->width + x] & 0xFFFFFFu);
        }
      }
    }
    // Point sampling must be exact; linear filtering may be off by one through rounding.
    EXPECT_TRUE(PicturesMatch(filter == FILTER_POINT ? "texels-point" : "texels-linear", ReadBack(), expected,
                              filter == FILTER_POINT ? 0 : 1));
  }
}

TEST_F(RealDeviceTest, BorderKeepsScaledEdgesClean) {
  // A 5 x 3 green bitmap drawn four times larger with linear filtering samples the border at its
  // edges: the expanded border keeps them green, the transparent one fades them out.
  Bitmap* expand = Upload("expand", 5, 3, 0xFF00FF00u, PAD_EXPAND);
  Bitmap* fade = Upload("fade", 5, 3, 0xFF00FF00u, PAD_TRANSPARENT);
  ASSERT_TRUE(Uploaded(expand));
  ASSERT_TRUE(Uploaded(fade));
  renderer->SetFilterMode(FILTER_LINEAR);
  renderer->Clear(0, 0, 0);
  Draw(expand, BitmapQuad(expand, 4, 4, 20, 12));
  Draw(fade, BitmapQuad(fade, 34, 4, 20, 12));
  const Picture picture = ReadBack();
  // A failed read-back returns an empty picture, and At does no range check, so the test stops
  // here.
  ASSERT_EQ(kWidth, picture.width);
  Picture expected(kWidth, kHeight, kBlack);
  expected.Fill(4, 4, 20, 12, 0x00FF00u);
  // This comparison skips the faded copy, whose edge values depend on filtering; samples below
  // check it.
  expected.Fill(34, 4, 20, 12, Picture::kAnyColour);
  EXPECT_TRUE(PicturesMatch("border-expand", picture, expected, 2));
  // The faded copy: pure green inside, darker (blended towards black) along every edge.
  EXPECT_EQ(0x00FF00u, picture.At(44, 10) & 0xFFFFFFu);
  // The middles of the left, right, top and bottom edges: 34 + 20 - 1 = 53 and 4 + 12 - 1 = 15. At
  // four times the size, an edge pixel's centre lies 0.125 texel inside the bitmap, so its alpha
  // is about 0.625. Green is then about 159 if the border texel is green and about 100 if it is
  // black, both within the limits.
  for (const auto& edge : {std::make_pair(34, 10), std::make_pair(53, 10), std::make_pair(44, 4), std::make_pair(44, 15)}) {
    const uint32_t green = (picture.At(edge.first, edge.second) >> 8) & 0xFF;
    EXPECT_LT(green, 0xE0u) << edge.first << "," << edge.second;
    EXPECT_GT(green, 0x40u) << edge.first << "," << edge.second;
  }
}

TEST_F(RealDeviceTest, BlendModesCombineAsTheirFactorsSay) {
  // Background (63, 127, 191); source (255, 64, 0) with alpha 128.
  renderer->Clear(0.25f, 0.5f, 0.75f);
  const int background[3] = {63, 127, 191};
  const int source[3] = {255, 64, 0};
  const double a = 128.0 / 255.0;
  // Each function computes one channel from source s, background d and source alpha a. For red
  // under BLEND_ALPHA, 255 x 128/255 + 63 x 127/255 = 159.4, stored as 159.
  const struct {
    int32_t mode;
    double (*combine)(double s, double d, double a);
  } modes[] = {
      {BLEND_ALPHA, [](double s, double d, double a) { return s * a + d * (1 - a); }},
      {BLEND_ADD, [](double s, double d, double a) { return s * a + d; }},
      {BLEND_NONE, [](double s, double, double) { return s; }},
      {BLEND_MULTIPLY, [](double s, double d, double a) { return s * d / 255 + d * (1 - a); }},
      {BLEND_MULTIPLY_ADD, [](double s, double d, double a) { return s * d / 255 + d * a; }},
  };
  Picture expected(kWidth, kHeight, 0x3F7FBFu);
  // Patches start at 2, 14, 26, 38 and 50, so the last ends at column 57, and background shows
  // between them.
  int x = 2;
  for (const auto& m : modes) {
    renderer->SetBlendMode(m.mode);
    DrawColour(QuadAt(static_cast<float>(x), 10, 8, 8, 0x80FF4000u));
    uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
      double value = m.combine(source[c], background[c], a);
      value = value > 255 ? 255 : value;
      // Red is handled first and shifted up twice, which gives 0x00RRGGBB.
      colour = colour << 8 | static_cast<uint32_t>(value + 0.5);
    }
    expected.Fill(x, 10, 8, 8, colour);
    x += 12;
  }
  renderer->SetBlendMode(BLEND_ALPHA);
  // The tolerance allows for the device rounding the factors and products differently from the
  // doubles used here.
  EXPECT_TRUE(PicturesMatch("blend-modes", ReadBack(), expected, 2));
}

TEST_F(RealDeviceTest, ClipRectanglesKeepPixelsInPlace) {
  renderer->Clear(0, 0, 0);
  Picture expected(kWidth, kHeight, kBlack);
  // The answer is expected to be false for a part of the target and true for all of it. This clip
  // covers columns 10 to 29 and rows 8 to 22.
  EXPECT_FALSE(renderer->SetClipRect(10, 8, 20, 15));
  DrawColour(QuadAt(0, 0, kWidth, kHeight, 0xFFFFFFFFu));
  expected.Fill(10, 8, 20, 15, 0xFFFFFFu);
  DrawColour(QuadAt(12, 13, 1, 1, 0xFFFF0000u));  // same pixel as without the clip
  expected.Set(12, 13, 0xFF0000u);
  DrawColour(QuadAt(29, 22, 1, 1, 0xFF0000FFu));  // the clip's last pixel
  expected.Set(29, 22, 0x0000FFu);
  // Column 64 is one past the last, so this clip and the target share no pixel; the following quad
  // and clear must both leave no trace.
  EXPECT_FALSE(renderer->SetClipRect(kWidth, 0, 10, 10));  // nothing of the target left
  DrawColour(QuadAt(0, 0, kWidth, kHeight, 0xFF00FF00u));
  renderer->Clear(1.0f, 0.0f, 1.0f);  // the earlier clip's viewport must not be cleared either
  EXPECT_TRUE(renderer->SetClipRect(0, 0, kWidth, kHeight));
  DrawColour(QuadAt(40, 40, 1, 1, 0xFFFFFF00u));
  expected.Set(40, 40, 0xFFFF00u);
  EXPECT_TRUE(PicturesMatch("clip", ReadBack(), expected));
}

TEST_F(RealDeviceTest, RenderTargetIsDrawnIntoAndThenOntoTheScreen) {
  Bitmap* canvas = host.AddBitmap("canvas", 30, 20, 0);
  ASSERT_TRUE(renderer->CreateRenderTarget(canvas));
  ASSERT_TRUE(renderer->SetRenderTarget(canvas));
  renderer->Clear(0, 0, 1);
  DrawColour(QuadAt(3, 4, 1, 1, 0xFFFF0000u));
  // The read-back covers the whole texture, where 30 x 20 has grown to 32 x 32, and the clear is
  // expected to fill the padding too.
  Picture inside(32, 32, 0x0000FFu);
  inside.Set(3, 4, 0xFF0000u);
  EXPECT_TRUE(PicturesMatch("target-inside", ReadBack(), inside));

  // The canvas must stop being the target before it can be drawn from as a texture.
  ASSERT_TRUE(renderer->SetRenderTarget(nullptr));
  renderer->Clear(0, 0, 0);
  renderer->SetFilterMode(FILTER_POINT);
  Draw(canvas, BitmapQuad(canvas, 10, 10, 30, 20));
  Picture screen(kWidth, kHeight, kBlack);
  screen.Fill(10, 10, 30, 20, 0x0000FFu);
  // The dot at (3, 4) in the canvas, moved by the quad's position (10, 10).
  screen.Set(13, 14, 0xFF0000u);
  EXPECT_TRUE(PicturesMatch("target-on-screen", ReadBack(), screen));
}

TEST_F(RealDeviceTest, BatchesPastSixtyFourQuadsDrawEveryQuad) {
  renderer->Clear(0, 0, 0);
  Picture expected(kWidth, kHeight, kBlack);
  // With 64 quads to a batch, this fills two and leaves 22 for the flush in ReadTarget.
  for (int i = 0; i < 150; ++i) {
    const int x = i % kWidth, y = 2 * (i / kWidth);
    // The low byte holds i, so all 150 colours differ and a lost or misplaced quad shows. The last
    // one, i = 149, lands at (21, 4) as 0x204095.
    const uint32_t colour = 0x204000u + static_cast<uint32_t>(i);
    DrawColour(QuadAt(static_cast<float>(x), static_cast<float>(y), 1, 1, 0xFF000000u | colour));
    expected.Set(x, y, colour);
  }
  EXPECT_TRUE(PicturesMatch("batches", ReadBack(), expected));
}

TEST_F(RealDeviceTest, LinesAndIndexedTriangles) {
  renderer->Clear(0, 0, 0);
  // DrawLine takes no colour argument; the line is expected in this word's colour.
  host.core->color_word = 0xFF00FF00u;
  // Pixel centres are at half-pixel vertex positions: this line runs along the centres of row 5.
  renderer->DrawLine(2.5f, 5.5f, 20.5f, 5.5f);
  const Quad corners = QuadAt(30, 20, 20, 20, 0xFFFF0000u);
  // The two triangles share the edge from corner 1 to corner 2 but wind in opposite directions, so
  // culling either direction would leave half the square black.
  const uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
  renderer->DrawIndexedTriangles(nullptr, corners.data(), 4, indices, 6);
  Picture expected(kWidth, kHeight, kBlack);
  // Columns 3 to 18 are certain; the line also touches 2, 19 and 20, which the next statement
  // exempts.
  expected.Fill(3, 5, 16, 1, 0x00FF00u);
  for (int x : {2, 19, 20}) expected.Set(x, 5, Picture::kAnyColour);  // end points: rasteriser's choice
  expected.Fill(30, 20, 20, 20, 0xFF0000u);
  EXPECT_TRUE(PicturesMatch("lines-triangles", ReadBack(), expected));
}

TEST_F(RealDeviceTest, DisplayModesIncludeTheDesktop) {
  // The desktop's current mode is one the adapter surely has, so the test needs no fixed list of
  // sizes.
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const char* modes = renderer->ExtensionCall("Display", "GetResolutions");
  ASSERT_NE(nullptr, modes);
  EXPECT_NE(nullptr, strstr(modes, (std::to_string(width) + "x" + std::to_string(height)).c_str())) << modes;
  EXPECT_TRUE(renderer->IsResolutionSupported(width, height));
  EXPECT_FALSE(renderer->IsResolutionSupported(123, 45));
  // SetUp emptied the log, so this message must come from the calls in this test.
  EXPECT_TRUE(host.LoggedContaining("Listing "));
}

// Tests that need their own Init and Shutdown of the plug-in (after the shared suite is done).
class RealDeviceLifecycleTest : public ::testing::Test {
 protected:
  void Open(int width, int height, bool windowed) {
    renderer = LoadPlugin();
    ASSERT_NE(nullptr, renderer);
    ASSERT_NE(nullptr, host.OpenWindow(width, height));
    ASSERT_TRUE(host.Init(renderer, width, height, windowed)) << host.LogText();
    renderer->BeginFrame(KD_EYE_MONO);
  }
  // Releases the textures before the device. The window stays open, and the next Open resizes it
  // instead of making another.
  void Close() {
    for (int i = 0; i < host.core->bitmap_count; ++i) renderer->ReleaseHardwareData(&host.core->bitmaps[i].hw);
    renderer->Shutdown();
  }
  void DrawColour(const Quad& quad) { renderer->DrawColorQuad(quad.data()); }

  // A fresh host for each test. The renderer is given pointers into it, so Close has to run before
  // the test ends.
  HostStandIn host;
  RendImp* renderer = nullptr;
};

TEST_F(RealDeviceLifecycleTest, ShutdownLeavesNoReferenceAndInitWorksAgain) {
  // The second round calls Init on the same renderer object, so state left over from the first
  // would show.
  for (int round = 0; round < 2; ++round) {
    Open(kWidth, kHeight, true);
    Bitmap* sprite = host.AddBitmap("sprite", 20, 10);
    ASSERT_TRUE(renderer->UploadBitmap(sprite));
    Bitmap* target = host.AddBitmap("target", 16, 16, 0);
    ASSERT_TRUE(renderer->CreateRenderTarget(target));
    ASSERT_TRUE(renderer->SetRenderTarget(target));
    renderer->DrawQuad(sprite, QuadAt(0, 0, 20, 10).data());  // both textures end up bound
    ASSERT_TRUE(renderer->SetRenderTarget(nullptr));
    renderer->DrawQuad(target, QuadAt(0, 0, 16, 16).data());
    renderer->EndFrame();
    Close();
    EXPECT_TRUE(host.Logged("RendImpD3D8::Shutdown..\n"));
    // Shutdown is expected to mention a reference count only if something still holds on to a
    // Direct3D object.
    EXPECT_FALSE(host.LoggedContaining("reference count")) << host.LogText();
    host.messages.clear();
    // Lets the next round reuse the slots from the start, and keeps its Close from going over this
    // round's bitmaps.
    host.core->bitmap_count = 0;
  }
}

// Full screen, because Direct3D loses only a full-screen device when its window is deactivated.
TEST_F(RealDeviceLifecycleTest, FullScreenDeactivationLosesTheDeviceAndReactivationResetsIt) {
  // The desktop's own size is a mode that full screen can use.
  Open(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), false);
  Bitmap* probe = host.AddBitmap("probe", 1, 1);
  ASSERT_TRUE(renderer->UploadBitmap(probe));
  Bitmap* glow = host.AddBitmap("glow", 40, 40, 0);
  Bitmap* shadow = host.AddBitmap("shadow", 8, 8, 0);
  ASSERT_TRUE(renderer->CreateRenderTarget(glow));
  ASSERT_TRUE(renderer->CreateRenderTarget(shadow));
  renderer->SetShaderTexture(1, shadow);         // bound to a stage while the device is lost
  ASSERT_TRUE(renderer->SetRenderTarget(glow));  // current while the device is lost
  renderer->Clear(1, 0, 0);
  renderer->EndFrame();
  // The log is compared as a complete list below, so messages from opening the device must not be
  // in it.
  host.messages.clear();
  host.events.clear();

  // SendMessageA returns after the window has handled the message, so the deactivation has taken
  // effect before the next frame begins.
  SendMessageA(host.window, WM_ACTIVATEAPP, FALSE, 0);
  renderer->BeginFrame(KD_EYE_MONO);
  renderer->Clear(0, 1, 0);
  renderer->EndFrame();
  EXPECT_TRUE(host.messages.empty()) << host.LogText();  // still lost: nothing to do yet

  SendMessageA(host.window, WM_ACTIVATEAPP, TRUE, 0);
  // This single EndFrame, without a BeginFrame, has to notice the loss, reset the device and
  // rebuild the targets.
  renderer->EndFrame();
  std::vector<std::string> logged;
  for (const LoggedMessage& message : host.messages) logged.push_back(message.text);
  // Order counts: glow comes before shadow as in the core's table, and the probe is missing
  // because it is an ordinary texture.
  const std::vector<std::string> expected = {"D3D Device lost. Not rendering until properly reset.\n",
                                             "Regenerating render targets...\n", "Regenerating 'glow'..\n",
                                             "Regenerating 'shadow'..\n", "D3D Device reset ok.\n"};
  EXPECT_EQ(expected, logged);
  // One event per target, since a re-created target has lost its contents and the program must
  // draw them again.
  ASSERT_EQ(2u, host.events.size());
  EXPECT_EQ(KD_EVENT_REDRAW_TARGET, host.events[0].type);
  EXPECT_EQ(glow, host.events[0].ptr.args[0]);
  EXPECT_EQ(shadow, host.events[1].ptr.args[0]);

  // Drawing works again, on the screen and in the re-created target.
  // The target that was current is no longer: the projection is the back buffer's.
  renderer->BeginFrame(KD_EYE_MONO);
  renderer->Clear(0, 0, 1);
  DrawColour(QuadAt(100, 50, 1, 1, 0xFFFF0000u));
  // The probe was uploaded once, before the loss, so finding the device through it also requires
  // its texture to have survived the reset.
  const Picture screen = ReadTarget(renderer, probe);
  ASSERT_GT(screen.width, 100);
  EXPECT_EQ(0xFF0000u, screen.At(100, 50));
  // The left neighbour must keep the clear colour; a projection still sized for glow would put the
  // dot elsewhere.
  EXPECT_EQ(0x0000FFu, screen.At(99, 50));
  EXPECT_EQ(0x0000FFu, screen.At(0, 0));
  EXPECT_EQ(0x0000FFu, screen.At(screen.width - 1, screen.height - 1));
  ASSERT_TRUE(renderer->SetRenderTarget(glow));
  renderer->Clear(1, 1, 0);
  DrawColour(QuadAt(5, 6, 1, 1, 0xFF00FF00u));
  // The 40 x 40 target is re-created with its sides rounded up to 64, and the clear is expected to
  // reach all of it.
  Picture inside(64, 64, 0xFFFF00u);
  inside.Set(5, 6, 0x00FF00u);
  EXPECT_TRUE(PicturesMatch("lost-target", ReadTarget(renderer, probe), inside));
  ASSERT_TRUE(renderer->SetRenderTarget(nullptr));
  renderer->EndFrame();
  Close();
  EXPECT_FALSE(host.LoggedContaining("reference count")) << host.LogText();
}

}  // namespace
}  // namespace gfx_test
