// libpng reports errors by longjmp. Everything that must survive a jump lives in a context record
// owned by the caller of the function that calls setjmp, so no automatic variable modified after
// setjmp is read after the jump.
#include "image/png_codec.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "kalde/log_level.h"
#include "log/print.h"

namespace {

constexpr double kScreenGamma = 2.2;
constexpr double kDefaultFileGamma = 1.0 / 2.2;

struct PngReadContext {
  const uint8_t* data;
  size_t size;
  size_t position;
  png_structp png;
  png_infop info;
  png_infop end_info;
  uint32_t* pixels;
  png_bytep* rows;
};

enum DecodeResult { kDecoded, kLibraryError, kTooLarge };

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  PngReadContext* context = static_cast<PngReadContext*>(png_get_io_ptr(png));
  if (length > context->size - context->position) png_error(png, "read past the end of the data");
  memcpy(out, context->data + context->position, length);
  context->position += length;
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// libpng allocates a whole ancillary chunk (text, profile, unknown) at its declared length before
// it reads it, so a short file that declares a huge chunk would cost that much memory and time
// before the decoder learns the file is cut. Walks the chunk headers first: no chunk that libpng
// buffers may declare more bytes than the file still holds. Image data is streamed, not buffered,
// so a cut data chunk is left to the decoder, which stops at the end of the bytes.
bool ChunkLengthsFitTheData(const uint8_t* data, size_t size) {
  size_t position = 8;
  while (size - position >= 8) {
    uint32_t length = BigEndian32(data + position);
    const uint8_t* type = data + position + 4;
    position += 8;
    if (memcmp(type, "IDAT", 4) == 0 && length > size - position) return true;
    if (length > size - position) return false;
    if (memcmp(type, "IEND", 4) == 0) return true;
    // The checksum may be missing at the very end; the decoder reports that as a cut file.
    position += length;
    if (size - position < 4) return true;
    position += 4;
  }
  return true;
}

// Quiet handlers: the caller reports the failure in the engine's own words.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Grey rows are decoded into the tail of their own 32-bit row and widened from the front: pixel x
// is written to bytes 4x..4x+3, which lie before the samples not yet read (at (4 - channels) x
// width + channels x (x + 1) and on), so no second block is needed.
void WidenGreyRowsInPlace(uint8_t* pixels, int channels, uint32_t width, uint32_t height) {
  const size_t stride = size_t(width) * 4;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* out = pixels + y * stride;
    const uint8_t* in = out + stride - size_t(width) * channels;
    for (uint32_t x = 0; x < width; ++x, out += 4, in += channels) {
      if (channels == 2) {
        uint8_t grey = in[0], alpha = in[1];
        out[0] = out[1] = out[2] = grey, out[3] = alpha;
      } else {  // grey alone: a white picture whose coverage is the grey value
        uint8_t grey = in[0];
        out[0] = out[1] = out[2] = 255, out[3] = grey;
      }
    }
  }
}

DecodeResult RunDecode(PngReadContext* c, Bitmap* bitmap, int32_t pixel_order, bool size_only) {
  if (setjmp(png_jmpbuf(c->png))) return kLibraryError;
  png_set_read_fn(c->png, c, ReadFromMemory);
  png_read_info(c->png, c->info);
  png_uint_32 width = png_get_image_width(c->png, c->info);
  png_uint_32 height = png_get_image_height(c->png, c->info);
  bitmap->width = int32_t(width);
  bitmap->height = int32_t(height);
  if (size_only) return kDecoded;
  if (!KDI_ImageSizeAcceptable(width, height)) return kTooLarge;

  double file_gamma = kDefaultFileGamma;
  if (!png_get_gAMA(c->png, c->info, &file_gamma)) file_gamma = kDefaultFileGamma;
  png_set_gamma(c->png, kScreenGamma, file_gamma);

  int color_type = png_get_color_type(c->png, c->info);
  int bit_depth = png_get_bit_depth(c->png, c->info);
  const bool transparency = png_get_valid(c->png, c->info, PNG_INFO_tRNS) != 0;
  const bool opaque_colour = (color_type & PNG_COLOR_MASK_COLOR) && !(color_type & PNG_COLOR_MASK_ALPHA) && !transparency;
  png_set_expand(c->png);
  png_set_strip_16(c->png);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c->png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(c->png);
  if (pixel_order == 1 && (color_type & PNG_COLOR_MASK_COLOR)) png_set_bgr(c->png);
  if (transparency) png_set_tRNS_to_alpha(c->png);
  // Opaque colour gets its alpha byte from the decoder, straight into the 32-bit block.
  if (opaque_colour) png_set_filler(c->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(c->png);
  png_read_update_info(c->png, c->info);

  size_t row_bytes = png_get_rowbytes(c->png, c->info);
  int channels = int(row_bytes / width);
  if (channels < 1 || channels == 3 || channels > 4 || row_bytes != size_t(width) * channels)
    png_error(c->png, "unexpected channel count");

  c->pixels = KDI_AllocatePixels(width, height);
  c->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
  if (!c->pixels || !c->rows) png_error(c->png, "out of memory");
  const size_t stride = size_t(width) * 4;
  uint8_t* block = reinterpret_cast<uint8_t*>(c->pixels);
  for (png_uint_32 y = 0; y < height; ++y) c->rows[y] = block + y * stride + (stride - row_bytes);
  png_read_image(c->png, c->rows);

  if (channels != 4) WidenGreyRowsInPlace(block, channels, width, height);
  if (opaque_colour)
    bitmap->flags &= ~KD_BITMAP_HAS_ALPHA;
  else
    bitmap->flags |= KD_BITMAP_HAS_ALPHA;
  return kDecoded;
}

bool DecodeOrMeasure(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order,
                     bool size_only) {
  bitmap->width = 0;
  bitmap->height = 0;
  bitmap->pixels = nullptr;
  bitmap->flags = uint8_t((bitmap->flags & ~KD_BITMAP_HAS_ALPHA) | KD_BITMAP_RELOADABLE);
  const char* name = KDI_BitmapNameForLog(bitmap);
  static const uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
  if (!data || size < 8 || memcmp(data, kSignature, 4) != 0) {
    KD_PrintEx(KD_LOG_WARNING, "PNG ERROR: Image '%s' not proper png.", name);
    return false;
  }
  if (!ChunkLengthsFitTheData(data, size)) {
    KD_PrintEx(KD_LOG_WARNING, "PNG ERROR: Image '%s' has a chunk longer than the file.", name);
    return false;
  }
  PngReadContext context = {};
  context.data = data;
  context.size = size;
  context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (context.png) {
    context.info = png_create_info_struct(context.png);
    context.end_info = png_create_info_struct(context.png);
  }
  if (!context.png || !context.info || !context.end_info) {
    png_destroy_read_struct(context.png ? &context.png : nullptr,
                            context.info ? &context.info : nullptr,
                            context.end_info ? &context.end_info : nullptr);
    KD_PrintEx(KD_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", name);
    return false;
  }
  DecodeResult result = RunDecode(&context, bitmap, pixel_order, size_only);
  png_destroy_read_struct(&context.png, &context.info, &context.end_info);
  free(context.rows);
  if (result != kDecoded) {
    // Nothing half-decoded may count as loaded.
    KDI_FreePixels(context.pixels);
    if (result == kTooLarge)
      KD_PrintEx(KD_LOG_WARNING, "PNG ERROR: Image '%s' is too large (%dx%d).", name,
                 bitmap->width, bitmap->height);
    KD_PrintEx(KD_LOG_WARNING, "PNG ERROR: Image '%s' load failed.", name);
    return false;
  }
  bitmap->pixels = context.pixels;
  return true;
}

struct PngWriteContext {
  png_structp png;
  png_infop info;
  png_bytep* rows;
};

void WriteToBuffer(png_structp png, png_bytep data, png_size_t length) {
  ByteBuffer* out = static_cast<ByteBuffer*>(png_get_io_ptr(png));
  KDI_ByteBufferAppend(out, data, length);
  if (out->failed) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

bool RunEncode(PngWriteContext* c, const uint32_t* pixels, int32_t width, int32_t height,
               int32_t pixel_order, ByteBuffer* out) {
  if (setjmp(png_jmpbuf(c->png))) return false;
  png_set_write_fn(c->png, out, WriteToBuffer, FlushNothing);
  png_set_IHDR(c->png, c->info, png_uint_32(width), png_uint_32(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color_8 significant = {8, 8, 8, 8, 8};
  png_set_sBIT(c->png, c->info, &significant);
  png_write_info(c->png, c->info);
  if (pixel_order == 1) png_set_bgr(c->png);
  c->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * size_t(height)));
  if (!c->rows) png_error(c->png, "out of memory");
  for (int32_t y = 0; y < height; ++y)
    c->rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels) + size_t(y) * width);
  png_write_image(c->png, c->rows);
  png_write_end(c->png, c->info);
  return true;
}

}  // namespace

bool KDI_DecodePng(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order) {
  return DecodeOrMeasure(bitmap, data, size, pixel_order, false);
}

bool KDI_ReadPngSize(Bitmap* bitmap, const uint8_t* data, size_t size) {
  return DecodeOrMeasure(bitmap, data, size, 0, true);
}

bool KDI_EncodePng(const uint32_t* pixels, int32_t width, int32_t height, int32_t pixel_order,
                   ByteBuffer* out) {
  if (!pixels || width < 1 || height < 1) return false;
  PngWriteContext context = {};
  context.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!context.png) return false;
  context.info = png_create_info_struct(context.png);
  bool written = context.info && RunEncode(&context, pixels, width, height, pixel_order, out);
  png_destroy_write_struct(&context.png, context.info ? &context.info : nullptr);
  free(context.rows);
  return written && !out->failed;
}
