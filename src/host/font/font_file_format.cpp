/*
 * Turns the bytes of a font file into a glyph table and a font into bytes. KDI_ParseFontFile
 * checks the header, lets one of two readers (versions 1 to 5, or 6) build a table inside a
 * Parsed, and moves that table into the font once everything has been read. The readers share one
 * ByteReader, so the order of the reads is the layout of the file. KDI_WriteFontFile produces the
 * layout that ReadVersion6Glyphs reads, and a change to one must be matched in the other.
 */
#include "font/font_file_format.h"

#include <cstdlib>
#include <cstring>

#include "font/font_records.h"

namespace {

constexpr int kMagicLength = 11;
constexpr int kMaxEncodingLength = 511;
constexpr int kLegacyGlyphCount = 256;
// The smallest version 6 glyph record: code, three int16, has-kerning, two uint16.
constexpr size_t kMinVersion6Record = 4 + 2 * 3 + 1 + 2 * 2;

// Work in progress of one parse. The table and its count stay here, apart from the font, until the
// read has succeeded, which is what lets a failed parse leave the font unchanged.
struct Parsed {
  FontFileResult result;
  Glyph* glyphs;
  int32_t count;
};

// Returns false so that a reader can record the reason and give up in one statement. The text is
// kept by pointer, so it must outlive the parse; callers pass string constants.
bool Fail(Parsed* parsed, const char* problem) {
  parsed->result.status = kFontFileDamaged;
  parsed->result.problem = problem;
  return false;
}

// Works on bytes, not on whole uint32 values, so byte 0 and byte 2 of each pixel trade places
// whatever the host's byte order. Green and alpha stay put, and a second call undoes the first.
void SwapRedBlue(uint32_t* pixels, size_t count) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < count; ++i) {
    uint8_t t = bytes[i * 4];
    bytes[i * 4] = bytes[i * 4 + 2];
    bytes[i * 4 + 2] = t;
  }
}

// The image part of a glyph record: width, height (and, for versions 3 to 5, the advance that sits
// between them and the pixels, read by the caller) then the pixels.
bool ReadPixels(ByteReader* in, Glyph* glyph, bool swap, Parsed* parsed) {
  Bitmap* bitmap = &glyph->bitmap;
  // An empty image, such as that of a space, has no pixel bytes in the file and keeps its null or
  // initial pixel pointer.
  if (bitmap->width < 1 || bitmap->height < 1) return true;
  size_t bytes = size_t(bitmap->width) * size_t(bitmap->height) * 4;
  // Tested before the allocation, so sizes the file can't back up never cause a large request. A
  // 10 x 20 image needs 800 bytes left.
  if (bytes > in->Remaining()) return Fail(parsed, "glyph image runs past the end of the file");
  uint32_t* pixels = KDI_AllocatePixels(bitmap->width, bitmap->height);
  if (!pixels) return Fail(parsed, "glyph image too large");
  memcpy(pixels, in->Take(bytes), bytes);
  if (swap) SwapRedBlue(pixels, bytes / 4);
  bitmap->pixels = pixels;
  bitmap->flags |= KD_BITMAP_HAS_ALPHA;
  return true;
}

bool ReadKerning(ByteReader* in, Glyph* glyph, int32_t count, Parsed* parsed) {
  const uint8_t* row = in->Take(size_t(count));
  if (!row) return Fail(parsed, "kerning row runs past the end of the file");
  // malloc(0) may return null, which would look like running out of memory, so at least one byte
  // is requested.
  glyph->kern = static_cast<int8_t*>(malloc(size_t(count > 0 ? count : 1)));
  if (!glyph->kern) return Fail(parsed, "out of memory for kerning");
  memcpy(glyph->kern, row, size_t(count));
  return true;
}

bool ReadLegacyGlyphs(ByteReader* in, int version, bool utf8, bool swap, Parsed* parsed) {
  if (!in->Take(256)) return Fail(parsed, "character map runs past the end of the file");
  parsed->count = kLegacyGlyphCount;
  parsed->glyphs = KDI_NewGlyphTable(kLegacyGlyphCount);
  if (!parsed->glyphs) return Fail(parsed, "out of memory for glyphs");
  for (int32_t i = 0; i < kLegacyGlyphCount; ++i) {
    Glyph* glyph = &parsed->glyphs[i];
    // LATIN-1 glyphs are found by their index; a UTF-8 font of this age keys them by it.
    glyph->code = utf8 ? uint32_t(i) : 0;
    glyph->offset_y = int16_t(in->Uint16());
    if (version >= 2) glyph->offset_x = int16_t(in->Uint16());
    int16_t(in->Uint16());  // the old advance, replaced below
    if (version >= 4 && !ReadKerning(in, glyph, kLegacyGlyphCount, parsed)) return false;
    glyph->bitmap.width = in->Uint16();
    glyph->bitmap.height = in->Uint16();
    // Versions 1 and 2 store no second advance; a glyph 9 pixels wide then advances by 10.
    glyph->advance = version >= 3 ? int16_t(in->Uint16()) : int16_t(glyph->bitmap.width + 1);
    if (in->failed) return Fail(parsed, "glyph record runs past the end of the file");
    if (!ReadPixels(in, glyph, swap, parsed)) return false;
  }
  return true;
}

bool ReadVersion6Glyphs(ByteReader* in, bool swap, Parsed* parsed) {
  int32_t count = in->Int32();
  if (in->failed) return Fail(parsed, "glyph count runs past the end of the file");
  // Dividing the bytes left by the smallest record (15 bytes) bounds the count before the table is
  // allocated: with 150 bytes left, 11 glyphs are refused. Dividing also avoids the overflow that
  // multiplying the count could bring.
  if (count < 0 || size_t(count) > in->Remaining() / kMinVersion6Record)
    return Fail(parsed, "glyph count larger than the file");
  parsed->count = count;
  parsed->glyphs = KDI_NewGlyphTable(count);
  if (!parsed->glyphs) return Fail(parsed, "out of memory for glyphs");
  for (int32_t i = 0; i < count; ++i) {
    Glyph* glyph = &parsed->glyphs[i];
    glyph->code = uint32_t(in->Int32());
    glyph->offset_y = int16_t(in->Uint16());
    glyph->offset_x = int16_t(in->Uint16());
    glyph->advance = int16_t(in->Uint16());
    bool has_kerning = in->Uint8() != 0;
    if (in->failed) return Fail(parsed, "glyph record runs past the end of the file");
    // The row has one entry per glyph in the font, and it sits between the has-kerning byte and
    // the sizes, so it has to be taken before width and height.
    if (has_kerning && !ReadKerning(in, glyph, count, parsed)) return false;
    glyph->bitmap.width = in->Uint16();
    glyph->bitmap.height = in->Uint16();
    if (in->failed) return Fail(parsed, "glyph record runs past the end of the file");
    if (!ReadPixels(in, glyph, swap, parsed)) return false;
  }
  return true;
}

}  // namespace

FontFileResult KDI_ParseFontFile(const uint8_t* data, size_t size, bool renderer_bgra, Font* font) {
  Parsed parsed{};
  parsed.result.status = kFontFileRead;
  ByteReader in{data, data ? size : 0, 0, false};

  size_t magic_length = in.Remaining() < size_t(kMagicLength) ? in.Remaining() : size_t(kMagicLength);
  // At most 11 of the 12 header bytes are filled and the rest were zeroed with parsed, so the text
  // is terminated even for a short file.
  memcpy(parsed.result.header, data, magic_length);
  int version = 0;
  if (magic_length == size_t(kMagicLength) && memcmp(data, "ZEB_Font_v", 10) == 0 && data[10] >= '1' &&
      data[10] <= '6')
    version = data[10] - '0';
  if (version == 0) {
    parsed.result.status = kFontFileBadHeader;
    return parsed.result;
  }
  // Steps over the 11 magic characters and the byte that follows them.
  in.position = kMagicLength + 1;
  if (in.position > in.size) {
    Fail(&parsed, "file ends inside the header");
    return parsed.result;
  }

  const uint8_t* encoding = in.data + in.position;
  // Searches at most 512 bytes, room for 511 characters and the zero, and no further than the end
  // of the data.
  size_t limit = in.Remaining() < size_t(kMaxEncodingLength + 1) ? in.Remaining() : size_t(kMaxEncodingLength + 1);
  const void* end = memchr(encoding, 0, limit);
  if (!end) {
    Fail(&parsed, "encoding name unterminated or longer than 511 characters");
    return parsed.result;
  }
  size_t encoding_length = size_t(static_cast<const uint8_t*>(end) - encoding);
  in.position += encoding_length + 1;
  bool utf8 = encoding_length == 5 && memcmp(encoding, "UTF-8", 5) == 0;

  // Declarators are initialised from left to right, so their order here is the order of the fields
  // in the file.
  int32_t baseline = in.Int32(), height = in.Int32(), line_height = in.Int32();
  if (in.failed) {
    Fail(&parsed, "file ends inside the header");
    return parsed.result;
  }
  // Versions 1 to 4 store B, G, R, A; 5 and 6 R, G, B, A.
  bool swap = (version <= 4) != renderer_bgra;
  // A version 3 file is swapped for an R, G, B, A renderer (true != false) and a version 6 file
  // for a B, G, R, A one (false != true); in the other two cases the bytes are already in order.
  bool read = version <= 5 ? ReadLegacyGlyphs(&in, version, utf8, swap, &parsed)
                           : ReadVersion6Glyphs(&in, swap, &parsed);
  if (!read) {
    // The table may be half filled at this point; the count was stored before the allocation, so
    // it matches the table's full size.
    KDI_FreeGlyphTable(parsed.glyphs, parsed.count);
    return parsed.result;
  }
  // Every glyph read from a file has a kerning row; those the file stores none for share zeros.
  int8_t* zeros = KDI_SharedKerningRow(parsed.glyphs, parsed.count);
  for (int32_t i = 0; i < parsed.count; ++i)
    if (!parsed.glyphs[i].kern) parsed.glyphs[i].kern = zeros;

  // Nothing can fail from here on, so this is the earliest point at which the old glyphs may be
  // given up.
  KDI_FreeGlyphTable(font->glyphs, font->glyph_count);
  font->glyphs = parsed.glyphs;
  font->glyph_count = parsed.count;
  font->utf8 = utf8;
  font->baseline = baseline;
  font->height = height;
  font->line_height = line_height;
  return parsed.result;
}

namespace {

// Low byte first. A negative offset arrives as its 16-bit pattern: -3 is 0xFFFD and is written as
// FD FF, which the reader's int16 cast turns back into -3.
void AppendU16(ByteBuffer* out, uint32_t value) {
  uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  KDI_ByteBufferAppend(out, bytes, 2);
}

void AppendPixels(ByteBuffer* out, const Bitmap* bitmap, bool renderer_bgra) {
  size_t count = size_t(bitmap->width) * size_t(bitmap->height);
  if (!bitmap->pixels) {
    // Sizes promise pixels: a glyph without them is written transparent.
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) KDI_ByteBufferAppend(out, kClear, 4);
    return;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(bitmap->pixels);
  if (!renderer_bgra) {
    KDI_ByteBufferAppend(out, bytes, count * 4);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes + i * 4;
    uint8_t rgba[4] = {p[2], p[1], p[0], p[3]};
    KDI_ByteBufferAppend(out, rgba, 4);
  }
}

}  // namespace

bool KDI_WriteFontFile(const Font* font, bool renderer_bgra, ByteBuffer* out, const char** problem) {
  int32_t count = font->glyphs ? font->glyph_count : 0;
  if (count < 0) count = 0;
  // Sizes are checked before the first append, so a refused font adds nothing to the buffer.
  for (int32_t i = 0; i < count; ++i) {
    const Bitmap* bitmap = &font->glyphs[i].bitmap;
    if (bitmap->width > 65535 || bitmap->height > 65535) {
      *problem = "a glyph image is larger than 65535 pixels";
      return false;
    }
  }
  // The length of 12 takes in the literal's terminating zero, which belongs to the format.
  KDI_ByteBufferAppend(out, "ZEB_Font_v6", kMagicLength + 1);
  const char* encoding = font->utf8 ? "UTF-8" : "LATIN-1";
  KDI_ByteBufferAppend(out, encoding, strlen(encoding) + 1);
  KDI_ByteBufferAppendInt32(out, font->baseline);
  KDI_ByteBufferAppendInt32(out, font->height);
  KDI_ByteBufferAppendInt32(out, font->line_height);
  KDI_ByteBufferAppendInt32(out, count);
  for (int32_t i = 0; i < count; ++i) {
    const Glyph* glyph = &font->glyphs[i];
    KDI_ByteBufferAppendInt32(out, int32_t(glyph->code));
    AppendU16(out, uint16_t(glyph->offset_y));
    AppendU16(out, uint16_t(glyph->offset_x));
    AppendU16(out, uint16_t(glyph->advance));
    // The shared row of zeros is what a glyph without kerning reads back as.
    uint8_t has_kerning = KDI_OwnsKerningRow(font, glyph) ? 1 : 0;
    KDI_ByteBufferAppend(out, &has_kerning, 1);
    if (has_kerning) KDI_ByteBufferAppend(out, glyph->kern, size_t(count));
    const Bitmap* bitmap = &glyph->bitmap;
    // Negative sizes are written as 0. The pixel condition below must agree with the one in
    // ReadPixels, or the reader would lose its place in the records after this one.
    int32_t width = bitmap->width > 0 ? bitmap->width : 0, height = bitmap->height > 0 ? bitmap->height : 0;
    AppendU16(out, uint32_t(width));
    AppendU16(out, uint32_t(height));
    if (width >= 1 && height >= 1) AppendPixels(out, bitmap, renderer_bgra);
  }
  // Single appends are not checked; the buffer's failed flag is looked at once, after the last of
  // them.
  if (out->failed) {
    *problem = "out of memory";
    return false;
  }
  return true;
}
