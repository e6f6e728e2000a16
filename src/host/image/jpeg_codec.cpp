// libjpeg reports errors through error_exit, which must not return: ours jumps back to the
// recovery point of the running operation. State that outlives a jump sits in a context record
// owned by the caller of the function that calls setjmp.
#include "image/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "kalde/log_level.h"
#include "log/print.h"

namespace {

// libjpeg only knows the base part. It must stay the first member, because the handlers cast
// cinfo->err back to the whole record.
struct JpegErrorManager {
  jpeg_error_mgr base;
  jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
  bool data_ended_early;
};

// Never returns to libjpeg. The jump is valid only while the RunDecode or RunEncode that filled
// `recovery` is still running.
void OnJpegErrorExit(j_common_ptr cinfo) {
  JpegErrorManager* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  errors->base.format_message(cinfo, errors->message);  // kept for a debugger, not logged
  longjmp(errors->recovery, 1);
}

// Counts warnings without printing them; notes when the data ended before the picture did.
void OnJpegMessage(j_common_ptr cinfo, int level) {
  // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped.
  if (level >= 0) return;
  JpegErrorManager* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  errors->base.num_warnings++;
  // At the end of a memory source libjpeg warns, supplies an end marker and carries on. Without
  // this flag a cut file would pass as a complete picture.
  if (errors->base.msg_code == JWRN_JPEG_EOF) errors->data_ended_early = true;
}

void InstallErrorManager(JpegErrorManager* errors) {
  // Fills in every handler and resets the warning count, so the two replacements must come after
  // it.
  jpeg_std_error(&errors->base);
  errors->base.error_exit = OnJpegErrorExit;
  errors->base.emit_message = OnJpegMessage;
}

// Only kDecoded lets the bitmap have the pixels; DecodeOrMeasure frees them for every other
// result.
enum DecodeResult { kDecoded, kLibraryError, kTooLarge, kNoMemory, kDataEndedEarly };

// Starts zero-filled. Each resource is stored here as soon as it exists, so the cleanup in
// DecodeOrMeasure works from any point a jump may come from: null pointers are harmless to free,
// and `created` tells whether there is a decompressor to destroy.
struct JpegReadContext {
  jpeg_decompress_struct cinfo;
  JpegErrorManager errors;
  bool created;
  uint32_t* pixels;
  JSAMPROW* rows;
  uint8_t* cmyk_row;
};

// CMYK pictures: Adobe's writers store the inks inverted, others store them plainly.
void ConvertCmykRow(const uint8_t* cmyk, bool inverted, uint32_t width, int32_t pixel_order,
                    uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, out += 4) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    // From here on 255 means no ink, so colour times black gives the light left. Plain c = 55 and
    // k = 127 become 200 and 128, and red is (25600 + 127) / 255 = 100; the 127 rounds to nearest.
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    uint8_t r = uint8_t((c * k + 127) / 255), g = uint8_t((m * k + 127) / 255),
            b = uint8_t((y * k + 127) / 255);
    out[0] = pixel_order == 1 ? b : r;
    out[1] = g;
    out[2] = pixel_order == 1 ? r : b;
    out[3] = 255;
  }
}

// Reads the header, then the rows, and releases nothing itself: every exit, including a jump,
// leaves the cleanup to the caller.
DecodeResult RunDecode(JpegReadContext* c, Bitmap* bitmap, const uint8_t* data, size_t size,
                       int32_t pixel_order, bool size_only) {
  // Must precede the first library call, since jpeg_create_decompress can already report an error.
  if (setjmp(c->errors.recovery)) return kLibraryError;
  jpeg_create_decompress(&c->cinfo);
  c->created = true;
  jpeg_mem_src(&c->cinfo, data, static_cast<unsigned long>(size));
  // TRUE makes a stream that holds tables but no picture an error.
  jpeg_read_header(&c->cinfo, TRUE);
  bitmap->width = int32_t(c->cinfo.image_width);
  bitmap->height = int32_t(c->cinfo.image_height);
  if (size_only) return kDecoded;
  // Checked before decompression starts: progressive pictures allocate whole-image buffers there.
  if (!KDI_ImageSizeAcceptable(c->cinfo.image_width, c->cinfo.image_height)) return kTooLarge;

  // libjpeg turns YCCK into CMYK but not into RGB, so both kinds are read as CMYK and converted
  // here.
  bool cmyk = c->cinfo.jpeg_color_space == JCS_CMYK || c->cinfo.jpeg_color_space == JCS_YCCK;
  // Four bytes per pixel straight into the bitmap; greyscale is widened by the library.
  c->cinfo.out_color_space = cmyk ? JCS_CMYK : pixel_order == 1 ? JCS_EXT_BGRA : JCS_EXT_RGBA;
  jpeg_start_decompress(&c->cinfo);
  uint32_t width = c->cinfo.output_width, height = c->cinfo.output_height;
  // Rows are laid out at four bytes per pixel, so another count would not match the block. ERREXIT
  // takes the same jump as the library's own errors.
  if (c->cinfo.output_components != 4) ERREXIT(&c->cinfo, JERR_CONVERSION_NOTIMPL);

  c->pixels = KDI_AllocatePixels(width, height);
  if (!c->pixels) return kNoMemory;
  bitmap->width = int32_t(width);
  bitmap->height = int32_t(height);
  uint8_t* first = reinterpret_cast<uint8_t*>(c->pixels);
  if (cmyk) {
    // CMYK needs conversion, so it passes through one spare row instead of being read straight
    // into the block.
    c->cmyk_row = static_cast<uint8_t*>(malloc(size_t(width) * 4));
    if (!c->cmyk_row) return kNoMemory;
    bool inverted = c->cinfo.saw_Adobe_marker;
    while (c->cinfo.output_scanline < height) {
      JSAMPROW row = c->cmyk_row;
      if (jpeg_read_scanlines(&c->cinfo, &row, 1) != 1) break;
      // output_scanline has already moved on to the next row: after the first read it is 1 and the
      // row belongs at 0.
      uint32_t y = c->cinfo.output_scanline - 1;
      ConvertCmykRow(c->cmyk_row, inverted, width, pixel_order, first + size_t(y) * width * 4);
    }
  } else {
    c->rows = static_cast<JSAMPROW*>(malloc(sizeof(JSAMPROW) * height));
    if (!c->rows) return kNoMemory;
    for (uint32_t y = 0; y < height; ++y) c->rows[y] = first + size_t(y) * width * 4;
    while (c->cinfo.output_scanline < height) {
      uint32_t done = c->cinfo.output_scanline;
      // The library may deliver fewer rows than asked for, so each call resumes at the first
      // unread row. Leaving early is no success: jpeg_finish_decompress raises an error while rows
      // are outstanding.
      if (jpeg_read_scanlines(&c->cinfo, c->rows + done, height - done) == 0) break;
    }
  }
  jpeg_finish_decompress(&c->cinfo);
  // Tested only after finishing, because the search for the end marker can itself run out of data.
  return c->errors.data_ended_early ? kDataEndedEarly : kDecoded;
}

// Shared path of decoding and measuring. Either way the bitmap's pixel pointer is overwritten
// without being freed, so the caller must have released or saved the old block. Width and height
// read from the header stay set even when a later step fails.
bool DecodeOrMeasure(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order,
                     bool size_only) {
  bitmap->width = 0;
  bitmap->height = 0;
  bitmap->pixels = nullptr;
  bitmap->flags &= ~KD_BITMAP_HAS_ALPHA;
  const char* failure = size_only ? "KDI_GetImageDimensionsJPG - setjmp failed.\n"
                                  : "Load JPG - setjmp failed.\n";
  if (!data || size < 4) {
    KD_PrintPopup(KD_LOG_WARNING, "%s", failure);
    return false;
  }
  JpegReadContext context = {};
  context.cinfo.err = &context.errors.base;
  InstallErrorManager(&context.errors);
  DecodeResult result = RunDecode(&context, bitmap, data, size, pixel_order, size_only);
  // Destroying the decompressor leaves the error manager in the context intact, so the warning
  // count can still be read below.
  if (context.created) jpeg_destroy_decompress(&context.cinfo);
  free(context.rows);
  free(context.cmyk_row);
  switch (result) {
    case kDecoded:
      break;
    case kLibraryError:
      KD_PrintPopup(KD_LOG_WARNING, "%s", failure);
      break;
    case kNoMemory:
      KD_PrintPopup(KD_LOG_WARNING, "Load JPG - JPEG out of memory while loading file\n");
      break;
    case kTooLarge:
      KD_PrintEx(KD_LOG_WARNING, "Load JPG - image '%s' is too large (%dx%d).\n",
                 KDI_BitmapNameForLog(bitmap), bitmap->width, bitmap->height);
      break;
    case kDataEndedEarly:
      KD_PrintEx(KD_LOG_WARNING, "Load JPG - data of '%s' end before the picture does.\n",
                 KDI_BitmapNameForLog(bitmap));
      break;
  }
  if (result != kDecoded) {
    KDI_FreePixels(context.pixels);
    return false;
  }
  int warnings = int(context.errors.base.num_warnings);
  if (warnings > 0) {
    if (size_only)
      KD_PrintPopup(KD_LOG_WARNING, "WARNING: %d warnings while loading JPEG\n", warnings);
    else
      KD_PrintEx(KD_LOG_WARNING, "WARNING: %d warnings while loading JPEG\n", warnings);
  }
  // Ownership passes to the bitmap here; after measuring the pointer is null.
  bitmap->pixels = context.pixels;
  return true;
}

// Compressed bytes go into a ByteBuffer through a fixed staging block.
struct BufferDestination {
  // First member, so the callbacks can cast cinfo->dest back to the whole record.
  jpeg_destination_mgr base;
  ByteBuffer* out;
  JOCTET block[65536];
};

// Marks the whole block as free. jpeg_start_compress calls it once, and FlushBlock again after
// each full block.
void InitDestination(j_compress_ptr cinfo) {
  BufferDestination* dest = reinterpret_cast<BufferDestination*>(cinfo->dest);
  dest->base.next_output_byte = dest->block;
  dest->base.free_in_buffer = sizeof dest->block;
}

boolean FlushBlock(j_compress_ptr cinfo) {
  BufferDestination* dest = reinterpret_cast<BufferDestination*>(cinfo->dest);
  // libjpeg calls this when the block is full, and free_in_buffer need not be current then, so the
  // full 65536 bytes are taken.
  KDI_ByteBufferAppend(dest->out, dest->block, sizeof dest->block);
  if (dest->out->failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  BufferDestination* dest = reinterpret_cast<BufferDestination*>(cinfo->dest);
  // Appends only the used part of the last block: with 65000 bytes free, that is 536.
  // jpeg_finish_compress calls this, so an encode that fails earlier can leave `out` with whole
  // blocks of an unfinished picture.
  KDI_ByteBufferAppend(dest->out, dest->block, sizeof dest->block - dest->base.free_in_buffer);
  if (dest->out->failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

struct JpegWriteContext {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  BufferDestination destination;
  bool created;
};

// A zero side is not checked here; jpeg_start_compress rejects it and the jump turns that into
// false.
bool RunEncode(JpegWriteContext* c, const uint32_t* pixels, int32_t width, int32_t height,
               int32_t pixel_order, int32_t quality) {
  if (setjmp(c->errors.recovery)) return false;
  jpeg_create_compress(&c->cinfo);
  c->created = true;
  c->destination.base.init_destination = InitDestination;
  c->destination.base.empty_output_buffer = FlushBlock;
  c->destination.base.term_destination = TermDestination;
  c->cinfo.dest = &c->destination.base;
  c->cinfo.image_width = JDIMENSION(width);
  c->cinfo.image_height = JDIMENSION(height);
  // The library reads the 32-bit pixels directly and ignores the fourth byte.
  c->cinfo.input_components = 4;
  c->cinfo.in_color_space = pixel_order == 1 ? JCS_EXT_BGRX : JCS_EXT_RGBX;
  // Derives its settings from in_color_space, so that must be set first; it also sets a default
  // quality, so the real one must come after.
  jpeg_set_defaults(&c->cinfo);
  jpeg_set_quality(&c->cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&c->cinfo, TRUE);
  while (c->cinfo.next_scanline < c->cinfo.image_height) {
    // The cast only satisfies the library's type; the row is read, not written.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(pixels) + size_t(c->cinfo.next_scanline) * size_t(width));
    jpeg_write_scanlines(&c->cinfo, &row, 1);
  }
  jpeg_finish_compress(&c->cinfo);
  return true;
}

}  // namespace

bool KDI_DecodeJpeg(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order) {
  return DecodeOrMeasure(bitmap, data, size, pixel_order, false);
}

bool KDI_GetImageDimensionsJPG(Bitmap* bitmap, const uint8_t* data, size_t size) {
  return DecodeOrMeasure(bitmap, data, size, 0, true);
}

bool KDI_EncodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t pixel_order,
                    int32_t quality, ByteBuffer* out) {
  if (!pixels) return false;
  // On the heap because the staging block alone takes 64 KiB; zero-filled so that `created` starts
  // false.
  JpegWriteContext* context = static_cast<JpegWriteContext*>(calloc(1, sizeof(JpegWriteContext)));
  if (!context) return false;
  context->cinfo.err = &context->errors.base;
  InstallErrorManager(&context->errors);
  context->destination.out = out;
  bool written = RunEncode(context, pixels, width, height, pixel_order, quality);
  if (context->created) jpeg_destroy_compress(&context->cinfo);
  free(context);
  // A buffer that had already failed before the call also gives false.
  return written && !out->failed;
}
