// Text drawn with the built-in font through the host's text operations on the shipped
// gfx_d3d8.dll, read back from the device and compared with a reference picture: glyph images,
// their places in the atlas, kerning-free advances, colour codes, alignment and a scaled line.
#include "device_picture.h"
#include "draw_test_support.h"
#include "font/builtin_font.h"
#include "font/font_atlas.h"
#include "font/text.h"
#include "font/text_layout.h"
#include "harness/plain_window.h"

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

}  // namespace
