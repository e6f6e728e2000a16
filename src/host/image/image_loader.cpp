/*
 * Turns picture files into pixel buffers and back, choosing the codec by the ending of the name.
 * The loader object handles files, while KDI_DecodeImageMemory and KDI_EncodeImageMemory do the
 * format work on bytes in memory and can be called without it. The loader passes them the shared
 * pixel order, which therefore has to be set before pictures are loaded for the renderer.
 */
#include "image/image_loader.h"


#include <atomic>
#include <cstdlib>
#include <cstring>

#include "data/name_ends.h"
#include "image/image_file_access.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/tga_codec.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

// Atomic, so that it can be set on one thread while another is loading or saving.
std::atomic<int32_t> g_pixel_order{0};

// Holds no state of its own; the pixel order lives outside it, so one instance can serve all
// callers.
class PortableImageLoader final : public ImageLoader {
 public:
  bool GetImageInfo(Bitmap* bitmap, const char* name) override { return Read(bitmap, name, true); }

  bool LoadImage(Bitmap* bitmap, const char* name) override {
    if (!bitmap || !name) return true;
    // The result is ignored on purpose of the test below: success is judged by whether the bitmap
    // has pixels afterwards.
    Read(bitmap, name, false);
    if (bitmap->pixels) return true;
    KD_PrintEx(KD_LOG_WARNING, "Unable to load image '%s'\n", name);
    return false;
  }

  void FreeImage(Bitmap* bitmap) override {
    if (!bitmap) {
      KD_PrintEx(KD_LOG_WARNING, "ImageLoader trying to free null bitmap.\n");
      return;
    }
    KDI_FreePixels(bitmap->pixels);
    bitmap->pixels = nullptr;
  }

  bool SaveImage(Bitmap* bitmap, const char* path, int32_t quality) override {
    if (!bitmap || !path) return false;
    KD_Print("Saving image to file '%s'..\n", path);
    ImageFormat format = KDI_ImageFormatForWriting(path);
    // The format is settled before the pixels are looked at, so an unsupported ending is reported
    // even for an empty bitmap.
    if (format == KD_IMAGE_UNSUPPORTED) {
      KD_PrintPopup(KD_LOG_WARNING,
                    "SaveImage - file format for '%s' not supported. Use .png format.\n", path);
      return false;
    }
    if (!bitmap->pixels) return false;
    char* disk_path = KDI_SaveTargetDiskPath(path);
    if (!disk_path) {
      KD_PrintEx(KD_LOG_WARNING, "SaveImage - '%s' has no place on disk.\n", path);
      return false;
    }
    ByteBuffer encoded = {};
    // The picture is encoded completely in memory before the target is opened, so a failed
    // encoding leaves an existing file as it was.
    bool saved = KDI_EncodeImageMemory(bitmap, format, quality, g_pixel_order.load(), &encoded) &&
                 KDI_WriteDiskFile(disk_path, encoded.data, encoded.size);
    KDI_ByteBufferFree(&encoded);
    free(disk_path);
    return saved;
  }

 private:
  // Shared by GetImageInfo and LoadImage; info_only decides whether just the size is decoded,
  // though the whole file is read either way.
  bool Read(Bitmap* bitmap, const char* name, bool info_only) {
    if (!bitmap || !name) return true;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!KDI_ReadWholeFile(name, &data, &size)) return false;
    bool result = KDI_DecodeImageMemory(bitmap, name, data, size, g_pixel_order.load(), info_only);
    free(data);
    return result;
  }
};

}  // namespace

bool KDI_InitImageLoader() {
  KD_PrintEx(KD_LOG_SYSTEM, "Portable Image loader initializing..\n");
  KDI_GetImageLoader();
  return true;
}

ImageLoader* KDI_GetImageLoader() {
  // A function-local static is constructed once, on the first call, even if several threads arrive
  // together. Callers borrow the pointer and must not delete it.
  static PortableImageLoader loader;
  return &loader;
}

void KDI_SetImagePixelOrder(int32_t pixel_order) { g_pixel_order.store(pixel_order); }
int32_t KDI_GetImagePixelOrder() { return g_pixel_order.load(); }

// The dot is part of the match and only these three endings count, so "a.PNG" is read as PNG but
// "a.jpeg" is unsupported.
ImageFormat KDI_ImageFormatForReading(const char* name) {
  if (!name) return KD_IMAGE_UNSUPPORTED;
  if (KDI_EndsWithIgnoringCase(name, ".tga")) return KD_IMAGE_TGA;
  if (KDI_EndsWithIgnoringCase(name, ".png")) return KD_IMAGE_PNG;
  if (KDI_EndsWithIgnoringCase(name, ".jpg")) return KD_IMAGE_JPEG;
  return KD_IMAGE_UNSUPPORTED;
}

ImageFormat KDI_ImageFormatForWriting(const char* path) {
  // Unlike reading, no dot is required and case matters: "mypng" is accepted, "a.PNG" is not, and
  // "png" alone is too short.
  if (!path || strlen(path) < 4) return KD_IMAGE_UNSUPPORTED;
  if (KDI_EndsWith(path, "png")) return KD_IMAGE_PNG;
  if (KDI_EndsWith(path, "jpg")) return KD_IMAGE_JPEG;
  if (KDI_EndsWith(path, "tga")) return KD_IMAGE_TGA;
  return KD_IMAGE_UNSUPPORTED;
}

bool KDI_DecodeImageMemory(Bitmap* bitmap, const char* name, const uint8_t* data, size_t size,
                           int32_t pixel_order, bool info_only) {
  if (!bitmap || !name) return true;
  // Set before the format is known, so the flag stays on the bitmap even when decoding fails.
  bitmap->flags |= KD_BITMAP_RELOADABLE;
  ImageFormat format = KDI_ImageFormatForReading(name);
  bool result = false;
  switch (format) {
    case KD_IMAGE_TGA:
      result = info_only ? KDI_ReadTgaSize(bitmap, data, size)
                         : KDI_DecodeTga(bitmap, data, size, pixel_order);
      break;
    case KD_IMAGE_PNG:
      result = info_only ? KDI_ReadPngSize(bitmap, data, size)
                         : KDI_DecodePng(bitmap, data, size, pixel_order);
      break;
    case KD_IMAGE_JPEG:
      result = info_only ? KDI_GetImageDimensionsJPG(bitmap, data, size)
                         : KDI_DecodeJpeg(bitmap, data, size, pixel_order);
      break;
    case KD_IMAGE_UNSUPPORTED:
      KD_PrintPopup(KD_LOG_WARNING, "Unsupported image format in file '%s'\n", name);
      return false;
  }
  // Pixels left from an earlier load would no longer belong to the size just read, so a size query
  // drops them, even when reading the size failed.
  if (info_only && bitmap->pixels) {
    KDI_FreePixels(bitmap->pixels);
    bitmap->pixels = nullptr;
  }
  return result;
}

bool KDI_EncodeImageMemory(const Bitmap* bitmap, ImageFormat format, int32_t quality,
                           int32_t pixel_order, ByteBuffer* out) {
  if (!bitmap || !bitmap->pixels) return false;
  // The pixel buffer's own size, which differs from the drawing size when a manifest scales it.
  int32_t width = KDI_PixelBufferWidth(bitmap), height = KDI_PixelBufferHeight(bitmap);
  // An empty buffer is refused here, before any encoder sees it.
  if (width < 1 || height < 1) return false;
  switch (format) {
    case KD_IMAGE_PNG:
      return KDI_EncodePng(bitmap->pixels, width, height, pixel_order, out);
    case KD_IMAGE_JPEG:
      // JPEG is the one format here that uses the quality value.
      return KDI_EncodeJpeg(bitmap->pixels, width, height, pixel_order, quality, out);
    case KD_IMAGE_TGA:
      return KDI_EncodeTga(bitmap->pixels, width, height, pixel_order, out);
    case KD_IMAGE_UNSUPPORTED:
      break;
  }
  return false;
}
