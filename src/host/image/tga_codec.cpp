/*
 * Converts between TGA bytes in memory and arrays of 32-bit pixels whose first row is the top one.
 * Decoding checks the 18-byte header, allocates the pixels and sends the file's pixel stream one
 * pixel at a time through a placer that settles row order and channel order; files stored right to
 * left are mirrored in a separate pass at the end. The bitmap receives the array only after
 * decoding has succeeded, so until then the decoder owns it and frees it on failure. Encoding
 * writes the header, then the rows from the bottom one upwards.
 */
#include "image/tga_codec.h"

#include <cstdlib>
#include <cstring>

#include "kalde/log_level.h"
#include "log/print.h"

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTopToBottom = 0x20;
constexpr uint8_t kRightToLeft = 0x10;

// Where pixel number `index` of the file's pixel stream lands in memory: the stream runs through
// the file's rows in order, each row stored top to bottom or bottom to top as the header says.
struct PixelPlacer {
  uint8_t* pixels;
  uint32_t width, height;
  bool top_to_bottom;
  int32_t pixel_order;
  // Put does no bounds check of its own, so its callers must keep the index below this. It is 64
  // bits wide so that width times height cannot wrap.
  uint64_t total;

  // In a 4x3 picture stored bottom to top, index 5 is file row 1, column 1, and lands in memory
  // row 3 - 1 - 1 = 1; index 0 lands in row 2.
  void Put(uint64_t index, const uint8_t* bgra) const {
    uint32_t file_row = uint32_t(index / width), column = uint32_t(index % width);
    uint32_t row = top_to_bottom ? file_row : height - 1 - file_row;
    uint8_t* out = pixels + (size_t(row) * width + column) * 4;
    // Order 1 matches the byte order of the file, so the pixel is copied as it is; otherwise the
    // first and third bytes change places.
    if (pixel_order == 1) {
      memcpy(out, bgra, 4);
    } else {
      out[0] = bgra[2], out[1] = bgra[1], out[2] = bgra[0], out[3] = bgra[3];
    }
  }
};

void FetchPixel(const uint8_t* in, int bytes_per_pixel, uint8_t* bgra) {
  bgra[0] = in[0], bgra[1] = in[1], bgra[2] = in[2];
  // 24-bit files carry no alpha, so their pixels become fully opaque.
  bgra[3] = bytes_per_pixel == 4 ? in[3] : 255;
}

void MirrorRows(uint32_t* pixels, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + size_t(y) * width;
    // The width must be at least 1, because the subtraction is unsigned. The middle pixel of an
    // odd width stays where it is.
    for (uint32_t a = 0, b = width - 1; a < b; ++a, --b) {
      uint32_t t = row[a];
      row[a] = row[b];
      row[b] = t;
    }
  }
}

// Run-length packets. Packets may cross row ends; the stream is placed pixel by pixel. Returns
// false when the data end before the picture is complete.
bool DecodeRunLength(const uint8_t* in, const uint8_t* end, int bytes_per_pixel,
                     const PixelPlacer& placer) {
  uint64_t index = 0;
  uint8_t bgra[4];
  while (index < placer.total) {
    if (in >= end) return false;
    uint8_t header = *in++;
    // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x02 is followed
    // by 3 separate pixels.
    uint32_t count = (header & 0x7F) + 1u;
    bool repeat = header & 0x80;
    if (repeat) {
      // A repeat packet needs one stored pixel, a literal packet all of its pixels. Both are
      // checked before the loop, which then reads without checks.
      if (end - in < bytes_per_pixel) return false;
      FetchPixel(in, bytes_per_pixel, bgra);
      in += bytes_per_pixel;
    } else if (size_t(end - in) < size_t(count) * bytes_per_pixel) {
      return false;
    }
    for (uint32_t i = 0; i < count; ++i, ++index) {
      // The picture is already complete here, so the rest of the packet is dropped and the decode
      // still succeeds. With 10 pixels in all, a packet of 5 starting at index 8 places two and
      // reports 3.
      if (index >= placer.total) {
        int not_written = int(count - i);
        if (repeat)
          KD_PrintEx(KD_LOG_ERROR, placer.pixel_order == 1 ? "TGA buffer overrun #3: (%d)\n"
                                                           : "TGA buffer overrun #1: (%d)\n",
                     not_written);
        else
          KD_PrintEx(KD_LOG_ERROR, placer.pixel_order == 1 ? "TGA buffer overrun #4: (%d)\n"
                                                           : "TGA buffer overrun #2: (%d)\n",
                     not_written);
        return true;
      }
      if (!repeat) {
        FetchPixel(in, bytes_per_pixel, bgra);
        in += bytes_per_pixel;
      }
      placer.Put(index, bgra);
    }
  }
  return true;
}

}  // namespace

bool KDI_ReadTgaSize(Bitmap* bitmap, const uint8_t* data, size_t size) {
  bitmap->pixels = nullptr;
  // Only the length is checked; the image type and depth play no part in reading the size.
  if (!data || size < kHeaderSize) return false;
  bitmap->width = KDI_ReadLe16(data + 12);
  bitmap->height = KDI_ReadLe16(data + 14);
  bitmap->flags |= KD_BITMAP_HAS_ALPHA | KD_BITMAP_RELOADABLE;
  return true;
}

bool KDI_DecodeTga(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order) {
  bitmap->pixels = nullptr;
  if (!data || size < kHeaderSize) return false;
  uint8_t id_length = data[0], color_map_type = data[1], image_type = data[2];
  uint8_t depth = data[16], descriptor = data[17];
  // This comes before the size and flags are set, so a refused type or depth leaves those fields
  // as they were.
  if (color_map_type != 0 || (image_type != 2 && image_type != 10) ||
      (depth != 24 && depth != 32))
    return false;
  uint32_t width = KDI_ReadLe16(data + 12), height = KDI_ReadLe16(data + 14);
  bitmap->width = int32_t(width);
  bitmap->height = int32_t(height);
  bitmap->flags |= KD_BITMAP_HAS_ALPHA | KD_BITMAP_RELOADABLE;
  if (!KDI_ImageSizeAcceptable(width, height)) {
    KD_PrintEx(KD_LOG_WARNING, "TGA image '%s' has an unusable size (%ux%u).\n",
               KDI_BitmapNameForLog(bitmap), width, height);
    return false;
  }
  // The id field of up to 255 bytes lies between header and pixels. The check below keeps the
  // remaining length from going negative.
  size_t start = kHeaderSize + id_length;
  if (start > size) return false;
  int bytes_per_pixel = depth / 8;
  uint32_t* pixels = KDI_AllocatePixels(width, height);
  if (!pixels) return false;

  PixelPlacer placer = {reinterpret_cast<uint8_t*>(pixels), width, height,
                        (descriptor & kTopToBottom) != 0, pixel_order, uint64_t(width) * height};
  const uint8_t* in = data + start;
  const uint8_t* end = data + size;
  bool complete;
  if (image_type == 2) {
    // Decided before the loop, so a short file is refused without reading a pixel. Ten bytes at 3
    // per pixel count as 3 pixels; surplus bytes are ignored.
    complete = size_t(end - in) / size_t(bytes_per_pixel) >= placer.total;
    uint8_t bgra[4];
    for (uint64_t i = 0; complete && i < placer.total; ++i, in += bytes_per_pixel) {
      FetchPixel(in, bytes_per_pixel, bgra);
      placer.Put(i, bgra);
    }
  } else {
    complete = DecodeRunLength(in, end, bytes_per_pixel, placer);
  }
  if (!complete) {
    KD_PrintEx(KD_LOG_WARNING, "TGA image '%s' ends before its pixel data do.\n",
               KDI_BitmapNameForLog(bitmap));
    KDI_FreePixels(pixels);
    return false;
  }
  // Works on finished rows in memory, so it does not matter which way up the file stored them.
  if (descriptor & kRightToLeft) MirrorRows(pixels, width, height);
  bitmap->pixels = pixels;
  return true;
}

// After a false return, `out` may already hold the header or some of the rows.
bool KDI_EncodeTga(const uint32_t* pixels, int32_t width, int32_t height, int32_t pixel_order,
                   ByteBuffer* out) {
  if (!pixels || width < 1 || height < 1) return false;
  // The header has 16 bits for each dimension.
  if (width > 0xFFFF || height > 0xFFFF) {
    KD_PrintEx(KD_LOG_WARNING, "TGA files hold at most 65535x65535 pixels, not %dx%d.\n", width,
               height);
    return false;
  }
  uint8_t header[kHeaderSize] = {};
  header[2] = 2;
  header[12] = uint8_t(width), header[13] = uint8_t(width >> 8);
  header[14] = uint8_t(height), header[15] = uint8_t(height >> 8);
  header[16] = 32;
  // Eight alpha bits with both direction bits clear, which means rows from bottom to top and
  // pixels from left to right, as the loop below writes them.
  header[17] = 8;
  KDI_ByteBufferAppend(out, header, sizeof header);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
  // The scratch row is needed only when channels must be swapped; free() accepts the null pointer
  // otherwise.
  uint8_t* row = pixel_order == 1 ? nullptr : static_cast<uint8_t*>(malloc(size_t(width) * 4));
  if (pixel_order != 1 && !row) return false;
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* in = bytes + size_t(y) * width * 4;
    if (pixel_order == 1) {
      KDI_ByteBufferAppend(out, in, size_t(width) * 4);
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      row[x * 4 + 0] = in[x * 4 + 2], row[x * 4 + 1] = in[x * 4 + 1];
      row[x * 4 + 2] = in[x * 4 + 0], row[x * 4 + 3] = in[x * 4 + 3];
    }
    KDI_ByteBufferAppend(out, row, size_t(width) * 4);
  }
  free(row);
  return !out->failed;
}
