// Textures: bitmaps uploaded into managed power-of-two textures with their border, render-target
// textures in the default pool, switching the render target and releasing a block's texture.
#include "gfx_d3d8/rendimp_d3d8.h"
#include "gfx_d3d8/texture_packing.h"

namespace gfx_d3d8 {

namespace {

const char* NameOf(const Bitmap* bitmap) { return bitmap->name ? bitmap->name : ""; }

}  // namespace

// Asks the texture itself for its size and usage instead of relying on the numbers kept in the
// block. A block without a finished texture never fits, which sends the callers on to create one.
bool RendImpD3D8::HeldTextureFits(const BitmapHardwareData& hw, int32_t width, int32_t height,
                                  bool render_target) const {
  IDirect3DTexture8* texture = TextureOf(hw);
  D3DSURFACE_DESC desc;
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return false;
  // Texture coordinates are computed for exactly this size, and only a render-target texture
  // can be drawn into (and only a managed one survives a reset).
  return static_cast<int32_t>(desc.Width) == width && static_cast<int32_t>(desc.Height) == height &&
         ((desc.Usage & D3DUSAGE_RENDERTARGET) != 0) == render_target;
}

// Searches the core's bitmaps, then the font atlases, since a release hands over only the hardware
// block and not its owner. The counts are clamped to the table sizes so the search stays inside
// the arrays. The result serves log messages only.
const char* RendImpD3D8::NameOfTexture(const void* texture) const {
  if (core_) {
    const int32_t count = core_->bitmap_count < KD_MAX_BITMAPS ? core_->bitmap_count : KD_MAX_BITMAPS;
    for (int32_t i = 0; i < count; ++i) {
      if (core_->bitmaps[i].hw.texture == texture && core_->bitmaps[i].name) return core_->bitmaps[i].name;
    }
    const int32_t fonts = core_->font_count < KD_MAX_FONTS ? core_->font_count : KD_MAX_FONTS;
    for (int32_t i = 0; i < fonts; ++i) {
      if (core_->fonts[i].atlas.hw.texture == texture && core_->fonts[i].name) return core_->fonts[i].name;
    }
  }
  return "(unnamed texture)";
}

// The caller must have checked that the block holds a texture, as it is used here without a test.
// The block ends up empty even when references remain: a count of 0 or 1 passes silently, 2 or
// more is logged.
void RendImpD3D8::ReleaseBlockTexture(BitmapHardwareData* hw, const char* name) {
  IDirect3DTexture8* texture = static_cast<IDirect3DTexture8*>(hw->texture);
  hw->ready = 0;
  // A count of 1 is a binding the device still holds; it goes with the next bind.
  const ULONG count = texture->Release();
  if (count > 1) {
    PrintEx(KD_LOG_ERROR, "'%s' D3D Texture reference count is %d, not zero!\n", name, static_cast<int32_t>(count));
  }
  hw->texture = nullptr;
}

void RendImpD3D8::ReleaseHardwareData(BitmapHardwareData* hw) {
  // After a release both fields are cleared, so releasing the same block twice does nothing the
  // second time.
  if (!hw || !hw->texture || !hw->ready) return;
  ReleaseBlockTexture(hw, NameOfTexture(hw->texture));
}

// Works in the order layout, texture, pixels, block. The hardware block is changed only after the
// pixels have been handled, so a failed return leaves it with the texture it had before.
bool RendImpD3D8::UploadBitmap(Bitmap* bitmap) {
  if (!device_ok_ || !device_ || !bitmap) return false;
  if (!bitmap->pixels) {
    PrintPopup(KD_LOG_WARNING, "BitmapPacker::BeginPacking bitmap '%s' has no pixels. This should never happen.",
               NameOf(bitmap));
    return false;
  }
  // A zero source size means it was not set yet; the bitmap's own size then stands in and is kept
  // for later calls.
  if (bitmap->source_width == 0 || bitmap->source_height == 0) {
    bitmap->source_width = bitmap->width;
    bitmap->source_height = bitmap->height;
  }
  PackLayout layout;
  if (!ComputePackLayout(bitmap->source_width, bitmap->source_height, (bitmap->flags & KD_BITMAP_HAS_ALPHA) != 0,
                         bitmap->pack_mode, &layout)) {
    PrintEx(KD_LOG_ERROR, "Bitmap '%s' of %dx%d pixels cannot be packed into a texture.\n", NameOf(bitmap),
            bitmap->source_width, bitmap->source_height);
    return false;
  }
  // The resolved mode can differ from the requested one: a PAD_TRANSPARENT bitmap without alpha
  // comes back as PAD_EXPAND, or as NO_PADDING when no border is left.
  bitmap->pack_mode = static_cast<int16_t>(layout.pack_mode);

  BitmapHardwareData& hw = bitmap->hw;
  IDirect3DTexture8* texture = nullptr;
  bool created = false;
  // The last argument asks for a texture that is not a render target, so a former render target
  // gets a new managed texture even at equal size.
  if (HeldTextureFits(hw, layout.texture_width, layout.texture_height, false)) {
    texture = TextureOf(hw);
    // Quads already handed over must still show the old pixels.
    if (batch_count_ > 0 && stage_textures_[0] == texture) Flush();
  } else {
    // A held texture of another size or kind is replaced, never written past its end.
    if (FAILED(device_->CreateTexture(layout.texture_width, layout.texture_height, 1, 0, D3DFMT_A8R8G8B8,
                                      D3DPOOL_MANAGED, &texture))) {
      PrintEx(KD_LOG_ERROR, "Unable to Create D3D8 Texture.\n");
      return false;
    }
    // Until the block takes it over, a new texture belongs to this function and the error paths
    // must release it. A reused one stays with the block and must not be released there.
    created = true;
  }

  // GetSurfaceLevel adds a reference, so each path below that got the surface releases it.
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) {
    PrintEx(KD_LOG_ERROR, "Unable to GetSurfaceLevel for D3D8 Texture.\n");
    if (created) texture->Release();
    return false;
  }
  D3DLOCKED_RECT locked;
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK))) {
    PrintEx(KD_LOG_ERROR, "Unable to lock surface.\n");
    surface->Release();
    if (created) texture->Release();
    return false;
  }
  if (locked.pBits) {
    PackPixels(bitmap->pixels, layout, static_cast<uint8_t*>(locked.pBits), locked.Pitch);
  } else {
    PrintEx(KD_LOG_WARNING, "BitmapTexturePacker unable to get target pixel memory.\n");
  }
  surface->UnlockRect();
  surface->Release();

  // The block still points at the old texture here. This has to come before the assignments below,
  // because the release reads and then clears hw.texture.
  if (created && hw.ready && hw.texture) ReleaseBlockTexture(&hw, NameOf(bitmap));
  hw.texture_width = layout.texture_width;
  hw.texture_height = layout.texture_height;
  hw.u0 = layout.u0;
  hw.v0 = layout.v0;
  hw.u1 = layout.u1;
  hw.v1 = layout.v1;
  hw.texture = texture;
  hw.ready = 1;
  // The block now holds a managed texture, so the mark a previous CreateRenderTarget may have left
  // no longer applies.
  bitmap->flags &= static_cast<uint8_t>(~KD_BITMAP_RENDER_TARGET);
  return true;
}

// Needs no pixels and adds no border: the image area starts at the texture's origin, and the
// power-of-two remainder lies to the right and below.
bool RendImpD3D8::CreateRenderTarget(Bitmap* bitmap) {
  if (!device_ok_ || !device_ || !bitmap) return false;
  if (bitmap->source_width == 0 || bitmap->source_height == 0) {
    bitmap->source_width = bitmap->width;
    bitmap->source_height = bitmap->height;
  }
  const int32_t source_width = bitmap->source_width, source_height = bitmap->source_height;
  // RoundUpToPowerOfTwo would turn a negative side into 0 and cap a too large one below the source
  // size, so both are refused first.
  if (source_width < 1 || source_height < 1 || source_width > kMaxTextureSide || source_height > kMaxTextureSide) {
    PrintEx(KD_LOG_ERROR, "Render target '%s' of %dx%d pixels cannot be created.\n", NameOf(bitmap), source_width,
            source_height);
    return false;
  }
  const int32_t texture_width = RoundUpToPowerOfTwo(source_width);
  const int32_t texture_height = RoundUpToPowerOfTwo(source_height);
  BitmapHardwareData& hw = bitmap->hw;
  IDirect3DTexture8* texture = nullptr;
  if (HeldTextureFits(hw, texture_width, texture_height, true)) {
    texture = TextureOf(hw);
  } else {
    if (FAILED(device_->CreateTexture(texture_width, texture_height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                      D3DPOOL_DEFAULT, &texture))) {
      PrintEx(KD_LOG_ERROR, "Unable to Create D3D8 Texture.\n");
      return false;
    }
    // Runs only once the replacement exists, so a failed creation leaves the block with its old
    // texture.
    if (hw.ready && hw.texture) ReleaseBlockTexture(&hw, NameOf(bitmap));
  }
  hw.texture_width = texture_width;
  hw.texture_height = texture_height;
  hw.u0 = hw.v0 = 0.0f;
  // A 640x480 target gets a 1024x512 texture, giving u1 = 640/1024 = 0.625 and v1 = 480/512 =
  // 0.9375.
  hw.u1 = static_cast<float>(source_width) / texture_width;
  hw.v1 = static_cast<float>(source_height) / texture_height;
  hw.texture = texture;
  hw.ready = 1;
  bitmap->flags |= KD_BITMAP_RENDER_TARGET;
  return true;
}

// Uses device_ unchecked, so callers test it first. current_target_ is cleared only when the
// device accepted the switch.
bool RendImpD3D8::UseBackBuffer() {
  SetProjection(static_cast<float>(BackBufferWidth()), static_cast<float>(BackBufferHeight()), 0.0f, 0.0f);
  if (FAILED(device_->SetRenderTarget(back_buffer_, nullptr))) return false;
  current_target_ = nullptr;
  return true;
}

// A null bitmap, or one without a finished texture, selects the back buffer. If a texture cannot
// be made the target, the back buffer is chosen instead and the call still returns false.
bool RendImpD3D8::SetRenderTarget(Bitmap* bitmap) {
  if (!device_ok_ || !device_) return false;
  // Waiting quads were meant for the old target and must be drawn before the device switches.
  Flush();
  // Direct3D sets the viewport to the whole new target, which ends any clip rectangle.
  clip_empty_ = false;
  IDirect3DTexture8* texture = TextureOf(bitmap);
  if (!texture) return UseBackBuffer();
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) {
    UseBackBuffer();
    return false;
  }
  if (FAILED(device_->SetRenderTarget(surface, nullptr))) {
    surface->Release();
    UseBackBuffer();
    return false;
  }
  current_target_ = bitmap;
  // The device keeps its own reference to the current target, so the one from GetSurfaceLevel can
  // go.
  surface->Release();
  // The projection spans the whole texture, not just the source size, to match the viewport the
  // switch has set. For a 640x480 target that is 1024x512, so one unit stays one texel.
  SetProjection(static_cast<float>(bitmap->hw.texture_width), static_cast<float>(bitmap->hw.texture_height), 0.0f,
                0.0f);
  return true;
}

}  // namespace gfx_d3d8
