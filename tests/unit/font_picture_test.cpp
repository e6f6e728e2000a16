// Text drawn with the built-in font through the host's text operations on the shipped
// gfx_d3d8.dll, read back from the device and compared with a reference picture: glyph images,
// their places in the atlas, kerning-free advances, colour codes, alignment and a scaled line.
#include <algorithm>

#include "device_picture.h"
#include "draw_test_support.h"
#include "font/builtin_font.h"
#include "font/font_atlas.h"
#include "font/text.h"
#include "font/text_layout.h"
#include "harness/plain_window.h"
#include "image/image_loader.h"
#include "resources/fonts.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 72;

class FontPictureTest : public kalde_draw_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    KDI_SetTextDefaults();
    program_.parameters.width = kWidth;
    program_.parameters.height = kHeight;
    window_ = kalde_test::OpenPlainWindow("font picture", kWidth, kHeight);
    g_core.window = window_;
  }
  void TearDown() override {
    for (int32_t i = 0; i < g_core.font_count; ++i)
      if (g_core.fonts[i].name) KDI_FONTS_ReleaseFont(&g_core.fonts[i]);
    Unload();
    if (window_) DestroyWindow(window_);
    KDI_SetTextDefaults();
    DrawTest::TearDown();
  }
  HWND window_ = nullptr;
};

TEST_F(FontPictureTest, BuiltInFontMatchesTheReferencePicture) {
  ASSERT_TRUE(LoadRenderer("gfx_d3d8.dll", kWidth, kHeight));
  Font* font = KDI_GetBuiltInFont();
  ASSERT_NE(font, nullptr);
  ASSERT_GT(font->height, 8);
  ASSERT_TRUE(font->atlas.hw.ready);

  g_rendimp->BeginFrame(KD_EYE_MONO);
  KD_SetFilterMode(FILTER_POINT);
  KD_Clear(0.1f, 0.1f, 0.3f);
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 1);
  KD_SetTextWidth(120);
  KD_PrintText(font, 4, 4, "Kalde |ffff00|text|ffffff| 0123\nwrapped at the box");
  KD_SetTextFlags(KD_TEXT_RIGHT | KD_TEXT_BOTTOM);
  KD_SetColor(0.5f, 1, 0.5f);
  KD_PrintText(font, 156, 68, "right|ff00ff80|!");
  KD_SetTextFlags(0);
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 1);
  KD_SetTextTransform(2, 2, 0);
  KD_PrintText(font, 4, 44, "Ag");
  KD_SetTextTransform(1, 1, 0);
  g_rendimp->Flush();
  kalde_picture_test::Picture actual = kalde_picture_test::ReadTarget(font->atlas.hw);
  g_rendimp->EndFrame();
  ASSERT_EQ(actual.width, kWidth) << "the back buffer could not be read";
  EXPECT_TRUE(kalde_picture_test::MatchesReference("builtin_font_text", actual, 6));
}

// The smallest box around the pixels of a picture that pass the test; width 0 when none do.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};
template <typename Test>
Box Find(const kalde_picture_test::Picture& picture, Test test) {
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (test(picture.pixels[size_t(y) * picture.width + x])) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
}

// A font generated on first use from glyph pictures (a red block 'A' and a green 'B'), saved,
// read back, packed into its atlas and drawn by the device where its metrics place it.
TEST_F(FontPictureTest, GeneratedFontIsDrawnFromItsGlyphPictures) {
  ASSERT_TRUE(LoadRenderer("gfx_d3d8.dll", kWidth, kHeight));
  Bitmap strip{};
  uint32_t pixels[4 * 6];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) pixels[y * 6 + x] = x < 3 ? 0xFF0000FFu : x == 3 ? 0 : 0xFF00FF00u;  // R,G,B,A bytes
  strip.pixels = pixels;
  strip.width = 6;
  strip.height = 4;
  ByteBuffer png{};
  ASSERT_TRUE(KDI_EncodeImageMemory(&strip, KD_IMAGE_PNG, 0, 0, &png));
  WriteRes("fonts/blocks.png", std::string(reinterpret_cast<const char*>(png.data), png.size));
  KDI_ByteBufferFree(&png);
  WriteRes("fonts/blocks.mft.xml",
           "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"settings\">\n<node id=\"INPUT\" bitmap=\"blocks.png\"/>\n"
           "<node id=\"SPACING\" value=\"2\"/>\n</array>\n<array id=\"glyphs\">\n<node id=\"65\"/>\n"
           "<node id=\"66\"/>\n</array>\n</DATA>\n");
  Font* font = KD_GetFont("res://fonts/blocks.mft");
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->height, 4);
  ASSERT_TRUE(font->atlas.hw.ready);

  g_rendimp->BeginFrame(KD_EYE_MONO);
  KD_SetFilterMode(FILTER_POINT);
  KD_Clear(0, 0, 0);
  KD_SetAlpha(1);
  KD_SetColor(1, 1, 1);
  KD_PrintText(font, 20, 20, "AB");
  g_rendimp->Flush();
  kalde_picture_test::Picture actual = kalde_picture_test::ReadTarget(font->atlas.hw);
  g_rendimp->EndFrame();
  ASSERT_EQ(actual.width, kWidth) << "the back buffer could not be read";
  Box red = Find(actual, [](uint32_t p) { return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 50; });
  Box green = Find(actual, [](uint32_t p) { return (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) < 50; });
  EXPECT_EQ(red.width, 3);
  EXPECT_EQ(red.height, 4);
  EXPECT_EQ(green.width, 2);
  EXPECT_EQ(green.height, 4);
  EXPECT_EQ(red.left, 20);
  EXPECT_EQ(green.left, red.left + 3 + 2);  // the advance: width and spacing
  EXPECT_EQ(green.top, red.top);
}

}  // namespace
