// The ".mft" reader and writer on files made by the fixture writer: every version's fields and
// byte order, large glyph tables, round trips, and files that are cut or lie about their sizes.
#include <gtest/gtest.h>

#include "font/font_file_format.h"
#include "font_test_support.h"

using namespace font_test;

namespace {

// One pixel by channel name. The helpers below turn it into file bytes or into the renderer's
// bytes, so both sides of a check start from the same values.
struct Rgba {
  uint8_t r, g, b, a;
};
// All eight values differ, so a swapped channel, a swapped pixel or a shift by one byte shows up
// in ExpectPixels.
const Rgba kPixels[2] = {{10, 20, 30, 40}, {50, 60, 70, 80}};

// A 2x1 glyph image in the file's byte order.
std::vector<uint8_t> FilePixels(bool file_bgra) {
  std::vector<uint8_t> bytes;
  for (const Rgba& p : kPixels) {
    // With file_bgra the two pixels become 30 20 10 40 70 60 50 80, otherwise 10 20 30 40 50 60 70
    // 80.
    if (file_bgra) {
      bytes.insert(bytes.end(), {p.b, p.g, p.r, p.a});
    } else {
      bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    }
  }
  return bytes;
}

// Fills in the same values for every version, even for fields an old version does not carry. The
// tests then state what the reader gives instead, such as advance 3 rather than 7 in versions 1
// and 2.
FontSpec SpecWithA(int version) {
  FontSpec spec;
  spec.version = version;
  GlyphSpec a;
  a.offset_x = -2, a.offset_y = 3, a.advance = 7, a.width = 2, a.height = 1;
  a.kern = std::vector<int8_t>(256, 0);
  a.kern['V'] = -3;
  // Files up to version 4 hold blue first and later ones red first. The fixture bytes have to
  // follow that, or ExpectPixels would find red and blue exchanged.
  a.pixels = FilePixels(version <= 4);
  spec.glyphs['A'] = a;
  GlyphSpec space;
  space.advance = 4;  // no image
  spec.glyphs[' '] = space;
  return spec;
}

// Compares the bytes as they lie in memory, which is the order the renderer sees. A failed null
// check leaves only this helper; the calling test goes on.
void ExpectPixels(const Glyph& g, bool renderer_bgra) {
  ASSERT_NE(g.bitmap.pixels, nullptr);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(g.bitmap.pixels);
  for (int i = 0; i < 2; ++i) {
    const Rgba& p = kPixels[i];
    // For pixel 0 a BGRA renderer expects 30 first and 10 third, an RGBA one 10 and 30. Green and
    // alpha keep their places in both orders.
    uint8_t first = renderer_bgra ? p.b : p.r, third = renderer_bgra ? p.r : p.b;
    EXPECT_EQ(bytes[i * 4 + 0], first) << "pixel " << i;
    EXPECT_EQ(bytes[i * 4 + 1], p.g);
    EXPECT_EQ(bytes[i * 4 + 2], third);
    EXPECT_EQ(bytes[i * 4 + 3], p.a);
  }
}

FontFileResult Parse(const Bytes& file, Font* font, bool renderer_bgra = true) {
  return KDI_ParseFontFile(file.data(), file.size(), renderer_bgra, font);
}

}  // namespace

TEST(FontFileFormat, EveryVersionReadsItsFieldsInBothPixelOrders) {
  struct Case {
    int version;
    int16_t offset_x, advance;
    bool kerning;
  };
  // Version 1 has no x offset, versions 1 and 2 advance by width + 1, kerning came with 4.
  const Case cases[] = {{1, 0, 3, false}, {2, -2, 3, false}, {4, -2, 7, true}, {5, -2, 7, true}, {6, -2, 7, true}};
  for (const Case& c : cases) {
    // Running both renderer orders against each file order covers reading the pixels as they stand
    // and reading them with red and blue exchanged.
    for (bool bgra : {true, false}) {
      SCOPED_TRACE("version " + std::to_string(c.version) + (bgra ? " BGRA" : " RGBA"));
      OwnedFont font;
      FontSpec spec = SpecWithA(c.version);
      ASSERT_EQ(Parse(WriteFontFile(spec), font.get(), bgra).status, kFontFileRead);
      EXPECT_FALSE(font->utf8);
      // SpecWithA sets none of these three line measures. They are the fixture's defaults and have
      // to change together with it.
      EXPECT_EQ(font->baseline, 10);
      EXPECT_EQ(font->height, 12);
      EXPECT_EQ(font->line_height, 14);
      EXPECT_EQ(font->glyph_count, 256);
      const Glyph& a = font->glyphs['A'];
      EXPECT_EQ(a.offset_x, c.offset_x);
      EXPECT_EQ(a.offset_y, 3);
      EXPECT_EQ(a.advance, c.advance);
      EXPECT_EQ(a.bitmap.width, 2);
      EXPECT_EQ(a.bitmap.height, 1);
      EXPECT_TRUE(a.bitmap.flags & KD_BITMAP_HAS_ALPHA);
      // For versions 1 and 2 the spec still holds -3 for 'V', yet the font must answer 0. The
      // check of 'W', the next entry, catches a row read one byte off.
      EXPECT_EQ(KDI_GlyphKerning(font.get(), &a, 'V'), c.kerning ? -3 : 0);
      EXPECT_EQ(KDI_GlyphKerning(font.get(), &a, 'W'), 0);
      ExpectPixels(a, bgra);
      // A glyph without an image keeps its advance (1 for old versions: width 0 + 1).
      const Glyph& space = font->glyphs[' '];
      EXPECT_EQ(space.bitmap.pixels, nullptr);
      EXPECT_EQ(space.advance, c.version <= 2 ? 1 : 4);
    }
  }
}

TEST(FontFileFormat, Version6TableOfThreeHundredUtf8Glyphs) {
  // The version is left to the fixture's default, which this test needs to be 6. With 300 glyphs
  // the table is larger than the 256 entries of a Latin-1 font.
  FontSpec spec;
  spec.encoding = "UTF-8";
  spec.glyph_count = 300;
  for (int i = 0; i < 300; ++i) {
    GlyphSpec g;
    g.code = 0x4E00 + uint32_t(i);
    g.advance = int16_t(i % 17);
    // Only the last record has an image and a kerning row, so it comes out right only if the
    // reader stepped over the 299 records before it correctly.
    if (i == 299) {
      g.width = 1, g.height = 1, g.pixels = {1, 2, 3, 4};
      g.kern = std::vector<int8_t>(300, 0);
      g.kern[298] = 5;
    }
    spec.glyphs[i] = g;
  }
  OwnedFont font;
  ASSERT_EQ(Parse(WriteFontFile(spec), font.get()).status, kFontFileRead);
  EXPECT_TRUE(font->utf8);
  ASSERT_EQ(font->glyph_count, 300);
  // Lookup goes by code, while the table and the kerning rows go by position: code 0x4F2B lies at
  // position 299, and its kerning is asked for position 298.
  const Glyph* last = KDI_FindGlyph(font.get(), 0x4E00 + 299);
  ASSERT_EQ(last, &font->glyphs[299]);
  EXPECT_EQ(last->advance, 299 % 17);
  EXPECT_EQ(KDI_GlyphKerning(font.get(), last, 298), 5);
  EXPECT_EQ(KDI_FindGlyph(font.get(), 'A'), nullptr);
}

// Programs read kern[p] straight from the Glyph record, so every glyph read from a file has a
// row; the glyphs a file stores no kerning for share one row of zeros (glyph count bytes for the
// whole font), and saving writes them back without a row.
TEST(FontFileFormat, GlyphsWithoutStoredKerningShareOneRowOfZeros) {
  for (int version : {1, 2, 3, 6}) {
    SCOPED_TRACE("version " + std::to_string(version));
    FontSpec spec = SpecWithA(version);
    if (version < 4) spec.glyphs['A'].kern.clear();
    OwnedFont font;
    ASSERT_EQ(Parse(WriteFontFile(spec), font.get()).status, kFontFileRead);
    // The spec describes no glyph 0, so its row must be the shared one and can serve as the
    // reference for the others.
    const int8_t* shared = font->glyphs[0].kern;
    ASSERT_NE(shared, nullptr);
    for (int i = 0; i < 256; ++i) {
      if (i == 'A' && version == 6) continue;
      ASSERT_EQ(font->glyphs[i].kern, shared) << i;
    }
    for (int p = 0; p < 256; ++p) ASSERT_EQ(shared[p], 0) << p;
    if (version == 6) {
      EXPECT_NE(font->glyphs['A'].kern, shared);
      EXPECT_EQ(font->glyphs['A'].kern['V'], -3);
    }

    ByteBuffer saved{};
    const char* problem = nullptr;
    ASSERT_TRUE(KDI_WriteFontFile(font.get(), true, &saved, &problem));
    // The limit is 4864 bytes. Rows for all 256 glyphs would take 65536 bytes by themselves, while
    // the one real row of version 6 adds 256.
    EXPECT_LT(saved.size, size_t(256 * 15 + 1024));  // 15-byte records: rows of zeros are not written
    OwnedFont copy;
    FontFileResult result = KDI_ParseFontFile(saved.data, saved.size, true, copy.get());
    // The saved bytes are gone before the copy is checked, so the parsed font must not point into
    // the buffer it was read from.
    KDI_ByteBufferFree(&saved);
    ASSERT_EQ(result.status, kFontFileRead);
    EXPECT_EQ(copy->glyphs[0].kern, copy->glyphs[255].kern);
    EXPECT_EQ(KDI_GlyphKerning(copy.get(), &copy->glyphs['A'], 'V'), version == 6 ? -3 : 0);
  }
}

TEST(FontFileFormat, SavedFontReadsBackTheSame) {
  for (bool bgra : {true, false}) {
    SCOPED_TRACE(bgra ? "BGRA" : "RGBA");
    OwnedFont source;
    ASSERT_EQ(Parse(WriteFontFile(SpecWithA(4)), source.get(), bgra).status, kFontFileRead);
    // Set by hand so that the comparison of codes below includes a known one, whatever the version
    // 4 reader stored there.
    source->glyphs['A'].code = 'A';
    ByteBuffer saved{};
    const char* problem = nullptr;
    ASSERT_TRUE(KDI_WriteFontFile(source.get(), bgra, &saved, &problem));
    // The source came from a version 4 file, but saving writes version 6. The 20 bytes are two
    // texts with their end zeros, 12 and 8 long, which is why memcmp is used and not a string
    // comparison.
    EXPECT_EQ(memcmp(saved.data, "ZEB_Font_v6\0LATIN-1\0", 20), 0);

    OwnedFont copy;
    FontFileResult result = KDI_ParseFontFile(saved.data, saved.size, bgra, copy.get());
    KDI_ByteBufferFree(&saved);
    ASSERT_EQ(result.status, kFontFileRead);
    EXPECT_EQ(copy->glyph_count, 256);
    EXPECT_EQ(copy->line_height, 14);
    for (int i = 0; i < 256; ++i) {
      const Glyph &a = source->glyphs[i], &b = copy->glyphs[i];
      ASSERT_EQ(a.code, b.code) << i;
      ASSERT_EQ(a.advance, b.advance) << i;
      ASSERT_EQ(a.offset_x, b.offset_x) << i;
      ASSERT_EQ(a.bitmap.width, b.bitmap.width) << i;
      for (int p = 0; p < 256; ++p) ASSERT_EQ(KDI_GlyphKerning(source.get(), &a, p), KDI_GlyphKerning(copy.get(), &b, p));
    }
    ExpectPixels(copy->glyphs['A'], bgra);
  }
}

TEST(FontFileFormat, CutFilesAreRefusedAndLeaveTheFontAsItWas) {
  for (int version : {1, 4, 5, 6}) {
    Bytes file = WriteFontFile(SpecWithA(version));
    OwnedFont font;
    // A glyph with an image is in place before parsing, so the loop can see whether a refused file
    // has touched the font.
    font.Set('Q', 9, 1, 1);
    // Every cut through the header and the first records, then a spread over the rest.
    for (size_t length = 0; length < file.size(); length += length < 2000 ? 1 : 61) {
      FontFileResult result = KDI_ParseFontFile(file.data(), length, true, font.get());
      ASSERT_NE(result.status, kFontFileRead) << "version " << version << " cut at " << length;
      // The version name is 11 characters long. A shorter cut leaves no known header; from 11 on
      // the name is recognised and the missing rest, beginning with its end zero, counts as
      // damage.
      ASSERT_EQ(result.status, length < 11 ? kFontFileBadHeader : kFontFileDamaged) << length;
      ASSERT_EQ(font->glyphs['Q'].advance, 9);
      ASSERT_NE(font->glyphs['Q'].bitmap.pixels, nullptr);
    }
  }
}

TEST(FontFileFormat, HostileSizesAreDamagedFonts) {
  struct Case {
    const char* what;
    Bytes file;
  };
  // An empty version 6 font whose count then claims 2^31 - 1 glyphs.
  FontSpec empty;
  empty.glyph_count = 0;
  Bytes count_only = WriteFontFile(empty);
  // The count lies in bytes 32 to 35, lowest byte first, so FF FF FF 7F reads as 0x7FFFFFFF. A
  // change to the fields before it moves these offsets.
  count_only[32] = count_only[33] = count_only[34] = 0xFF, count_only[35] = 0x7F;
  FontSpec negative;
  negative.glyph_count = -5;
  FontSpec big_image = SpecWithA(6);
  // 60000 x 60000 pixels of 4 bytes are 14.4 billion bytes, more than 32 bits can hold, while the
  // file still carries the 8 bytes of the 2x1 image.
  big_image.glyphs['A'].width = 60000;
  big_image.glyphs['A'].height = 60000;
  Bytes unterminated = {'Z', 'E', 'B', '_', 'F', 'o', 'n', 't', '_', 'v', '6', 0};
  // After a valid version name come 600 characters and no zero, so the search for the end of the
  // encoding name must stop at the end of the file.
  unterminated.insert(unterminated.end(), 600, 'x');
  const Case cases[] = {{"glyph count beyond the file", count_only},
                        {"negative glyph count", WriteFontFile(negative)},
                        {"image larger than the file", WriteFontFile(big_image)},
                        {"encoding without end", unterminated}};
  for (const Case& c : cases) {
    OwnedFont font;
    FontFileResult result = Parse(c.file, font.get());
    EXPECT_EQ(result.status, kFontFileDamaged) << c.what;
    EXPECT_NE(result.problem, nullptr) << c.what;
    // The font keeps the 256 glyphs it started with; a refused count must not reach it.
    EXPECT_EQ(font->glyph_count, 256) << c.what;
  }
  OwnedFont font;
  // A well-formed name of an unknown version is a bad header, not damage, and the result hands the
  // name back for the message.
  Bytes other = {'Z', 'E', 'B', '_', 'F', 'o', 'n', 't', '_', 'v', '7', 0};
  FontFileResult result = Parse(other, font.get());
  EXPECT_EQ(result.status, kFontFileBadHeader);
  EXPECT_STREQ(result.header, "ZEB_Font_v7");
}
