// Fonts through the kd operations with the recording renderer: the registry's counts and table,
// loading files, the configured size, atlas uploads (also from other threads), capitals standing in
// for missing lower-case letters, and the quads PrintText hands to the renderer.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "config_test_support.h"
#include "draw_test_support.h"
#include "font/font_atlas.h"
#include "font/text.h"
#include "font/text_layout.h"
#include "font_source_test_support.h"
#include "font_test_support.h"
#include "resources/fonts.h"
#include "resources/resource_queues.h"

using kalde_draw_test::Call;
using namespace font_test;

namespace {

// Letters A to Z (advance 10, an 8x12 image) and a space; 'V' after 'A' kerns by -3.
FontSpec CapitalsOnly() {
  FontSpec spec;
  spec.baseline = 10, spec.height = 12, spec.line_height = 14;
  for (int c = 'A'; c <= 'Z'; ++c) {
    GlyphSpec g;
    g.advance = 10, g.width = 8, g.height = 12, g.offset_x = 1;
    g.pixels.assign(8 * 12 * 4, 0xFF);
    spec.glyphs[c] = g;
  }
  spec.glyphs['A'].kern.assign(256, 0);
  spec.glyphs['V'].kern.assign(256, 0);
  spec.glyphs['V'].kern['A'] = -3;
  spec.glyphs[' '].advance = 5;
  return spec;
}

class FontTest : public kalde_draw_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    KDI_SetTextDefaults();
    program_.parameters.reference_counting = 1;
    Load();
  }
  void TearDown() override {
    program_.parameters.reference_counting = 0;
    for (int32_t i = 0; i < g_core.font_count; ++i)
      if (g_core.fonts[i].name) KDI_FONTS_ReleaseFont(&g_core.fonts[i]);
    free(g_core.font_upload_queue.items);
    g_core.font_upload_queue = KdArray();
    KDI_SetTextDefaults();
    DrawTest::TearDown();
  }
  void WriteFont(const std::string& name, const FontSpec& spec) {
    Bytes bytes = WriteFontFile(spec);
    WriteRes(name, std::string(bytes.begin(), bytes.end()));
  }
  int Logged(const std::string& part) const {
    int count = 0;
    for (const std::string& text : Texts()) count += text.find(part) != std::string::npos;
    return count;
  }
};

}  // namespace

TEST_F(FontTest, GetCountsOncePerRecordAndLoadEveryCall) {
  WriteFont("a.mft", CapitalsOnly());
  Font* first = KD_GetFont("res://a.mft");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(KD_GetFont("res://a.mft"), first);
  EXPECT_EQ(first->ref_count, 1);
  Font* loaded = KD_LoadFont("res://b.mft");
  EXPECT_EQ(KD_LoadFont("res://b.mft"), loaded);
  EXPECT_EQ(loaded->ref_count, 2);
  KD_GetFont("res://b.mft");
  KD_GetFont("res://b.mft");
  EXPECT_EQ(loaded->ref_count, 3);

  // Released to 0 with reference counting on, a font hibernates: it stays whole and is found again.
  KD_ReleaseFont(first);
  EXPECT_EQ(first->ref_count, 0);
  EXPECT_EQ(Logged("Hibernating Font 'res://a.mft'"), 1);
  EXPECT_NE(first->glyphs['A'].bitmap.pixels, nullptr);
  EXPECT_EQ(KD_GetFont("res://a.mft"), first);
  KD_ReleaseFont(nullptr);
  EXPECT_EQ(Logged("Trying to release a null font."), 1);

  // A placeholder is never counted up again, but its releases count down like any font's.
  Font* none = KD_GetFont("!NONE");
  EXPECT_EQ(KD_LoadFont("!NONE"), none);
  EXPECT_EQ(none->ref_count, 1);
  KD_ReleaseFont(none);
  EXPECT_EQ(none->ref_count, 0);
  EXPECT_EQ(Logged("Hibernating Font '!NONE'"), 1);
  KD_ReleaseFont(none);
  EXPECT_EQ(none->ref_count, 0);
  EXPECT_EQ(Logged("Font '!NONE' reference count less than zero."), 1);
}

TEST_F(FontTest, MissingFileGivesARegisteredEmptyFontAndTheTableHoldsThirtyTwo) {
  Font* missing = KD_GetFont("res://none.mft");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->height, 0);
  EXPECT_EQ(Logged("Unable to load font 'res://none.mft'."), 1);
  EXPECT_EQ(Logged("failed: bad or unfound file"), 1);
  EXPECT_EQ(KD_PrintText(missing, 0, 0, "ABC"), 0.0f);
  // A name with no description to generate it from loads nothing either.
  EXPECT_EQ(KD_GetFont("res://fonts/plain")->height, 0);

  for (int i = 2; i < KD_MAX_FONTS; ++i) ASSERT_NE(KD_GetFont(("res://f" + std::to_string(i)).c_str()), nullptr);
  EXPECT_EQ(KD_GetFont("res://one-too-many"), nullptr);
  EXPECT_EQ(Logged(" ! Kalde out of free fonts."), 1);

  // Without reference counting a release frees the record, and its position is taken again.
  program_.parameters.reference_counting = 0;
  KD_ReleaseFont(missing);
  EXPECT_EQ(missing->name, nullptr);
  EXPECT_EQ(KD_GetFont("res://one-too-many"), missing);
}

TEST_F(FontTest, SavedFontLoadsBackTheSame) {
  WriteFont("a.mft", CapitalsOnly());
  Font* font = KD_GetFont("res://a.mft");
  ASSERT_TRUE(g_kd->SaveFont(font, "user://saved.mft"));
  EXPECT_EQ(Logged("..saving font 'user://saved.mft'.."), 1);
  Font* saved = KD_GetFont("user://saved.mft");
  ASSERT_NE(saved, font);
  EXPECT_EQ(saved->line_height, font->line_height);
  for (int c : {'A', 'V', 'a', ' '}) {
    const Glyph &a = font->glyphs[c], &b = saved->glyphs[c];
    EXPECT_EQ(a.advance, b.advance) << c;
    EXPECT_EQ(a.bitmap.width, b.bitmap.width) << c;
    if (a.bitmap.pixels) {
      EXPECT_EQ(memcmp(a.bitmap.pixels, b.bitmap.pixels, size_t(a.bitmap.width) * a.bitmap.height * 4), 0) << c;
    }
  }
  EXPECT_EQ(KD_GetTextWidth(saved, "AV av"), KD_GetTextWidth(font, "AV av"));
  EXPECT_FALSE(g_kd->SaveFont(font, "res://no/such/folder/x.mft"));
  EXPECT_EQ(Logged("Failed to save font 'res://no/such/folder/x.mft'"), 1);

  // Saving follows the file system's rules for writing: no name climbing out of the user folder,
  // no relative name landing wherever the process happens to run.
  EXPECT_FALSE(g_kd->SaveFont(font, "user://../escaped.mft"));
  EXPECT_FALSE(folder_.Exists("escaped.mft"));
  EXPECT_FALSE(g_kd->SaveFont(font, "kalde_relative_font.mft"));
  EXPECT_FALSE(std::ifstream("kalde_relative_font.mft").good());
  remove("kalde_relative_font.mft");
  EXPECT_EQ(Logged("Failed to save font"), 3);
}

TEST_F(FontTest, MissingFontFileIsGeneratedSavedAndReadOnLaterLoads) {
  std::string ttf = kalde_test::ReadFileText(std::string("Z:") + kDejaVuSans);
  ASSERT_FALSE(ttf.empty()) << kDejaVuSans << " is missing: scripts/setup.sh installs fonts-dejavu-core";
  WriteRes("fonts/DejaVuSans.ttf", ttf);
  WriteRes("fonts/title.mft.xml", Description({{"settings", {"id=\"INPUT\" ttf=\"DejaVuSans.ttf\""}}}));
  KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
  program_.parameters.reference_counting = 0;

  Font* font = KD_GetFont("fonts/title.mft");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Logged("Attempting to generate font from source 'fonts/title.mft.xml'"), 1);
  EXPECT_EQ(Logged("..saving font 'res://fonts/title.mft'.."), 1);
  EXPECT_TRUE(folder_.Exists("res/fonts/title.mft"));
  EXPECT_GT(font->height, 12);
  EXPECT_EQ(font->glyphs[' '].advance, 8);
  EXPECT_NE(font->glyphs['A'].bitmap.flags & KD_BITMAP_HAS_ALPHA, 0);  // set by reading the file back
  float width = KD_GetTextWidth(font, "AVA");
  EXPECT_GT(width, 0.0f);

  KD_ReleaseFont(font);
  Font* again = KD_GetFont("fonts/title.mft");
  EXPECT_EQ(Logged("Attempting to generate font"), 1);
  EXPECT_EQ(KD_GetTextWidth(again, "AVA"), width);
}

TEST_F(FontTest, DamagedAndForeignFilesAreWarnedAbout) {
  Bytes bytes = WriteFontFile(CapitalsOnly());
  bytes.resize(bytes.size() / 2);
  WriteRes("cut.mft", std::string(bytes.begin(), bytes.end()));
  WriteRes("other.mft", "GIF89a and more");
  EXPECT_EQ(KD_GetFont("res://cut.mft")->height, 0);
  EXPECT_EQ(Logged("Damaged font 'res://cut.mft': "), 1);
  EXPECT_EQ(KD_GetFont("res://other.mft")->height, 0);
  EXPECT_EQ(Logged("Font 'res://other.mft' has unknown or bad header ('GIF89a and ')"), 1);
}

TEST_F(FontTest, ConfiguredHeightRescalesTheFont) {
  config_test::ConfigHarness config;
  config.WriteProg("manifest=\"fonts.xml\"", "", "<node id=\"WINDOWS\"/>\n");
  config.memory.AddFile("res://fonts.xml",
                        "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"FONTS\">\n"
                        "<node id=\"res://big.mft\" h=\"24\"/>\n<node id=\"res://tiny.mft\" h=\"1\"/>\n"
                        "</array>\n</DATA>\n");
  ASSERT_TRUE(KDI_ReadConfiguration());
  WriteFont("big.mft", CapitalsOnly());
  WriteFont("tiny.mft", CapitalsOnly());
  Font* big = KD_GetFont("res://big.mft");
  EXPECT_EQ(big->scale, 2.0f);
  EXPECT_EQ(big->height, 24);
  EXPECT_EQ(big->line_height, 28);
  EXPECT_EQ(Logged("(24px)"), 1);
  EXPECT_EQ(KD_GetTextWidth(big, "AB"), 40.0f);  // glyphs stay as stored and draw twice as large
  Font* tiny = KD_GetFont("res://tiny.mft");
  EXPECT_EQ(tiny->scale, 1.0f);
  EXPECT_EQ(tiny->height, 12);

  // Drawn from y + baseline - height / scale: stored metrics, placed at twice their size.
  KD_SetAlpha(1);
  KD_SetTextWidth(1000);
  Take();
  KD_PrintText(big, 100, 50, "B");
  std::vector<Call> quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_FLOAT_EQ(quads[0].vertices[0].x, 100 + 2);
  EXPECT_FLOAT_EQ(quads[0].vertices[0].y, 50 + 10 - 12);
  EXPECT_FLOAT_EQ(quads[0].vertices[3].x, 100 + 18);
  EXPECT_FLOAT_EQ(quads[0].vertices[3].y, 48 + 24);
}

TEST_F(FontTest, AtlasIsUploadedOnceAndGlyphsShareItsTexture) {
  WriteFont("a.mft", CapitalsOnly());
  Font* font = KD_GetFont("res://a.mft");
  std::vector<Call> uploads = Take("UploadBitmap");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(font->atlas.load_state, KD_LOAD_READY);
  ASSERT_TRUE(font->atlas.hw.ready);
  const Glyph& a = font->glyphs['A'];
  const Glyph& b = font->glyphs['B'];
  EXPECT_TRUE(a.bitmap.hw.ready);
  EXPECT_EQ(a.bitmap.hw.texture, font->atlas.hw.texture);
  EXPECT_EQ(b.bitmap.hw.texture, font->atlas.hw.texture);
  EXPECT_NE(a.bitmap.hw.u0, b.bitmap.hw.u0);
  EXPECT_FALSE(font->glyphs[' '].bitmap.hw.ready);  // no image, no place

  // Building it again gives the old texture back first; releasing the font gives it back once.
  ASSERT_TRUE(g_kd->KDI_RecreateFontAtlas(font));
  std::vector<Call> calls = Take();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, "ReleaseHardwareData");
  EXPECT_EQ(calls[1].op, "UploadBitmap");
  program_.parameters.reference_counting = 0;
  KD_ReleaseFont(font);
  EXPECT_EQ(Take("ReleaseHardwareData").size(), 1u);
  EXPECT_EQ(font->name, nullptr);
  EXPECT_EQ(font->glyphs, nullptr);
}

TEST_F(FontTest, CapitalsStandInForMissingLowerCaseLetters) {
  WriteFont("caps.mft", CapitalsOnly());
  Font* font = KD_GetFont("res://caps.mft");
  const Glyph &a = font->glyphs['a'], &upper = font->glyphs['A'];
  ASSERT_NE(a.bitmap.pixels, nullptr);
  EXPECT_NE(a.bitmap.pixels, upper.bitmap.pixels);  // a copy of its own
  EXPECT_NE(a.kern, upper.kern);
  EXPECT_EQ(a.bitmap.hw.u0, upper.bitmap.hw.u0);
  EXPECT_EQ(a.bitmap.hw.texture, upper.bitmap.hw.texture);
  // Kerning follows: 'v' after 'a' as 'V' after 'A'.
  EXPECT_EQ(KD_GetTextWidth(font, "av"), KD_GetTextWidth(font, "AV"));
  EXPECT_EQ(KD_GetTextWidth(font, "av"), 17.0f);

  KD_SetAlpha(1);
  Take();
  EXPECT_EQ(KD_PrintText(font, 0, 0, "abc"), 30.0f);
  std::vector<Call> quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_FLOAT_EQ(quads[0].vertices[0].u, upper.bitmap.hw.u0);
  // Released without reference counting, every copy is freed once (a double free would crash here).
  program_.parameters.reference_counting = 0;
  KD_ReleaseFont(font);
}

TEST_F(FontTest, PrintTextQuadsFollowAlignmentColourCodesAndTransform) {
  WriteFont("a.mft", CapitalsOnly());
  Font* font = KD_GetFont("res://a.mft");
  const Glyph& b = font->glyphs['B'];
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 1);
  KD_SetTextWidth(1000);
  Take();

  // Ten letters are 100 wide: right-aligned at 300 they start at 200, centred at 250. Line tops
  // sit at y + baseline - height = y - 2.
  struct Case {
    int32_t flags;
    float x;
  };
  for (const Case& c : {Case{0, 300}, Case{KD_TEXT_RIGHT, 200}, Case{KD_TEXT_CENTER, 250}}) {
    KD_SetTextFlags(c.flags);
    EXPECT_EQ(KD_PrintText(font, 300, 100, "BBBBBBBBBB"), 100.0f);
    std::vector<Call> quads = Take("DrawQuad");
    ASSERT_EQ(quads.size(), 10u);
    EXPECT_TRUE(kalde_draw_test::CornersAre(quads[0].vertices, {{c.x + 1, 98, b.bitmap.hw.u0, b.bitmap.hw.v0},
                                                                {c.x + 9, 98, b.bitmap.hw.u1, b.bitmap.hw.v0},
                                                                {c.x + 1, 110, b.bitmap.hw.u0, b.bitmap.hw.v1},
                                                                {c.x + 9, 110, b.bitmap.hw.u1, b.bitmap.hw.v1}}))
        << c.flags;
  }
  // Two lines of step 14 bottom-aligned at 100: the block ends there.
  KD_SetTextFlags(KD_TEXT_BOTTOM);
  KD_PrintText(font, 0, 100, "B\nB");
  std::vector<Call> quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_FLOAT_EQ(quads[0].vertices[0].y, 100 - 2 - 28);
  EXPECT_FLOAT_EQ(quads[1].vertices[0].y, 100 - 2 - 14);
  // Scaled text is bottom-aligned too: the block is shifted by its scaled height, so its last
  // line still ends where unscaled text ends (origin 100 + (10 - 12) x 2 = 96, block 2 x 14 x 2).
  KD_SetTextTransform(1, 2, 0);
  KD_PrintText(font, 0, 100, "B\nB");
  quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_FLOAT_EQ(quads[0].vertices[0].y, 96 - 56);
  EXPECT_FLOAT_EQ(quads[1].vertices[0].y, 96 - 28);
  EXPECT_FLOAT_EQ(quads[1].vertices[2].y, 96 - 28 + 24);
  KD_SetTextTransform(1, 1, 0);

  // A colour code with alpha colours what follows.
  KD_SetTextFlags(0);
  KD_PrintText(font, 0, 0, "B|ff000080|B");
  quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].vertices[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(quads[1].vertices[0].color, 0x80FF0000u);
  EXPECT_FLOAT_EQ(g_core.alpha, 128.0f / 255.0f);
  // One without alpha keeps the alpha that was set.
  KD_PrintText(font, 0, 0, "|00ff00|B");
  quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].vertices[0].color, 0x8000FF00u);
  EXPECT_FLOAT_EQ(g_core.alpha, 128.0f / 255.0f);

  // Scaled by 2 and turned a quarter: x runs down the screen from the origin.
  KD_SetAlpha(1);
  KD_SetTextTransform(2, 2, 1.5707964f);
  KD_PrintText(font, 50, 50, "B");
  quads = Take("DrawQuad");
  ASSERT_EQ(quads.size(), 1u);
  // The origin is (50, 50 + (10 - 12) x 2); local (1, 0) lands 2 below it, local (9, 12) at (-24, 18).
  EXPECT_NEAR(quads[0].vertices[0].x, 50, 1e-3);
  EXPECT_NEAR(quads[0].vertices[0].y, 46 + 2, 1e-3);
  EXPECT_NEAR(quads[0].vertices[3].x, 50 - 24, 1e-3);
  EXPECT_NEAR(quads[0].vertices[3].y, 46 + 18, 1e-3);

  // With alpha 0 and no transform nothing is drawn.
  KD_SetTextTransform(1, 1, 0);
  KD_SetAlpha(0);
  KD_PrintText(font, 0, 0, "B");
  EXPECT_TRUE(Take("DrawQuad").empty());
}

TEST_F(FontTest, FontLoadedOnAWorkerThreadIsUploadedByTheDrain) {
  WriteFont("a.mft", CapitalsOnly());
  Font* font = nullptr;
  std::thread worker([&] { font = KD_GetFont("res://a.mft"); });
  worker.join();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(g_core.font_upload_queue.count, 1);
  EXPECT_EQ(font->atlas.load_state, KD_LOAD_LOADING);
  EXPECT_FALSE(font->glyphs['A'].bitmap.hw.ready);
  EXPECT_TRUE(Take("UploadBitmap").empty());
  KDI_DrainResourceQueues();
  EXPECT_EQ(Take("UploadBitmap").size(), 1u);
  EXPECT_EQ(g_core.font_upload_queue.count, 0);
  EXPECT_TRUE(font->glyphs['A'].bitmap.hw.ready);
  EXPECT_TRUE(font->glyphs['a'].bitmap.hw.ready);  // the borrowed capital too
}

// The drain uploads a queued atlas under GET_FONT; a rebuild on a worker must wait for it rather
// than repack the atlas pixels the upload is reading.
TEST_F(FontTest, RebuildOnAWorkerWaitsWhileTheDrainHoldsTheFont) {
  WriteFont("a.mft", CapitalsOnly());
  Font* font = nullptr;
  std::thread loader([&] { font = KD_GetFont("res://a.mft"); });
  loader.join();
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->atlas.load_state, KD_LOAD_LOADING);
  const uint32_t* queued_pixels = font->atlas.pixels;

  volatile bool rebuilt = false;
  std::thread rebuilder;
  {
    EngineMutexScope drain(KD_MUTEX_GET_FONT);
    rebuilder = std::thread([&] {
      KDI_RecreateFontAtlas(font);
      rebuilt = true;
    });
    Sleep(150);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(font->atlas.pixels, queued_pixels);
    EXPECT_EQ(font->atlas.load_state, KD_LOAD_LOADING);
  }
  rebuilder.join();
  EXPECT_TRUE(rebuilt);
  KDI_DrainResourceQueues();
  EXPECT_EQ(Take("UploadBitmap").size(), 1u);
  EXPECT_TRUE(font->glyphs['A'].bitmap.hw.ready);
}

// A second GetFont of a font that another thread is still filling waits for the whole font
// rather than getting a record whose glyph table the fill may still replace and free.
TEST_F(FontTest, GetFontWaitsForAFillInProgress) {
  WriteFont("a.mft", CapitalsOnly());
  // The filler pauses in its atlas build (stage 1) until released (stage 2); 3: it is done.
  static std::atomic<int> stage;
  static kd_bool (*build)(Font*);
  stage = 0;
  build = g_kd->KDI_RecreateFontAtlas;
  struct Restore {
    ~Restore() { g_kd->KDI_RecreateFontAtlas = build; }
  } restore;
  g_kd->KDI_RecreateFontAtlas = [](Font* font) -> kd_bool {
    stage = 1;
    for (int i = 0; i < 20000 && stage != 2; ++i) Sleep(1);
    kd_bool built = build(font);
    stage = 3;
    return built;
  };

  Font* first = nullptr;
  std::thread filler([&] { first = KD_GetFont("res://a.mft"); });
  for (int i = 0; i < 20000 && stage != 1; ++i) Sleep(1);
  ASSERT_EQ(stage, 1);
  std::atomic<bool> returned(false);
  bool whole = false;
  Font* second = nullptr;
  std::thread reader([&] {
    second = KD_GetFont("res://a.mft");
    whole = stage == 3;
    returned = true;
  });
  for (int i = 0; i < 200 && !returned; ++i) Sleep(1);
  EXPECT_FALSE(returned);
  stage = 2;
  filler.join();
  reader.join();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(whole);
  EXPECT_EQ(first->ref_count, 1);
  EXPECT_EQ(first->glyphs['B'].advance, 10);
}
