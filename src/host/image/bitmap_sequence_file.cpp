// Every count and size in a sequence file is checked against the bytes that are really there
// before it is used: these files may come from anywhere a game's resources come from.
#include "image/bitmap_sequence_file.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "image/atlas_packer.h"
#include "image/image_file_access.h"
#include "image/image_loader.h"
#include "image/png_codec.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

// Twelve characters and the terminating zero; all 13 bytes are written and compared.
const char kMagic[13] = "KD_Bm_Seq_v1";
constexpr size_t kHeaderSize = 13 + 4 + 4 + 8 + 4;
// Three int32 values and five floats, 4 bytes each. It must change together with the read loop in
// KDI_ParseBitmapSequence and the write loop in KDI_EncodeBitmapSequence.
constexpr size_t kFrameRecordSize = 32;

// Can return a record whose name is null when strdup runs out of memory, so the caller checks the
// name as well as the record.
Bitmap* NewAtlasRecord() {
  Bitmap* atlas = static_cast<Bitmap*>(calloc(1, sizeof(Bitmap)));
  if (!atlas) return nullptr;
  atlas->name = strdup("");
  atlas->ref_count = 1;
  atlas->load_state = KD_LOAD_NOT_LOADED;
  atlas->pack_mode = NO_PADDING;
  return atlas;
}

// Accepts null, which lets error paths call it whether or not the record was allocated.
void FreeAtlasRecord(Bitmap* atlas) {
  if (!atlas) return;
  KDI_FreePixels(atlas->pixels);
  free(atlas->name);
  free(atlas);
}

// Frees what each frame owns, then the array. The atlas that frames point to is shared and is
// freed separately, once; same_as points into this same array and owns nothing.
void FreeFrames(Bitmap* frames, int32_t count) {
  for (int32_t i = 0; frames && i < count; ++i) {
    KDI_FreePixels(frames[i].pixels);
    free(frames[i].name);
  }
  free(frames);
}

// Run-length atlas: width, height, then (count, B, G, R, A) runs until the picture is full.
bool DecodeRunLengthAtlas(ByteReader* reader, Bitmap* atlas, int32_t pixel_order) {
  int32_t width = reader->Int32(), height = reader->Int32();
  // The size is checked before it is used to allocate or to compute the pixel total.
  if (reader->failed || !KDI_ImageSizeAcceptable(width, height)) return false;
  uint32_t* pixels = KDI_AllocatePixels(width, height);
  if (!pixels) return false;
  uint8_t* out = reinterpret_cast<uint8_t*>(pixels);
  size_t total = size_t(width) * size_t(height), filled = 0;
  // Each pass consumes five bytes, even for a run with count 0, so damaged data ends the loop by
  // running out of input.
  while (filled < total) {
    const uint8_t* run = reader->Take(5);
    if (!run) {
      KDI_FreePixels(pixels);
      return false;
    }
    uint8_t pixel[4] = {run[1], run[2], run[3], run[4]};  // B, G, R, A
    // Swaps the file's blue and red for renderers that want R,G,B,A; green and alpha keep their
    // places.
    if (pixel_order != 1) pixel[0] = run[3], pixel[2] = run[1];
    // The second condition cuts off a run that overshoots the picture: in a 2x2 atlas, runs of 3
    // and 5 write 3 pixels and then 1.
    for (size_t n = run[0]; n > 0 && filled < total; --n, ++filled)
      memcpy(out + filled * 4, pixel, 4);
  }
  // The atlas takes the pixels only once the picture is full. The failure path above frees them
  // itself, so the caller's cleanup cannot free them twice.
  atlas->width = width;
  atlas->height = height;
  atlas->pixels = pixels;
  atlas->flags |= KD_BITMAP_HAS_ALPHA | KD_BITMAP_RELOADABLE;
  return true;
}

// The atlas data after the frame records. Reports the encoding when it is not known.
bool DecodeAtlas(ByteReader* reader, Bitmap* atlas, int32_t pixel_order) {
  // Four characters and room for the terminator that the comparisons below need.
  char encoding[5];
  reader->Text(4, encoding);
  if (reader->failed) return false;
  if (strcasecmp(encoding, "RLE") == 0) return DecodeRunLengthAtlas(reader, atlas, pixel_order);
  if (strcasecmp(encoding, "PNG") == 0) {
    int32_t size = reader->Int32();
    // A negative size must be rejected before the cast to size_t, which would turn it into a huge
    // number.
    if (reader->failed || size <= 0 || size_t(size) > reader->Remaining()) return false;
    const uint8_t* png = reader->Take(size_t(size));
    return KDI_DecodePng(atlas, png, size_t(size), pixel_order);
  }
  KD_PrintPopup(KD_LOG_WARNING, "encoding: '%s'\n", encoding);
  return false;
}

void PopupDamaged(const char* path, const char* what) {
  KD_PrintPopup(KD_LOG_WARNING, "Bitmap sequence '%s' is damaged: %s.\n", path, what);
}

// The frame whose picture a frame shows: itself, or the packed frame it repeats.
const Bitmap* PackedFrameOf(const Bitmap* frame) {
  while (frame->same_as) frame = frame->same_as;
  // The chain ends because RemoveDuplicateFrames links a frame only to one with a lower index.
  return frame;
}

}  // namespace

// Also resets the pointers and the count, so a second call finds nothing left to free.
void KDI_FreeSequenceFramesAndAtlas(Bitmap* sequence) {
  if (!sequence) return;
  // The sequence's own pixels may be an alias of a frame's. The alias has to be cleared while the
  // frames still exist, or it would point at freed memory.
  for (int32_t i = 0; sequence->frames && i < sequence->frame_count; ++i)
    if (sequence->pixels && sequence->pixels == sequence->frames[i].pixels)
      sequence->pixels = nullptr;  // it showed a frame's picture
  FreeFrames(sequence->frames, sequence->frame_count);
  sequence->frames = nullptr;
  sequence->frame_count = 0;
  FreeAtlasRecord(sequence->atlas);
  sequence->atlas = nullptr;
}

// Builds the frames and the atlas apart from the sequence and hands them over only when everything
// has been read. The sequence must be zeroed or own its earlier frames and atlas, since success
// frees those.
bool KDI_ParseBitmapSequence(Bitmap* sequence, const char* path, const uint8_t* data, size_t size,
                             int32_t pixel_order) {
  if (!sequence) return false;
  if (!path) path = "(null)";
  // Null data counts as zero bytes, so the read of the magic fails and reports a bad header.
  ByteReader reader = {data, data ? size : 0, 0, false};
  const uint8_t* magic = reader.Take(sizeof kMagic);
  if (!magic || strncmp(reinterpret_cast<const char*>(magic), kMagic, sizeof kMagic) != 0) {
    KD_PrintPopup(KD_LOG_WARNING, "Bad header in bitmap sequence '%s'\n", path);
    return false;
  }
  int32_t frame_count = reader.Int32();
  reader.Take(4);  // pixel format, always RGBA
  char chunk[9];
  reader.Text(8, chunk);
  // One check covers the reads of the count, the pixel format and the chunk name.
  if (reader.failed) {
    PopupDamaged(path, "the header is cut short");
    return false;
  }
  if (strcmp(chunk, "ATLAS") != 0) {
    KD_PrintPopup(KD_LOG_WARNING, "unimplemented chunk: '%s'\n", chunk);
    return false;
  }
  reader.Int32();  // reserved
  // Dividing the remaining bytes avoids an overflowing multiplication: 100 bytes left allow at
  // most 3 frames. The check also keeps a false count from causing a huge allocation, and
  // guarantees that the loop below has its records.
  if (reader.failed || frame_count < 1 ||
      size_t(frame_count) > reader.Remaining() / kFrameRecordSize) {
    PopupDamaged(path, "its frame count does not match its size");
    return false;
  }
  Bitmap* frames = static_cast<Bitmap*>(calloc(size_t(frame_count), sizeof(Bitmap)));
  Bitmap* atlas = NewAtlasRecord();
  if (!frames || !atlas || !atlas->name) {
    // Plain free is enough here, because no frame owns a name or pixels yet.
    free(frames);
    FreeAtlasRecord(atlas);
    KD_PrintEx(KD_LOG_WARNING, "Out of memory reading bitmap sequence '%s'.\n", path);
    return false;
  }
  // A bad size is noted and reported after the loop, so this failure shares the cleanup at the end
  // with a failed atlas.
  bool sizes_valid = true;
  for (int32_t i = 0; i < frame_count; ++i) {
    Bitmap* frame = &frames[i];
    frame->width = reader.Int32();
    frame->height = reader.Int32();
    frame->frame_number = reader.Int32();
    frame->frame_rate = reader.Float();
    frame->hw.u0 = reader.Float();
    frame->hw.v0 = reader.Float();
    frame->hw.u1 = reader.Float();
    frame->hw.v1 = reader.Float();
    // The frames get no pixels of their own; their pictures are regions of this one shared atlas.
    frame->atlas = atlas;
    if (frame->width < 0 || frame->height < 0 || frame->width > kImageMaxSide ||
        frame->height > kImageMaxSide)
      sizes_valid = false;
  }
  if (!sizes_valid) {
    PopupDamaged(path, "a frame has an impossible size");
  } else if (DecodeAtlas(&reader, atlas, pixel_order)) {
    atlas->load_state = KD_LOAD_READY;
    // The old contents go only now, after the last step that can fail.
    KDI_FreeSequenceFramesAndAtlas(sequence);
    sequence->frames = frames;
    sequence->frame_count = frame_count;
    sequence->atlas = atlas;
    return true;
  } else {
    KD_PrintPopup(KD_LOG_WARNING, "unimplemented chunk: '%s'\n", chunk);
  }
  FreeFrames(frames, frame_count);
  FreeAtlasRecord(atlas);
  return false;
}

// Decodes in the pixel order currently set for the renderer. The file's bytes are freed whether or
// not parsing succeeds.
bool ReadBitmapSequence(Bitmap* sequence, const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (!sequence || !KDI_ReadWholeFile(path, &data, &size)) return false;
  bool result = KDI_ParseBitmapSequence(sequence, path, data, size, KDI_GetImagePixelOrder());
  free(data);
  return result;
}

// Appends to the buffer and does not clear it on failure, so a false result can leave a partial
// file in it.
bool KDI_EncodeBitmapSequence(const Bitmap* sequence, int32_t pixel_order, ByteBuffer* out) {
  const Bitmap* atlas = sequence ? sequence->atlas : nullptr;
  if (!atlas || !atlas->pixels || !sequence->frames || sequence->frame_count <= 0) return false;
  KDI_ByteBufferAppend(out, kMagic, sizeof kMagic);
  KDI_ByteBufferAppendInt32(out, sequence->frame_count);
  KDI_ByteBufferAppend(out, "RGBA", 4);
  KD_Print("Writing bitmap sequence atlas.\n");
  // Five letters and three zeros fill the 8-byte chunk name.
  KDI_ByteBufferAppend(out, "ATLAS\0\0\0", 8);
  KDI_ByteBufferAppendInt32(out, 0);
  for (int32_t i = 0; i < sequence->frame_count; ++i) {
    const Bitmap* frame = &sequence->frames[i];
    // A repeated frame was not packed and has no coordinates of its own. It keeps its own size,
    // number and rate but borrows the place of the frame it repeats.
    const Bitmap* packed = PackedFrameOf(frame);
    KD_Print("Writing frame num %d - %d\n", i, frame->frame_number);
    KDI_ByteBufferAppendInt32(out, frame->width);
    KDI_ByteBufferAppendInt32(out, frame->height);
    KDI_ByteBufferAppendInt32(out, frame->frame_number);
    KDI_ByteBufferAppendFloat(out, frame->frame_rate);
    KDI_ByteBufferAppendFloat(out, packed->hw.u0);
    KDI_ByteBufferAppendFloat(out, packed->hw.v0);
    KDI_ByteBufferAppendFloat(out, packed->hw.u1);
    KDI_ByteBufferAppendFloat(out, packed->hw.v1);
  }
  KDI_ByteBufferAppend(out, "PNG\0", 4);
  // The PNG's length is unknown until it is encoded, so a zero holds the place. An offset is kept
  // instead of a pointer because appending may move the buffer.
  size_t size_at = out->size;
  KDI_ByteBufferAppendInt32(out, 0);
  if (out->failed || !KDI_EncodePng(atlas->pixels, KDI_PixelBufferWidth(atlas),
                                    KDI_PixelBufferHeight(atlas), pixel_order, out))
    return false;
  // With one frame and a buffer that began empty, size_at is 33 + 32 + 4 = 69. If the buffer then
  // ends at 1073, the PNG has 1073 - 69 - 4 = 1000 bytes, stored as E8 03 00 00.
  uint32_t png_size = uint32_t(out->size - size_at - 4);
  uint8_t size_bytes[4] = {uint8_t(png_size), uint8_t(png_size >> 8), uint8_t(png_size >> 16),
                           uint8_t(png_size >> 24)};
  memcpy(out->data + size_at, size_bytes, 4);
  return true;
}

// Packs first, then encodes in memory, then writes. A false result from the encoding or writing
// step still leaves the new atlas on the sequence.
bool KDI_SaveBitmapSequence(Bitmap* sequence, const char* disk_path) {
  const char* path = disk_path ? disk_path : "(null)";
  if (!sequence || !sequence->frames || sequence->frame_count <= 0) {
    KD_PrintPopup(KD_LOG_WARNING, "KDI_SaveBitmapSequence: trying to save invalid bitmap to '%s'.",
                  path);
    return false;
  }
  int32_t count = sequence->frame_count;
  Bitmap** distinct = static_cast<Bitmap**>(malloc(sizeof(Bitmap*) * size_t(count)));
  if (!distinct) return false;
  int32_t distinct_count = 0;
  // The list holds pointers into the frame array, so packing writes the texture coordinates
  // straight into the sequence's frames.
  for (int32_t i = 0; i < count; ++i)
    if (!sequence->frames[i].same_as) distinct[distinct_count++] = &sequence->frames[i];

  // From here the frames' atlas pointers are stale. Both the failure path and the success path
  // below reset them before returning.
  FreeAtlasRecord(sequence->atlas);
  sequence->atlas = nullptr;
  // The record must be zeroed, because packing begins by freeing its old name and pixels.
  Bitmap* atlas = static_cast<Bitmap*>(calloc(1, sizeof(Bitmap)));
  // Frames too large for the biggest atlas do not come back from this call: KDI_PackBitmaps ends
  // the process.
  bool packed = atlas && KDI_PackBitmaps(atlas, distinct, distinct_count);
  free(distinct);
  if (!packed) {
    FreeAtlasRecord(atlas);
    KD_PrintPopup(KD_LOG_WARNING,
                  "KDI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file '%s'.",
                  path);
    for (int32_t i = 0; i < count; ++i) sequence->frames[i].atlas = nullptr;
    return false;
  }
  sequence->atlas = atlas;
  for (int32_t i = 0; i < count; ++i) sequence->frames[i].atlas = atlas;

  ByteBuffer file = {};
  bool saved = disk_path && KDI_EncodeBitmapSequence(sequence, KDI_GetImagePixelOrder(), &file) &&
               KDI_WriteDiskFile(disk_path, file.data, file.size);
  KDI_ByteBufferFree(&file);
  if (!saved)
    KD_PrintPopup(KD_LOG_WARNING, "Unable to save bitmap sequence '%s' to file '%s'\n",
                  KDI_BitmapNameForLog(sequence), path);
  return saved;
}
