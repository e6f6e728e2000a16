// Font generation from descriptions: bitmap glyph sources cut into glyphs, the choice of picture
// by scale, kerning from glyph shapes, the glyph table of UTF-8 fonts from strings files, and
// TrueType sources rasterised from Debian's fonts and from a bitmap-only file made here.
#include <gtest/gtest.h>

#include <algorithm>

#include "font/font_generation.h"
#include "font_source_test_support.h"
#include "font_test_support.h"
#include "harness/bitmap_only_font.h"

using namespace font_test;

namespace {

// Holds the in-memory files and the font made from them. The font's name decides what is read:
// "fonts/test" leads to "fonts/test.xml", and pictures and TrueType files named there are looked
// up in "fonts/". The index operator takes a table position, which equals the character code only
// in a 256-glyph font.
struct Generated {
  MemoryFontSources sources;
  OwnedFont font;
  explicit Generated(const char* name = "fonts/test") { font->name = strdup(name); }
  bool Run(double scale = 1.0) { return KDI_GenerateFontFrom(sources.get(), font.get(), scale); }
  const Glyph& operator[](int i) { return font->glyphs[i]; }
};

// A description of a bitmap font: settings lines, then the glyph nodes.
std::string BitmapDescription(const std::vector<std::string>& settings, const std::vector<std::string>& glyphs) {
  // The order of the glyph nodes matters: they take the blocks of the picture from left to right.
  return Description({{"settings", settings}, {"glyphs", glyphs}});
}

TEST(FontGeneration, FailuresNameTheirReason) {
  struct Case {
    const char* description;  // null: no file
    bool picture;
    const char* reported;
  } cases[] = {
      {nullptr, false, "'fonts/test.xml': Database not found or doesn't contain any arrays."},
      {"<?xml?>\n<DATA>\n</DATA>\n", false, "Database not found or doesn't contain any arrays."},
      {"<?xml?>\n<DATA>\n<array id=\"other\">\n<node id=\"a\"/>\n</array>\n</DATA>\n", false,
       "Array 'settings' is missing or has bad parms"},
      {"<?xml?>\n<DATA>\n<array id=\"settings\">\n<node id=\"INPUT\" bitmap=\"missing.png\"/>\n</array>\n</DATA>\n",
       false, "Unable to open image file 'missing.png'. Make sure the file 'fonts/missing.png' exist."},
      {"<?xml?>\n<DATA>\n<array id=\"settings\">\n<node id=\"INPUT\" bitmap=\"g.png\"/>\n</array>\n</DATA>\n", true,
       "Array 'glyphs' is missing or has bad parms"},
  };
  for (const Case& c : cases) {
    Generated g;
    // Without a description nothing is added, so the first case meets a missing file. Its message
    // carries the file name in front of the text that the second case expects for a file without
    // arrays.
    if (c.description) g.sources.AddFile("fonts/test.xml", c.description);
    // Only the last case has its picture. Without it generation would stop at the missing image
    // and never get to the missing 'glyphs' array.
    if (c.picture) g.sources.AddPicture("fonts/g.png", Draw({"#"}));
    EXPECT_FALSE(g.Run()) << c.reported;
    EXPECT_EQ(g.sources.Reported(c.reported), 1) << g.sources.Reports();
  }
}

TEST(FontGeneration, DescriptionWithoutSourceGivesEmptyFont) {
  Generated g;
  g.sources.AddFile("fonts/test.xml", Description({{"settings", {"id=\"INPUT\" size_px=\"30\""}}}));
  ASSERT_TRUE(g.Run());
  EXPECT_EQ(g.font->glyph_count, 256);
  EXPECT_EQ(g.font->height, 0);
  // The baseline lies 2 above the font height, also when that height is 0; the DejaVu test below
  // checks the same relation on a real font.
  EXPECT_EQ(g.font->baseline, -2);
  EXPECT_EQ(g.font->line_height, 0);
}

TEST(FontGeneration, ParseInputScale) {
  // The scale is what follows '@': a number with an optional 'x' in either case, or a fraction, so
  // "1/2" gives 0.5. An id without '@' means 1 and gives no warning.
  struct Case {
    const char* id;
    double scale;
    bool warns;  // ids that read as 0, infinity or nothing fall back to 1
  } cases[] = {{"INPUT", 1.0, false},     {"INPUT@2x", 2.0, false}, {"INPUT@1/2", 0.5, false},
               {"INPUT@1.5X", 1.5, false}, {"SETTINGS", 1.0, false}, {"INPUT@0x", 1.0, true},
               {"INPUT@1/0", 1.0, true},  {"INPUT@0/0", 1.0, true}, {"INPUT@big", 1.0, true}};
  for (const Case& c : cases) {
    MemoryFontSources sources;
    EXPECT_DOUBLE_EQ(ParseInputScale(sources.get(), c.id), c.scale) << c.id;
    EXPECT_EQ(sources.Reported("has no usable scale"), c.warns ? 1 : 0) << c.id;
  }
}

// Pictures drawn for scales 1, 2 and 4: one glyph filling the picture, 8 pixels wide per unit.
TEST(FontGeneration, PicksAndResizesTheInputClosestToTheScale) {
  // The glyph is 8 pixels wide per unit of scale whichever picture is chosen, so output 3 gives 24
  // and output 0.5 gives 4. The choice is logged only if no input has exactly the output scale.
  struct Case {
    const char* output;
    int32_t width;  // of the glyph, after resizing
    bool selection_logged;
  } cases[] = {{"2", 16, false}, {"3", 24, true}, {"0.5", 4, true}, {"5", 40, true}};
  for (const Case& c : cases) {
    Generated g;
    g.sources.AddFile("fonts/test.xml",
                      BitmapDescription({"id=\"INPUT\" bitmap=\"g1.png\"", "id=\"INPUT@2x\" bitmap=\"g2.png\"",
                                         "id=\"INPUT@4x\" bitmap=\"g4.png\"",
                                         std::string("id=\"OUTPUT\" scale=\"") + c.output + "\""},
                                        {"id=\"65\""}));
    // Each picture is a single solid block of 8 by 4 pixels times its unit, so the one glyph node
    // takes all of it.
    for (int unit : {1, 2, 4})
      g.sources.AddPicture("fonts/g" + std::to_string(unit) + ".png",
                           Draw(std::vector<std::string>(size_t(4 * unit), std::string(size_t(8 * unit), '#'))));
    ASSERT_TRUE(g.Run()) << c.output << g.sources.Reports();
    EXPECT_EQ(g['A'].bitmap.width, c.width) << c.output;
    EXPECT_EQ(g.sources.Reported("Selecting bitmap input"), c.selection_logged ? 1 : 0) << c.output;
  }
}

// An input drawn for a tiny scale would be enlarged beyond any picture size: refused and named
// with the largest size, never converted past the int range.
TEST(FontGeneration, TinyInputScaleIsRefusedBeforeResizing) {
  // Output 0.005 is nearer to 1e-12 than to 1, so the tiny input is chosen. Its factor is 0.005 /
  // 1e-12 = 5e9, which would turn 2 pixels into 1e10, far above 2147483647.
  Generated g;
  g.sources.AddFile("fonts/test.xml",
                    BitmapDescription({"id=\"INPUT@1e-12\" bitmap=\"g.png\"", "id=\"INPUT\" bitmap=\"g.png\"",
                                       "id=\"OUTPUT\" scale=\"0.005\""},
                                      {"id=\"65\""}));
  g.sources.AddPicture("fonts/g.png", Draw({"##", "##"}));
  EXPECT_FALSE(g.Run());
  EXPECT_EQ(g.sources.Reported("Unable to resize font 'fonts/test' input bitmap to 2147483647x2147483647."), 1)
      << g.sources.Reports();
}

TEST(FontGeneration, OutputScaleOutOfRangeFallsBackToOne) {
  // The values cover a number above the range, infinity, a value that is no number, and zero. Each
  // is reported once, and generation still succeeds as if the scale were 1.
  for (const char* output : {"20", "1/0", "0/0", "0"}) {
    Generated g;
    g.sources.AddFile("fonts/test.xml",
                      BitmapDescription({"id=\"INPUT\" bitmap=\"g.png\"", "id=\"SPACING\" value=\"3\"",
                                         std::string("id=\"OUTPUT\" scale=\"") + output + "\""},
                                        {"id=\"65\""}));
    g.sources.AddPicture("fonts/g.png", Draw({"##", "##"}));
    ASSERT_TRUE(g.Run()) << output;
    EXPECT_EQ(g.sources.Reported("is invalid. Use values > 0 and < 10."), 1) << output;
    // Spacing 3 at scale 1: 3.3 truncated.
    EXPECT_EQ(g['A'].advance, 2 + 3) << output;
    EXPECT_EQ(g['A'].bitmap.width, 2) << output;
  }
}

// What one cut glyph should look like. The code doubles as the table index, and offset_y counts
// from the first row of the picture that has any pixels, not from its top edge.
struct GlyphExpect {
  int code;
  int width, height, offset_y, advance;
};

TEST(FontGeneration, ReadBitmapGlyphs) {
  // In the rows '#' is solid and '.' is empty; empty columns separate the blocks. In the first
  // case the blocks are column 0, column 2 and columns 5 to 6. Span 2 joins the first two with
  // their gap to width 3, 65 gets the last, and 66 takes none.
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> nodes;
    // Too many blocks is only reported and reading succeeds, while too few blocks or an empty
    // picture makes it fail. Failing cases list no glyphs, so nothing is asserted about what was
    // stored before the failure.
    bool ok;
    std::vector<GlyphExpect> glyphs;
    std::vector<std::string> reports;
  } cases[] = {
      {"span 2 takes both strokes and the gap, span 0 no block",
       {"#.#..##", "#.#..##"},
       {"id=\"34\" span=\"2\"", "id=\"65\"", "id=\"66\" span=\"0\" spacing=\"2\""},
       true,
       {{34, 3, 2, 0, 4}, {65, 2, 2, 0, 3}, {66, 0, 0, 0, 3}},
       {}},
      {"ids outside 32..255 use no block",
       {"#.##"},
       {"id=\"31\"", "id=\"65\"", "id=\"256\"", "id=\"66\"", "spacing=\"1\""},
       true,
       {{65, 1, 1, 0, 2}, {66, 2, 1, 0, 3}},
       {"Glyph #0 index 31 is out of bounds", "Glyph #2 index 256 is out of bounds",
        "No id defined for glyph #4 in font 'fonts/test'"}},
      {"offset from the first non-empty row of the picture",
       {"...", "#..", "#.#", "..#"},
       {"id=\"65\"", "id=\"66\""},
       true,
       {{65, 1, 2, 0, 2}, {66, 1, 2, 1, 2}},
       {}},
      {"one block too many", {"#.#.#"}, {"id=\"65\"", "id=\"66\""}, true, {{65, 1, 1, 0, 2}, {66, 1, 1, 0, 2}},
       {"Input bitmap for 'fonts/test' has 1 unused pixel blocks"}},
      {"one block too few, the picture ending at the block",
       {"#.#"},
       {"id=\"65\"", "id=\"66\"", "id=\"67\""},
       false,
       {},
       {"Input bitmap for 'fonts/test' contains 1 glyphs LESS than the XML definition file!"}},
      {"one block too few, transparent columns after it",
       {"#.#.."},
       {"id=\"65\"", "id=\"66\"", "id=\"67\""},
       false,
       {},
       {"Sanity check failed for glyph (3/3): glyph_end_y <= glyph_start_y (1 <= 1). X0=4 X1=5."}},
      {"no pixels", {"..."}, {"id=\"65\""}, false, {}, {"No pixels found in font 'fonts/test' input bitmap."}},
  };
  for (const Case& c : cases) {
    Generated g;
    g.sources.AddFile("glyphs.xml", Description({{"glyphs", c.nodes}}));
    const DatamanDatabase* db = KDI_DatamanGetDatabase(g.sources.get()->registry, "glyphs.xml");
    // The image below borrows these pixels, so the picture has to stay alive until the glyphs are
    // cut.
    Picture p = Draw(c.rows);
    Bitmap image{};
    image.pixels = p.pixels.data();
    image.width = p.width;
    image.height = p.height;
    image.flags = KD_BITMAP_HAS_ALPHA;
    // Calls the cutting step directly, without settings or scaling. Expected advances are the
    // width plus 1 plus the node's own spacing: glyph 34 gives 3 + 1 = 4, and glyph 66 with no
    // block gives 0 + 1 + 2 = 3.
    EXPECT_EQ(ReadBitmapGlyphs(g.sources.get(), g.font.get(), &image, KDI_DatamanFindArray(db, "glyphs"), 1, 1.0f), c.ok)
        << c.what;
    for (const GlyphExpect& e : c.glyphs) {
      const Glyph& glyph = g[e.code];
      EXPECT_EQ(glyph.bitmap.width, e.width) << c.what << " glyph " << e.code;
      EXPECT_EQ(glyph.bitmap.height, e.height) << c.what << " glyph " << e.code;
      EXPECT_EQ(glyph.offset_y, e.offset_y) << c.what << " glyph " << e.code;
      EXPECT_EQ(glyph.advance, e.advance) << c.what << " glyph " << e.code;
    }
    for (const std::string& report : c.reports) EXPECT_EQ(g.sources.Reported(report), 1) << c.what << g.sources.Reports();
    // A case that expects no reports must also raise no popup; reports of other kinds are not
    // checked here.
    if (c.reports.empty()) {
      EXPECT_EQ(g.sources.Reported("popup:"), 0) << c.what << g.sources.Reports();
    }
  }
}

// Glyphs of the given width with solid pixels in columns from..to of every row (3 rows).
void Bar(OwnedFont& font, int index, int width, int from, int to, uint32_t alpha = 255) {
  // The advance equals the width, and columns outside the bar stay fully transparent. The
  // distances expected below come from these empty columns.
  Glyph& g = font.Set(index, int16_t(width), width, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < width; ++x) g.bitmap.pixels[y * width + x] = x >= from && x <= to ? alpha << 24 | 0xFFFFFF : 0;
}

TEST(FontGeneration, KernDistanceFromFacingEdges) {
  // The distance is minus the free columns between the two solid edges. With width 8, a left bar
  // ending at column 5 leaves 2 and a right bar starting at 3 leaves 3, giving -5. In the second
  // case 3 + 3 = 6 is held to width - 1 = 3.
  struct Case {
    const char* what;
    int width, left_from, left_to, right_from, right_to;
    uint32_t left_edge_alpha;  // alpha of the left glyph's last solid column
    int32_t distance;
  } cases[] = {
      {"gaps 2 and 3", 8, 0, 5, 3, 7, 255, -5},
      {"gaps 3 and 3 capped at width - 1", 4, 0, 0, 3, 3, 255, -3},
      {"alpha 191 is not solid", 8, 0, 7, 0, 7, 191, -1},
      {"alpha 192 is solid", 8, 0, 7, 0, 7, 192, 0},
  };
  for (const Case& c : cases) {
    OwnedFont font;
    Bar(font, 'A', c.width, c.left_from, c.left_to);
    Bar(font, 'B', c.width, c.right_from, c.right_to);
    // Repaints the left glyph's last solid column. At a threshold of 0.75 the limit is 0.75 x 255
    // = 191.25, so alpha 191 counts as empty and opens a gap of 1, while 192 still closes it.
    for (int y = 0; y < 3; ++y) font->glyphs['A'].bitmap.pixels[y * c.width + c.left_to] = c.left_edge_alpha << 24;
    EXPECT_EQ(KernDistance(font.get(), 'A', 'B', 0.75f), c.distance) << c.what;
  }
  OwnedFont font;
  Bar(font, 'A', 8, 0, 7);
  EXPECT_EQ(KernDistance(font.get(), 'A', 'C', 0.75f), 0) << "a glyph without image";

  // Rows are compared where they lie on the line: 'D' touches its right edge only in its top
  // row, 'E' (two rows lower) touches its left edge everywhere, so they never come close.
  Bar(font, 'D', 4, 3, 3);
  // Clears the second and third row of 'D', which start at pixels 4 and 8 of the 4-wide image, and
  // leaves the top row's right pixel.
  for (int x = 0; x < 4; ++x) font->glyphs['D'].bitmap.pixels[4 + x] = font->glyphs['D'].bitmap.pixels[8 + x] = 0;
  Bar(font, 'E', 4, 0, 0);
  font->glyphs['E'].offset_y = 2;
  EXPECT_EQ(KernDistance(font.get(), 'D', 'E', 0.75f), -3);
  font->glyphs['E'].offset_y = 0;
  EXPECT_EQ(KernDistance(font.get(), 'D', 'E', 0.75f), 0);
}

TEST(FontGeneration, SpaceHyphenAndUnderscoreNeverKern) {
  OwnedFont font;
  MemoryFontSources sources;
  for (int c : {' ', '-', '_', 'A'}) {
    // All four glyphs get the same shape with 2 free columns on the right, so a 0 for the three
    // excluded characters comes from the rule and not from their pixels.
    Bar(font, c, 8, 0, 5);
    // Kerning values are written into rows the glyphs already have, so the test supplies them,
    // zeroed and with one entry for each of the 256 characters.
    font->glyphs[c].kern = static_cast<int8_t*>(calloc(256, 1));
  }
  KDI_DetermineKernPairs(sources.get(), font.get(), 0, 0.75f);
  EXPECT_EQ(font->glyphs['A'].kern['A'], -2);
  for (int c : {' ', '-', '_'}) {
    // The exclusion works both ways: as the entry in another glyph's row and as the glyph that
    // owns the row.
    EXPECT_EQ(font->glyphs['A'].kern[c], 0) << c;
    EXPECT_EQ(font->glyphs[c].kern['A'], 0) << c;
  }
  // Padding beyond what a kerning byte holds is reported (and stored anyway).
  KDI_DetermineKernPairs(sources.get(), font.get(), 125, 0.75f);
  EXPECT_GE(sources.Reported("Sanity check fail: KDI_DetermineKernPairs for chars #65 and #65 has too large padding (-2)"), 1);
}

TEST(FontGeneration, DisableAutokernIsAWholeWord) {
  EXPECT_TRUE(KDI_HasTagWord("BIG, DISABLE_AUTOKERN", "DISABLE_AUTOKERN"));
  // The first match is only the start of a longer word, so the search has to go on to the whole
  // word behind it. Both ", " and ";" separate words.
  EXPECT_TRUE(KDI_HasTagWord("DISABLE_AUTOKERNING;DISABLE_AUTOKERN", "DISABLE_AUTOKERN"));
  EXPECT_FALSE(KDI_HasTagWord("DISABLE_AUTOKERNING", "DISABLE_AUTOKERN"));
  EXPECT_FALSE(KDI_HasTagWord("XDISABLE_AUTOKERN", "DISABLE_AUTOKERN"));

  Generated g;
  g.sources.AddFile("fonts/test.xml",
                    BitmapDescription({"id=\"INPUT\" bitmap=\"g.png\""},
                                      {"id=\"65\"", "id=\"66\" tags=\"BIG, DISABLE_AUTOKERN\"",
                                       "id=\"67\" tags=\"DISABLE_AUTOKERNING\""}));
  // Faint edges ('5', below the threshold) leave every pair of these glyphs 2 pixels to close.
  g.sources.AddPicture("fonts/g.png", Draw({"5##5.5##5.5##5", "5##5.5##5.5##5"}));
  ASSERT_TRUE(g.Run()) << g.sources.Reports();
  ASSERT_NE(g['A'].kern, nullptr);
  EXPECT_EQ(g['A'].kern['A'], -2);
  EXPECT_EQ(g['C'].kern['A'], -2);  // a longer word disables nothing
  EXPECT_EQ(g['A'].kern['C'], -2);
  // The tag on 'B' clears its whole row, and the next check covers its entry in the rows of the
  // others. Pairs without 'B' keep their -2.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(g['B'].kern[i], 0) << i;
  for (int c : {'A', 'C'}) EXPECT_EQ(g[c].kern['B'], 0) << c;
}

TEST(FontGeneration, FaintAlphaIsCut) {
  Bitmap bitmap{};
  uint32_t pixels[] = {0x04123456u, 0x05123456u, 0xFF000000u};
  bitmap.pixels = pixels;
  bitmap.width = 3;
  bitmap.height = 1;
  // The limit itself is cut: alpha 4 becomes 0 and 5 stays. The colour bits of a cut pixel are
  // left as they were.
  CutFaintAlpha(&bitmap, 4);
  EXPECT_EQ(pixels[0], 0x00123456u);
  EXPECT_EQ(pixels[1], 0x05123456u);
  EXPECT_EQ(pixels[2], 0xFF000000u);
}

TEST(FontGeneration, RasterBitmapsAreReadWithTheirPitchAndMode) {
  // The 9 at the end of each row is filler. It must not turn up in the coverage, which is packed
  // without gaps.
  const uint8_t grey[] = {1, 2, 9, 3, 4, 9};  // 2x2, pitch 3
  // One bit per pixel, highest bit first: 0xA0 starts with 1 0 1 and 0x40 with 0 1 0. The second
  // byte of each row is filler.
  const uint8_t mono[] = {0xA0, 0x00, 0x40, 0x00};  // 3x2, pitch 2
  // The raster lists rows, width, pitch, mode and buffer. With a negative pitch the buffer still
  // points to its first byte, but that row is the bottom one, so 1 2 3 4 in memory comes out as 3
  // 4 1 2.
  struct Case {
    const char* what;
    RasterBitmap raster;
    bool ok;
    std::vector<uint8_t> coverage;
  } cases[] = {
      {"grey, pitch wider than the row", {2, 2, 3, kRasterGrey, grey}, true, {1, 2, 3, 4}},
      {"grey, negative pitch: bottom row first", {2, 2, -3, kRasterGrey, grey}, true, {3, 4, 1, 2}},
      {"mono expanded to 0 and 255", {2, 3, 2, kRasterMono, mono}, true, {255, 0, 255, 0, 255, 0}},
      {"pitch narrower than a row", {2, 2, 1, kRasterGrey, grey}, false, {}},
      {"other pixel modes", {2, 2, 3, 5, grey}, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> coverage;
    EXPECT_EQ(KDI_CoverageFromRaster(c.raster, &coverage), c.ok) << c.what;
    // The coverage is compared only after success; what a refused raster leaves in the vector is
    // not promised.
    if (c.ok) {
      EXPECT_EQ(coverage, c.coverage) << c.what;
    }
  }
}

// Keeps the table order, so a comparison with an expected list also checks sorting and duplicates.
std::vector<uint32_t> Codes(const Font* font) {
  std::vector<uint32_t> codes;
  for (int32_t i = 0; i < font->glyph_count; ++i) codes.push_back(font->glyphs[i].code);
  return codes;
}

TEST(FontGeneration, StringsFileGivesTheCharactersItUses) {
  Generated g;
  // The entries cover a source text with a translation, an entry whose id stands in for the
  // missing source text, and a translation cut in the middle of a three-byte character. The second
  // array adds the euro sign and an empty id.
  g.sources.AddFile("lang.xml", Description({{"STRINGS",
                                              {"id=\"k1\" from=\"Hi #1\" to=\"caf\xC3\xA9\"",
                                               "id=\"%\" to=\"\xF0\x9F\x98\x80\"",
                                               "id=\"k3\" from=\"x\" to=\"ab\xE2\x82\""}},
                                             {"additional_utf_characters", {"id=\"\xE2\x82\xAC\"", "id=\"\""}}}));
  const DatamanDatabase* db = KDI_DatamanGetDatabase(g.sources.get()->registry, "lang.xml");
  ASSERT_TRUE(KDI_CreateFontGlyphsArrayFromStrings(g.sources.get(), g.font.get(), "lang.xml",
                                                   KDI_DatamanFindArray(db, "additional_utf_characters")));
  EXPECT_TRUE(g.font->utf8);
  std::vector<uint32_t> codes = Codes(g.font.get());
  // Ascending: code 0 (the empty id), the source texts' space, '#' and '%', the fixed set, é, €.
  std::vector<uint32_t> expected = {0, ' ', '!', '"', '#', '$', '%'};
  for (uint32_t c : {'&', '\'', '(', ')', '*', '+', ',', '-', '.', '/'}) expected.push_back(c);
  for (uint32_t c = '0'; c <= '9'; ++c) expected.push_back(c);
  // ':' and ';' are skipped between the digits and '<', since no text here uses them and they are
  // not in the fixed set. The same goes for '@' and the brackets further on.
  for (uint32_t c : {'<', '=', '>', '?'}) expected.push_back(c);
  for (uint32_t c = 'A'; c <= 'Z'; ++c) expected.push_back(c);
  expected.push_back('\\');
  expected.push_back('_');
  for (uint32_t c = 'a'; c <= 'z'; ++c) expected.push_back(c);
  expected.push_back(0xE9);
  expected.push_back(0x20AC);
  // Characters that occur in several texts, such as 'a', must appear only once, and the order must
  // be ascending.
  EXPECT_EQ(codes, expected);
  // U+1F600 lies beyond the table; the cut sequence at the end of "ab" adds nothing.
  EXPECT_EQ(g.sources.Reported("UTF32 128512 out of range in KDI_CreateFontGlyphsArrayFromStrings in translation '%'"), 1);
}

TEST(FontGeneration, MissingStringsFileLeavesAnEmptyUtf8Font) {
  Generated g;
  // The font starts with 256 glyphs, so a count of 0 shows that the old table is dropped and the
  // font switched to UTF-8 even though the call fails.
  EXPECT_FALSE(KDI_CreateFontGlyphsArrayFromStrings(g.sources.get(), g.font.get(), "none.xml", nullptr));
  EXPECT_TRUE(g.font->utf8);
  EXPECT_EQ(g.font->glyph_count, 0);
}

// --- TrueType -------------------------------------------------------------------------

class TrueTypeGeneration : public ::testing::Test {
 protected:
  void AddFont(const char* name, const char* system_path) {
    // A failed assertion here only leaves the helper. The test itself goes on and then fails when
    // it runs without the font.
    ASSERT_TRUE(g_.sources.AddTrueType(name, system_path))
        << system_path << " is missing: scripts/setup.sh installs the Debian font packages";
  }
  // The test framework builds a new fixture for each test, so neither files nor fonts carry over
  // from one test to the next.
  Generated g_;
};

TEST_F(TrueTypeGeneration, Latin1FontFromDejaVu) {
  AddFont("fonts/DejaVuSans.ttf", kDejaVuSans);
  // No size is given, so this also fixes the default of 22 pixels: the space is 22 x 0.4 = 8.8,
  // cut to 8.
  g_.sources.AddFile("fonts/test.xml", Description({{"settings", {"id=\"INPUT\" ttf=\"DejaVuSans.ttf\""}}}));
  ASSERT_TRUE(g_.Run()) << g_.sources.Reports();
  EXPECT_FALSE(g_.font->utf8);
  EXPECT_EQ(g_.font->glyph_count, 256);
  EXPECT_EQ(g_[' '].advance, 8);  // 22 x 0.4
  const Glyph& a = g_['A'];
  ASSERT_NE(a.bitmap.pixels, nullptr);
  // Without a SPACING setting nothing is added, so the advance is just the width of the image.
  EXPECT_EQ(a.advance, a.bitmap.width);
  EXPECT_EQ(a.bitmap.pixels[a.bitmap.width / 2] | 0xFF000000u, 0xFFFFFFFFu);  // white coverage
  EXPECT_GT(a.offset_y, 0);
  EXPECT_EQ(g_.font->baseline, g_.font->height - 2);
  EXPECT_LT(g_['V'].kern['A'], 0);  // automatic kerning
  // A space gets no automatic kerning here either, as in the test on drawn bars above.
  EXPECT_EQ(g_['A'].kern[' '], 0);
  // Kerning sits in the row of the glyph that follows: in "LT" the bar of the T reaches over the
  // open side of the L; in "TL" the bar meets the L's stem.
  EXPECT_LT(g_['T'].kern['L'], -3);
  EXPECT_GT(g_['L'].kern['T'], -2);
}

TEST_F(TrueTypeGeneration, Utf8FontFromStringsFile) {
  AddFont("fonts/DejaVuSans.ttf", kDejaVuSans);
  // A strings path that climbs out of the description's folder is taken from where that lies.
  g_.sources.AddFile("lang/en.xml", Description({{"STRINGS", {"id=\"a\" from=\"go on\" to=\"caf\xC3\xA9\""}}}));
  // The path "../lang/en.xml" starts from "fonts/", where the description lies, and so reaches the
  // file stored as "lang/en.xml".
  g_.sources.AddFile("fonts/test.xml",
                     Description({{"settings",
                                   {"id=\"INPUT\" ttf=\"DejaVuSans.ttf\" strings=\"../lang/en.xml\"",
                                    "id=\"SPACING\" value=\"2\""}},
                                  {"additional_utf_characters", {"id=\"\xE2\x82\xAC\""}}}));
  ASSERT_TRUE(g_.Run()) << g_.sources.Reports();
  EXPECT_TRUE(g_.font->utf8);
  std::vector<uint32_t> codes = Codes(g_.font.get());
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  for (uint32_t c : {uint32_t(' '), uint32_t('A'), uint32_t(0xE9), uint32_t(0x20AC)})
    EXPECT_NE(std::find(codes.begin(), codes.end(), c), codes.end()) << c;
  for (int32_t i = 0; i < g_.font->glyph_count; ++i) {
    const Glyph& glyph = g_.font->glyphs[i];
    // UTF-8 fonts generated here have no kerning rows at all, unlike fonts read from a file, where
    // every glyph has one. Code that reads the row directly has to allow for null.
    EXPECT_EQ(glyph.kern, nullptr);
    if (glyph.code == ' ' || glyph.code == 0xE9) {
      // Both kinds of glyph get the spacing of 2: the space on top of its computed 8, the drawn
      // glyph on top of its image width.
      EXPECT_EQ(glyph.advance, glyph.code == ' ' ? 8 + 2 : glyph.bitmap.width + 2);
    }
  }
}

// The output scale sizes the pixel size and the spacing: seen in the space of a UTF-8 font.
TEST_F(TrueTypeGeneration, OutputScaleSizesPixelsAndSpacing) {
  // With scale 1/2 the size is 11 pixels, so the space is 4.4 cut to 4, and the spacing of 1.5 is
  // cut to 1. Scale 20 is out of range and gives the same result as no scale.
  struct Case {
    const char* output;  // null: none
    int space;
  } cases[] = {{nullptr, 8 + 3}, {"1/2", 4 + 1}, {"20", 8 + 3}};
  for (const Case& c : cases) {
    Generated g;
    ASSERT_TRUE(g.sources.AddTrueType("fonts/DejaVuSans.ttf", kDejaVuSans));
    g.sources.AddFile("fonts/lang.xml", Description({{"STRINGS", {"id=\"a\" from=\"a b\" to=\"x\""}}}));
    std::vector<std::string> settings = {"id=\"INPUT\" ttf=\"DejaVuSans.ttf\" strings=\"lang.xml\" size_px=\"22\"",
                                         "id=\"SPACING\" value=\"3\""};
    if (c.output) settings.push_back(std::string("id=\"OUTPUT\" scale=\"") + c.output + "\"");
    g.sources.AddFile("fonts/test.xml", Description({{"settings", settings}}));
    ASSERT_TRUE(g.Run()) << g.sources.Reports();
    // The table is ascending and the space is the lowest code used, so it lies at position 0. The
    // index here is a position and not a character code.
    ASSERT_EQ(g.font->glyphs[0].code, uint32_t(' '));
    EXPECT_EQ(g.font->glyphs[0].advance, c.space) << (c.output ? c.output : "none");
  }
}

TEST_F(TrueTypeGeneration, IdeographicFullStopGetsExtraAdvance) {
  AddFont("fonts/wqy.ttc", kWenQuanYi);
  g_.sources.AddFile("fonts/lang.xml", Description({{"STRINGS", {"id=\"a\" to=\"\xE3\x80\x82\""}}}));
  g_.sources.AddFile("fonts/test.xml",
                     Description({{"settings", {"id=\"INPUT\" ttf=\"wqy.ttc\" strings=\"lang.xml\""}}}));
  ASSERT_TRUE(g_.Run()) << g_.sources.Reports();
  // The full stop has the highest code in use, so it is the last entry of the ascending table.
  const Glyph& stop = g_.font->glyphs[g_.font->glyph_count - 1];
  ASSERT_EQ(stop.code, 0x3002u);
  ASSERT_NE(stop.bitmap.pixels, nullptr);
  // No spacing is set, so another drawn glyph would advance by its image width alone; this one
  // gets 8 more.
  EXPECT_EQ(stop.advance, stop.bitmap.width + 8);
}

// A file of bitmaps alone draws at the sizes it has bitmaps for and refuses any other size, rather
// than making a font whose glyphs are all empty.
TEST_F(TrueTypeGeneration, BitmapOnlyFileWorksOnlyAtItsBitmapSize) {
  // The file made here has bitmaps for 8 pixels only. The first size matches it, and the second is
  // the default size, which such a file cannot serve.
  for (int px : {8, 22}) {
    Generated g;
    ASSERT_TRUE(g.sources.AddTrueTypeBytes("fonts/pixels.ttf", kalde_test::BitmapOnlyTrueType(8)));
    g.sources.AddFile("fonts/test.xml", Description({{"settings", {"id=\"INPUT\" ttf=\"pixels.ttf\" size_px=\"" +
                                                                       std::to_string(px) + "\""}}}));
    if (px == 8) {
      ASSERT_TRUE(g.Run()) << g.sources.Reports();
      EXPECT_EQ(g['A'].bitmap.width, 6);
      EXPECT_EQ(g['A'].bitmap.height, 7);
      EXPECT_EQ(g['A'].bitmap.pixels[0], 0xFFFFFFFFu);  // a set bit is full coverage
    } else {
      EXPECT_FALSE(g.Run());
      // The message names both the size asked for and the sizes present, so a user can correct
      // size_px from it.
      EXPECT_EQ(g.sources.Reported("has no outlines and no bitmaps of 22 pixels (its bitmap sizes: 8); set size_px"), 1)
          << g.sources.Reports();
      // The size is refused before any character is loaded, so there is one clear report and no
      // load error for single characters.
      EXPECT_EQ(g.sources.Reported("FT_Load_Char"), 0);
    }
  }
}

TEST_F(TrueTypeGeneration, MissingTrueTypeFileFails) {
  g_.sources.AddFile("fonts/test.xml", Description({{"settings", {"id=\"INPUT\" ttf=\"none.ttf\""}}}));
  EXPECT_FALSE(g_.Run());
  EXPECT_EQ(g_.sources.Reported("Unable to find font source file fonts/none.ttf"), 1);
  // The missing file is reported twice, by the lookup and by the step that opens the face, but the
  // general failure message must not follow.
  EXPECT_EQ(g_.sources.Reported("KDI_CreateFontGlyphBitmapsFromTTF::FT_New_Face error"), 1);
  EXPECT_EQ(g_.sources.Reported("Failed to generate font"), 0);
}

}  // namespace
