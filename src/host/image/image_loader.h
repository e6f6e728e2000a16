// The ImageLoader: the one object through which the host reads and writes picture files.
// Decoded pixels are 32-bit, rows top to bottom, in the renderer's pixel order (1: B,G,R,A;
// otherwise R,G,B,A), alpha never premultiplied; files stay in their format's own byte order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/image_memory.h"
#include "kalde/resources.h"

// The operations are virtual on purpose: windows.h turns LoadImage into a macro, and calls through
// the table stay correct in files that include it.
class ImageLoader {
 public:
  // Fills width, height and the flags from the file's header; pixels stay empty.
  // A null bitmap or name returns true and does nothing.
  virtual bool GetImageInfo(Bitmap* bitmap, const char* name) = 0;
  // Decodes the whole picture into bitmap->pixels. A null bitmap or name returns true.
  virtual bool LoadImage(Bitmap* bitmap, const char* name) = 0;
  // Frees bitmap->pixels and clears the pointer.
  virtual void FreeImage(Bitmap* bitmap) = 0;
  // Writes the pixel buffer to a .png, .jpg (with the quality) or .tga file, chosen by the path's
  // ending (case matters); engine paths are mapped to disk.
  virtual bool SaveImage(Bitmap* bitmap, const char* path, int32_t quality) = 0;

 protected:
  ~ImageLoader() = default;
};

// Start-up step: creates the loader (one instance for the whole run). Always true.
bool KDI_InitImageLoader();
// The loader; created on first use when the start-up step has not run yet.
ImageLoader* KDI_GetImageLoader();

// The pixel order decoders deliver and writers expect; the host sets it from the renderer's
// GetPixelOrder once the renderer has started. 0 until then.
void KDI_SetImagePixelOrder(int32_t pixel_order);
int32_t KDI_GetImagePixelOrder();

// Picture formats by file ending.
enum ImageFormat { KD_IMAGE_UNSUPPORTED = 0, KD_IMAGE_PNG, KD_IMAGE_JPEG, KD_IMAGE_TGA };

// Format of a name to read: its last four characters, ignoring case (".png", ".jpg", ".tga").
ImageFormat KDI_ImageFormatForReading(const char* name);
// Format of a path to write: its last three characters, case sensitive ("png", "jpg", "tga"),
// for paths of at least four characters.
ImageFormat KDI_ImageFormatForWriting(const char* path);

// Decodes a picture held in memory as LoadImage does after reading the file (info_only: as
// GetImageInfo). `name` chooses the format and names the picture in messages.
bool KDI_DecodeImageMemory(Bitmap* bitmap, const char* name, const uint8_t* data, size_t size,
                           int32_t pixel_order, bool info_only);

// Encodes the bitmap's pixel buffer (at the buffer's own size) in the given format.
bool KDI_EncodeImageMemory(const Bitmap* bitmap, ImageFormat format, int32_t quality,
                           int32_t pixel_order, ByteBuffer* out);
