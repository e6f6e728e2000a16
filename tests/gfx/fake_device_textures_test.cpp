// Uploads, render targets and texture releases, against the fake Direct3D 8.
#include "fake_device_fixture.h"

namespace gfx_test {
namespace {

// ---- textures ----------------------------------------------------------------------------------

TEST_F(FakeDeviceTest, UploadPacksIntoAManagedTexture) {
  Open();
  Bitmap* bitmap = host.AddBitmap("sprite", 100, 50);
  std::vector<uint32_t>& pixels = host.PixelsOf(bitmap);
  for (int y = 0; y < 50; ++y) {
    // Each pixel encodes its own position, so a shifted or swapped copy shows up: x 99, y 49 gives
    // 0xFF003163.
    for (int x = 0; x < 100; ++x) pixels[y * 100 + x] = 0xFF000000u | (y << 8) | x;
  }
  ASSERT_TRUE(renderer.UploadBitmap(bitmap));
  EXPECT_EQ(100, bitmap->source_width);  // taken from width and height
  EXPECT_EQ(50, bitmap->source_height);
  EXPECT_EQ(PAD_TRANSPARENT, bitmap->pack_mode);
  const BitmapHardwareData& hw = bitmap->hw;
  EXPECT_EQ(1, hw.ready);
  // A border of one texel on each side makes 100 x 50 into 102 x 52, which is rounded up to powers
  // of two, 128 x 64.
  EXPECT_EQ(128, hw.texture_width);
  EXPECT_EQ(64, hw.texture_height);
  // The coordinates leave the border out: the image covers texels 1 to 100 across, so u runs from
  // 1/128 to 101/128.
  EXPECT_FLOAT_EQ(1.0f / 128, hw.u0);
  EXPECT_FLOAT_EQ(1.0f / 64, hw.v0);
  EXPECT_FLOAT_EQ(101.0f / 128, hw.u1);
  EXPECT_FLOAT_EQ(51.0f / 64, hw.v1);
  const D3DSURFACE_DESC desc = FakeTextureDesc(TextureOf(bitmap));
  EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
  EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
  EXPECT_EQ(0u, desc.Usage);
  int pitch = 0;
  const uint8_t* memory = FakeTextureMemory(TextureOf(bitmap), &pitch);
  // The fake's rows are 16 bytes longer than the texels need, 528 instead of 512, so a copy that
  // steps by width and not by pitch lands in the wrong place.
  EXPECT_EQ(128 * 4 + 16, pitch);
  auto texel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(memory + y * pitch)[x]; };
  EXPECT_EQ(pixels[0], texel(1, 1));
  EXPECT_EQ(pixels[49 * 100 + 99], texel(100, 50));
  EXPECT_EQ(pixels[0] & 0x00FFFFFFu, texel(0, 0));       // transparent border, edge colour
  EXPECT_EQ(pixels[99] & 0x00FFFFFFu, texel(101, 1));
  EXPECT_EQ(pixels[49 * 100] & 0x00FFFFFFu, texel(1, 51));

  Bitmap* square = Uploaded("square", 64, 64);
  // 64 x 64 is already a power of two and gets no border. With one it would need 66 texels and
  // grow to 128.
  EXPECT_EQ(NO_PADDING, square->pack_mode);
  EXPECT_EQ(0.0f, square->hw.u0);
  EXPECT_EQ(1.0f, square->hw.u1);
  EXPECT_EQ(1.0f, square->hw.v1);
}

TEST_F(FakeDeviceTest, UploadFailuresReportAndReleaseWhatTheyCreated) {
  Open();
  Bitmap* empty = host.AddBitmap("empty", 8, 8);
  // Missing pixels must be found before a texture is created, and are reported through the popup
  // and not just the log.
  empty->pixels = nullptr;
  EXPECT_FALSE(renderer.UploadBitmap(empty));
  EXPECT_TRUE(host.Logged("BitmapPacker::BeginPacking bitmap 'empty' has no pixels. This should never happen."));
  EXPECT_EQ(LoggedMessage::kPrintPopup, host.messages.back().kind);
  EXPECT_EQ(0, world.Count("CreateTexture"));

  Bitmap* zero = host.AddBitmap("zero", 0, 5);
  EXPECT_FALSE(renderer.UploadBitmap(zero));
  EXPECT_EQ(0, world.Count("CreateTexture"));

  // A table of pointers to members picks which scripted call fails. The entries follow the order
  // of an upload: create the texture, get its surface, lock it.
  const struct {
    HRESULT FakeScript::*failure;
    const char* message;
  } failures[] = {{&FakeScript::create_texture, "Unable to Create D3D8 Texture.\n"},
                  {&FakeScript::get_surface_level, "Unable to GetSurfaceLevel for D3D8 Texture.\n"},
                  {&FakeScript::lock, "Unable to lock surface.\n"}};
  for (const auto& f : failures) {
    Bitmap* bitmap = host.AddBitmap(f.message, 10, 10);
    // Only one step fails at a time, and it is restored before the next entry. The message doubles
    // as the bitmap's name.
    world.script.*f.failure = E_FAIL;
    EXPECT_FALSE(renderer.UploadBitmap(bitmap)) << f.message;
    world.script.*f.failure = D3D_OK;
    EXPECT_TRUE(host.Logged(f.message));
    EXPECT_EQ(KD_LOG_ERROR, host.messages.back().level);
    EXPECT_EQ(0, bitmap->hw.ready);
    EXPECT_EQ(nullptr, bitmap->hw.texture);
    // When the surface or the lock fails, the texture already exists and must be released again.
    EXPECT_EQ(0, world.live_textures) << f.message;
  }

  // A failed refill keeps the texture the block already held.
  Bitmap* held = Uploaded("held", 10, 10);
  world.script.lock = E_FAIL;
  EXPECT_FALSE(renderer.UploadBitmap(held));
  world.script.lock = D3D_OK;
  EXPECT_EQ(1, held->hw.ready);
  EXPECT_EQ(1, world.live_textures);

  // Here the lock succeeds but hands out no memory. That counts as a warning and not a failure:
  // the upload returns true and the block is ready, though no pixel was written.
  world.script.lock_gives_null = true;
  Bitmap* unwritten = host.AddBitmap("unwritten", 10, 10);
  EXPECT_TRUE(renderer.UploadBitmap(unwritten));
  EXPECT_TRUE(host.Logged("BitmapTexturePacker unable to get target pixel memory.\n"));
  EXPECT_EQ(KD_LOG_WARNING, host.messages.back().level);
  EXPECT_EQ(1, unwritten->hw.ready);
}

TEST_F(FakeDeviceTest, ReuploadReusesOnlyATextureThatFits) {
  Open();
  Bitmap* bitmap = Uploaded("grows", 100, 50);
  IDirect3DBaseTexture8* first = TextureOf(bitmap);
  world.Forget();
  DrawQuad(bitmap);
  ASSERT_TRUE(renderer.UploadBitmap(bitmap));
  EXPECT_EQ(first, TextureOf(bitmap));
  EXPECT_EQ(0, world.Count("CreateTexture"));
  // The waiting quad was drawn with the old pixels before the texture was rewritten.
  const auto draw = std::find(world.calls.begin(), world.calls.end(), "Draw");
  const auto lock = std::find(world.calls.begin(), world.calls.end(), "LockRect");
  // If no draw was recorded, draw equals end() and this fails as well.
  EXPECT_LT(draw, lock);

  // Grown: the old texture would be written past its end, so a new one is made.
  bitmap->width = bitmap->source_width = 200;
  host.PixelsOf(bitmap).assign(200 * 50, 0xFF00FF00u);
  // assign may move the vector's storage, so the bitmap's pointer has to be taken again.
  bitmap->pixels = host.PixelsOf(bitmap).data();
  ASSERT_TRUE(renderer.UploadBitmap(bitmap));
  // 200 plus two border texels is 202, rounded up to 256.
  EXPECT_EQ(256, bitmap->hw.texture_width);
  EXPECT_EQ(256u, FakeTextureDesc(TextureOf(bitmap)).Width);
  DrawColorQuad();  // the device let go of the old texture's binding: it is gone now
  renderer.Flush();
  EXPECT_EQ(1, world.live_textures);
  EXPECT_EQ(0, world.Count("OverRelease"));
}

TEST_F(FakeDeviceTest, UploadIntoARenderTargetMakesAManagedTexture) {
  Open();
  Bitmap* bitmap = host.AddBitmap("was_target", 32, 32, 0);
  ASSERT_TRUE(renderer.CreateRenderTarget(bitmap));
  // The target's 32 x 32 texture would fit, but a default-pool render target cannot be locked for
  // writing, so size alone must not decide on reuse. The render target flag has to go with the old
  // texture.
  ASSERT_TRUE(renderer.UploadBitmap(bitmap));
  EXPECT_EQ(0, bitmap->flags & KD_BITMAP_RENDER_TARGET);
  EXPECT_EQ(D3DPOOL_MANAGED, FakeTextureDesc(TextureOf(bitmap)).Pool);
  EXPECT_EQ(0, world.live_default_pool_textures);
  EXPECT_EQ(1, world.live_textures);
}

TEST_F(FakeDeviceTest, RenderTargetsAreDefaultPoolTexturesWithoutBorder) {
  Open();
  Bitmap* target = host.AddBitmap("target", 300, 200, 0);
  ASSERT_TRUE(renderer.CreateRenderTarget(target));
  EXPECT_EQ(KD_BITMAP_RENDER_TARGET, target->flags & KD_BITMAP_RENDER_TARGET);
  // Without a border the sides are just rounded up, 300 to 512 and 200 to 256, and the coordinates
  // start at 0.
  EXPECT_EQ(512, target->hw.texture_width);
  EXPECT_EQ(256, target->hw.texture_height);
  EXPECT_EQ(0.0f, target->hw.u0);
  EXPECT_EQ(0.0f, target->hw.v0);
  EXPECT_FLOAT_EQ(300.0f / 512, target->hw.u1);
  EXPECT_FLOAT_EQ(200.0f / 256, target->hw.v1);
  const D3DSURFACE_DESC desc = FakeTextureDesc(TextureOf(target));
  EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
  EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
  EXPECT_EQ(static_cast<DWORD>(D3DUSAGE_RENDERTARGET), desc.Usage);
  IDirect3DBaseTexture8* texture = TextureOf(target);
  ASSERT_TRUE(renderer.CreateRenderTarget(target));  // held and fitting: kept
  EXPECT_EQ(texture, TextureOf(target));
  EXPECT_EQ(1, world.Count("CreateTexture"));

  // Queued for the back buffer. Switching targets without a flush would send it into the new
  // target.
  DrawColorQuad();
  ASSERT_TRUE(renderer.SetRenderTarget(target));
  EXPECT_EQ(1u, world.draws.size());  // drawn into the old target first
  D3DSURFACE_DESC bound;
  world.render_target->GetDesc(&bound);
  EXPECT_EQ(512u, bound.Width);
  EXPECT_FALSE(world.depth_attached);
  // The projection follows the texture's full 512 x 256, not the image's 300 x 200.
  EXPECT_TRUE(ProjectionIs(Projection(512, 256)));

  ASSERT_TRUE(renderer.SetRenderTarget(nullptr));
  world.render_target->GetDesc(&bound);
  EXPECT_EQ(800u, bound.Width);
  EXPECT_FALSE(world.depth_attached);
  EXPECT_TRUE(ProjectionIs(Projection(800, 600)));
  EXPECT_TRUE(renderer.SetRenderTarget(nullptr));  // already there: still fine

  Bitmap* not_ready = host.AddBitmap("not_ready", 16, 16, 0);
  // A bitmap with no ready texture is not treated as an error. After this call and the refused one
  // below, the back buffer is the target.
  EXPECT_TRUE(renderer.SetRenderTarget(not_ready));
  Bitmap* plain = Uploaded("plain", 16, 16);
  EXPECT_FALSE(renderer.SetRenderTarget(plain));  // the device refuses a managed texture
  world.render_target->GetDesc(&bound);
  EXPECT_EQ(800u, bound.Width);
}

TEST_F(FakeDeviceTest, ReleaseHardwareDataReleasesReadyBlocksOnly) {
  Open();
  Bitmap* bitmap = Uploaded("kept_coordinates", 100, 50);
  // A plain copy: both blocks hold the same texture pointer, with no reference of its own for the
  // copy. A block that is not ready, one without a texture and a null block must all leave that
  // texture alone.
  BitmapHardwareData copy = bitmap->hw;
  copy.ready = 0;
  renderer.ReleaseHardwareData(&copy);
  copy.ready = 1;
  copy.texture = nullptr;
  renderer.ReleaseHardwareData(&copy);
  renderer.ReleaseHardwareData(nullptr);
  EXPECT_EQ(1, world.live_textures);

  // The host may hand over a copy of the block: it is the texture that counts.
  copy = bitmap->hw;
  renderer.ReleaseHardwareData(&copy);
  EXPECT_EQ(0, copy.ready);
  EXPECT_EQ(nullptr, copy.texture);
  EXPECT_FLOAT_EQ(101.0f / 128, copy.u1);  // coordinates stay
  EXPECT_EQ(128, copy.texture_width);
  EXPECT_EQ(0, world.live_textures);
  EXPECT_TRUE(host.messages.empty()) << host.LogText();
  // Without this the bitmap's block would still be ready and point to the destroyed texture, and
  // the fixture's destructor would release it again.
  bitmap->hw = copy;

  Bitmap* shared = Uploaded("shared", 16, 16);
  IDirect3DBaseTexture8* texture = TextureOf(shared);
  // Two extra references make three in all, so the renderer's release leaves the 2 that it
  // reports.
  texture->AddRef();
  texture->AddRef();
  renderer.ReleaseHardwareData(&shared->hw);
  EXPECT_TRUE(host.Logged("'shared' D3D Texture reference count is 2, not zero!\n")) << host.LogText();
  EXPECT_EQ(KD_LOG_ERROR, host.messages.back().level);
  // The block is cleared even though the texture lives on, so the renderer does not release it
  // twice. The test gives back its own two references below.
  EXPECT_EQ(0, shared->hw.ready);
  texture->Release();
  texture->Release();
  EXPECT_EQ(0, world.live_textures);
}

}  // namespace
}  // namespace gfx_test
