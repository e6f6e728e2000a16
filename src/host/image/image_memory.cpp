#include "image/image_memory.h"

#include <cstdlib>
#include <cstring>

bool KDI_ImageSizeAcceptable(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return false;
  if (width > kImageMaxSide || height > kImageMaxSide) return false;
  return width * height * 4 <= kImageMaxBytes;
}

uint32_t* KDI_AllocatePixels(int64_t width, int64_t height) {
  if (!KDI_ImageSizeAcceptable(width, height)) return nullptr;
  const size_t bytes = size_t(width * height) * 4;
  uint8_t* pixels = static_cast<uint8_t*>(malloc(bytes));
  if (!pixels) return nullptr;
  // A block this large comes fresh from the system, and each of its pages faults in at the first
  // write. Taking those faults here, one write per page in a row, costs a fraction of taking them
  // one by one inside a decoder's inner loop (a JPEG decoded a fifth faster).
  constexpr size_t kPage = 4096;
  volatile uint8_t* touch = pixels;
  for (size_t offset = 0; offset < bytes; offset += kPage) touch[offset] = 0;
  return reinterpret_cast<uint32_t*>(pixels);
}

void KDI_FreePixels(uint32_t* pixels) { free(pixels); }

int32_t KDI_PixelBufferWidth(const Bitmap* bitmap) {
  return bitmap->source_width > 0 ? bitmap->source_width : bitmap->width;
}

int32_t KDI_PixelBufferHeight(const Bitmap* bitmap) {
  return bitmap->source_height > 0 ? bitmap->source_height : bitmap->height;
}

const char* KDI_BitmapNameForLog(const Bitmap* bitmap) {
  return bitmap && bitmap->name ? bitmap->name : "(null)";
}

void KDI_ByteBufferAppend(ByteBuffer* buffer, const void* bytes, size_t length) {
  if (buffer->failed || length == 0) return;
  if (length > buffer->capacity - buffer->size) {
    size_t wanted = buffer->size + length;
    if (wanted < buffer->size) {
      buffer->failed = true;
      return;
    }
    size_t capacity = buffer->capacity ? buffer->capacity : 4096;
    while (capacity < wanted) capacity = capacity * 2 > capacity ? capacity * 2 : wanted;
    uint8_t* grown = static_cast<uint8_t*>(realloc(buffer->data, capacity));
    if (!grown) {
      buffer->failed = true;
      return;
    }
    buffer->data = grown;
    buffer->capacity = capacity;
  }
  memcpy(buffer->data + buffer->size, bytes, length);
  buffer->size += length;
}

void KDI_ByteBufferAppendInt32(ByteBuffer* buffer, int32_t value) {
  uint32_t v = uint32_t(value);
  uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  KDI_ByteBufferAppend(buffer, bytes, 4);
}

void KDI_ByteBufferAppendFloat(ByteBuffer* buffer, float value) {
  int32_t bits;
  memcpy(&bits, &value, 4);
  KDI_ByteBufferAppendInt32(buffer, bits);
}

void KDI_ByteBufferFree(ByteBuffer* buffer) {
  free(buffer->data);
  *buffer = ByteBuffer{};
}
