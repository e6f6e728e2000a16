// Screenshots: the "Screenshot" extension call names a PNG file (the host has already turned the
// program's user:// or res:// name into a disk path and made its folder). The next frame that
// EndFrame presents is copied out of the back buffer and written there.
#include <stdio.h>
#include <string.h>

#include <png.h>

#include <new>

#include "gfx_d3d8/rendimp_d3d8.h"

namespace gfx_d3d8 {

namespace {

// Copies the back buffer into system memory (a render target cannot be locked) and hands out
// its pixels as bytes B, G, R, A with opaque alpha.
bool ReadBackBuffer(IDirect3DDevice8* device, IDirect3DSurface8* back_buffer, uint32_t** pixels,
                    UINT* width, UINT* height) {
  D3DSURFACE_DESC desc;
  if (FAILED(back_buffer->GetDesc(&desc)) || desc.Format != D3DFMT_X8R8G8B8) return false;
  IDirect3DSurface8* copy = nullptr;
  if (FAILED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy))) return false;
  bool read = false;
  D3DLOCKED_RECT locked;
  if (SUCCEEDED(device->CopyRects(back_buffer, nullptr, 0, copy, nullptr)) &&
      SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    *pixels = new (std::nothrow) uint32_t[size_t(desc.Width) * desc.Height];
    if (*pixels) {
      for (UINT y = 0; y < desc.Height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
        uint32_t* out = *pixels + size_t(y) * desc.Width;
        for (UINT x = 0; x < desc.Width; ++x) out[x] = row[x] | 0xFF000000u;
      }
      *width = desc.Width;
      *height = desc.Height;
      read = true;
    }
    copy->UnlockRect();
  }
  copy->Release();
  return read;
}

// Written beside the target first and moved over it at the end, so an earlier screenshot of the
// same name survives a failed write whole.
bool WritePng(const char* path, const uint32_t* pixels, UINT width, UINT height) {
  char temporary[MAX_PATH + 8];
  if (snprintf(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<int>(sizeof temporary)) return false;
  FILE* file = fopen(temporary, "wb");
  if (!file) return false;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  bool written = png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr) != 0;
  png_image_free(&image);
  written = fclose(file) == 0 && written;
  if (written) written = MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!written) DeleteFileA(temporary);
  return written;
}

}  // namespace

const char* RendImpD3D8::RequestScreenshot(const char* disk_path) {
  if (!disk_path || !*disk_path || strlen(disk_path) >= sizeof screenshot_path_) return nullptr;
  strcpy(screenshot_path_, disk_path);
  screenshot_pending_ = true;
  return screenshot_path_;
}

void RendImpD3D8::SaveRequestedScreenshot() {
  if (!screenshot_pending_ || !device_ok_ || !device_ || !back_buffer_) return;
  screenshot_pending_ = false;
  uint32_t* pixels = nullptr;
  UINT width = 0, height = 0;
  if (!ReadBackBuffer(device_, back_buffer_, &pixels, &width, &height)) {
    PrintEx(KD_LOG_WARNING, "Screenshot: unable to read the frame for '%s'.\n", screenshot_path_);
    return;
  }
  if (WritePng(screenshot_path_, pixels, width, height))
    Print("Screenshot saved to '%s' (%ux%u).\n", screenshot_path_, width, height);
  else
    PrintEx(KD_LOG_WARNING, "Screenshot: unable to write '%s'.\n", screenshot_path_);
  delete[] pixels;
}

}  // namespace gfx_d3d8
