// The kd text operations that need no renderer: the layout state and measuring.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "font/text.h"
#include "font_test_support.h"

using namespace font_test;

namespace {

class TextMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    KDI_SetTextDefaults();
    for (int c = 'a'; c <= 'z'; ++c) font.Set(c, 10, 8, 12);
    font.Set(' ', 5);
    font->height = 16;
    font->line_height = 20;
  }
  void TearDown() override { KDI_SetTextDefaults(); }
  OwnedFont font;
};

}  // namespace

TEST_F(TextMeasure, TextWidthBelowATenthMeansNoBox) {
  KD_SetTextWidth(0.05f);
  EXPECT_EQ(g_core.text_width, 64000.0f);
  EXPECT_EQ(KD_GetTextHeight(font.get(), "many words on a single line"), 20.0f);
  KD_SetTextWidth(0.1f);
  EXPECT_EQ(g_core.text_width, 0.1f);
}

TEST_F(TextMeasure, SizesFollowLinesScaleAndFontScale) {
  KD_SetTextWidth(1000);
  float width = -1, height = -1;
  KD_MeasureText(font.get(), &width, &height, "%s\n%s", "abc", "ab");
  EXPECT_EQ(width, 30.0f);
  EXPECT_EQ(height, 40.0f);  // (2 - 1) x 20 + max(16, 20)
  EXPECT_EQ(g_core.text_measured_width, 30.0f);
  EXPECT_EQ(g_core.text_measured_height, 40.0f);

  KD_SetTextTransform(2.0f, 3.0f, 0.0f);
  KD_MeasureText(font.get(), &width, &height, "abc\nab");
  EXPECT_EQ(width, 60.0f);
  EXPECT_EQ(height, 120.0f);
  KD_MeasureText(font.get(), nullptr, nullptr, "abc");  // null destinations are allowed

  // A font rescaled to a configured height measures in screen pixels; the box wraps the same way.
  KDI_SetTextDefaults();
  font->scale = 2.0f;
  font->height = 32;
  font->line_height = 40;
  KD_SetTextWidth(100);  // 50 font pixels: "aaaa" (40) and "aaaa" do not fit on one line
  KD_MeasureText(font.get(), &width, &height, "aaaa aaaa");
  EXPECT_EQ(width, 80.0f);
  EXPECT_EQ(height, 80.0f);

  // The text scale narrows the box for measuring as for drawing, so what is measured is what
  // is drawn: at scale x 2 a box of 100 holds 50 font pixels, and the words take two lines.
  KDI_SetTextDefaults();
  font->scale = 1.0f;
  font->height = 16;
  font->line_height = 20;
  KD_SetTextWidth(100);
  KD_SetTextTransform(2.0f, 1.0f, 0.0f);
  KD_MeasureText(font.get(), &width, &height, "aaaa aaaa");
  EXPECT_EQ(width, 80.0f);
  EXPECT_EQ(height, 40.0f);
}

TEST_F(TextMeasure, EmptyTextAndNullFontMeasureNothing) {
  float width = -1, height = -1;
  KD_MeasureText(font.get(), &width, &height, "%s", "");
  EXPECT_EQ(width, 0.0f);
  EXPECT_EQ(height, 0.0f);
  EXPECT_EQ(KD_GetTextWidth(nullptr, "abc"), 0.0f);
  EXPECT_EQ(KD_PrintText(nullptr, 0, 0, "abc"), 0.0f);
  KD_SetTextWidth(1000);
  EXPECT_EQ(KD_GetTextWidth(font.get(), "%d", 12345), 0.0f);  // no digit glyphs
  EXPECT_EQ(KD_GetTextWidth(font.get(), "%s", "zz"), 20.0f);
}
