// Pixel blocks and byte buffers of the image code: size checks for dimensions read from files,
// the one allocator every pixel block goes through, and a growable output buffer for encoders.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kalde/resources.h"

// Largest picture a decoder accepts: no side above 32768 pixels and at most 256 MiB of pixels.
// Sizes come from files that may arrive over HTTP, so they are checked before anything is
// allocated; a real game picture is far below both limits.
constexpr int64_t kImageMaxSide = 32768;
constexpr int64_t kImageMaxBytes = int64_t(256) << 20;

// True when width x height x 4 bytes is a picture the decoders accept (both sides at least 1).
bool KDI_ImageSizeAcceptable(int64_t width, int64_t height);

// A new block of width x height 32-bit pixels (contents undefined), or null when the size is not
// acceptable or memory is short. Every pixel block of a Bitmap comes from here and is released with
// KDI_FreePixels (the C heap), so that any subsystem can free any bitmap's pixels.
uint32_t* KDI_AllocatePixels(int64_t width, int64_t height);
void KDI_FreePixels(uint32_t* pixels);

// The size of the pixel block a Bitmap holds: source_width/source_height when set, else
// width/height (the drawing size may differ from the pixel buffer's size).
int32_t KDI_PixelBufferWidth(const Bitmap* bitmap);
int32_t KDI_PixelBufferHeight(const Bitmap* bitmap);

// A name for messages about a bitmap that may have none.
const char* KDI_BitmapNameForLog(const Bitmap* bitmap);

// Growable byte buffer on the C heap; an append that cannot grow marks the buffer failed, so
// encoders check once at the end.
struct ByteBuffer {
  uint8_t* data;
  size_t size;
  size_t capacity;
  bool failed;
};

void KDI_ByteBufferAppend(ByteBuffer* buffer, const void* bytes, size_t length);
void KDI_ByteBufferAppendInt32(ByteBuffer* buffer, int32_t value);  // little-endian
void KDI_ByteBufferAppendFloat(ByteBuffer* buffer, float value);    // little-endian IEEE
void KDI_ByteBufferFree(ByteBuffer* buffer);

// Little-endian reads from a byte array.
inline uint32_t KDI_ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t KDI_ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Bounded reads over the file's bytes; any read past the end marks the reader failed.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t position;
  bool failed;

  size_t Remaining() const { return size - position; }
  const uint8_t* Take(size_t length) {
    if (failed || length > Remaining()) {
      failed = true;
      return nullptr;
    }
    const uint8_t* at = data + position;
    position += length;
    return at;
  }
  int32_t Int32() {
    const uint8_t* at = Take(4);
    return at ? int32_t(KDI_ReadLe32(at)) : 0;
  }
  uint16_t Uint16() {
    const uint8_t* at = Take(2);
    return at ? KDI_ReadLe16(at) : 0;
  }
  uint8_t Uint8() {
    const uint8_t* at = Take(1);
    return at ? *at : 0;
  }
  float Float() {
    int32_t bits = Int32();
    float value;
    memcpy(&value, &bits, 4);
    return value;
  }
  // A fixed-size text field as a terminated string.
  void Text(size_t length, char* out) {
    const uint8_t* at = Take(length);
    size_t n = 0;
    if (at)
      while (n < length && at[n]) out[n] = char(at[n]), ++n;
    out[n] = '\0';
  }
};
