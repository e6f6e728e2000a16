// Text decoding, codes, line breaking and glyph placement on small fonts built in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/text_layout.h"
#include "font_test_support.h"

using namespace font_test;

namespace {

// LATIN-1: letters advance 10 with a 10x12 image at offset (1, 2), space 5, bar 3; 'V' after 'A'
// kerns by -2.
void MakeLatin1(OwnedFont& font) {
  for (int c = 'a'; c <= 'z'; ++c) font.Set(c, 10, 10, 12);
  for (int c = 'A'; c <= 'Z'; ++c) font.Set(c, 10, 10, 12);
  font.Set(' ', 5);
  font.Set('|', 3, 1, 12);
  for (int c = 0; c < 256; ++c) {
    font->glyphs[c].offset_x = 1;
    font->glyphs[c].offset_y = 2;
  }
  font.Kern('V', 'A', -2);
  font->height = 12;
  font->line_height = 14;
}

// UTF-8: a to d advance 10, space 5, '.' 5, and three ideographs, the full stop and the comma 20.
void MakeUtf8(OwnedFont& font) {
  font.MakeUtf8({{'a', 10}, {'b', 10}, {'c', 10}, {'d', 10}, {' ', 5}, {'.', 5},
                 {0x4E00, 20}, {0x4E8C, 20}, {0x4E09, 20}, {0x3002, 20}, {0xFF0C, 20}});
}

struct Recorder {
  std::vector<uint32_t> missing;
  std::vector<std::string> events;  // "glyph C x y", "color r g b a", "bitmap x y s"
  const Font* font = nullptr;
  int32_t bitmap_width = 16;
};

bool FindBitmap(void* user, const char* name, void** bitmap, int32_t* width) {
  auto* r = static_cast<Recorder*>(user);
  if (std::string(name) != "coin") return false;
  *bitmap = r;
  *width = r->bitmap_width;
  return true;
}

void Missing(void* user, uint32_t c) { static_cast<Recorder*>(user)->missing.push_back(c); }

TextServices Services(Recorder* r) { return TextServices{r, FindBitmap, Missing}; }

std::string Fmt(float v) {
  char text[32];
  snprintf(text, sizeof text, "%g", double(v));
  return text;
}

TextWalkSink Sink(Recorder* r) {
  TextWalkSink sink{};
  sink.user = r;
  sink.glyph = [](void* user, const Glyph* glyph, float x, float y) {
    auto* rec = static_cast<Recorder*>(user);
    int32_t index = int32_t(glyph - rec->font->glyphs);
    uint32_t c = rec->font->utf8 ? glyph->code : uint32_t(index);
    rec->events.push_back("glyph " + std::string(1, c < 128 ? char(c) : '?') + " " + Fmt(x) + " " + Fmt(y));
  };
  sink.color = [](void* user, const TextCode& code) {
    static_cast<Recorder*>(user)->events.push_back("color " + Fmt(code.red) + " " + Fmt(code.green) + " " +
                                                   Fmt(code.blue) + " " + Fmt(code.alpha));
  };
  sink.scale = [](void* user, float factor) { static_cast<Recorder*>(user)->events.push_back("scale " + Fmt(factor)); };
  sink.inline_bitmap = [](void* user, void*, const TextCode&, float x, float y, float scale) {
    static_cast<Recorder*>(user)->events.push_back("bitmap " + Fmt(x) + " " + Fmt(y) + " " + Fmt(scale));
  };
  return sink;
}

struct Laid {
  std::vector<uint32_t> chars;
  std::vector<TextLine> lines;
};

Laid Lay(const Font* font, const std::string& text, float wrap, Recorder* r) {
  Laid out;
  out.chars.resize(kTextBufferSize);
  out.chars.resize(size_t(KDI_DecodeText(text.data(), int32_t(text.size()), font->utf8 != 0, out.chars.data(),
                                         kTextBufferSize)));
  out.lines.resize(kLatin1MaxLines);
  out.lines.resize(size_t(KDI_BreakTextLines(font, out.chars.data(), int32_t(out.chars.size()), wrap, Services(r),
                                             out.lines.data(), kLatin1MaxLines)));
  return out;
}

// Lines as "text:width" joined by " / ".
std::string Describe(const Laid& laid) {
  std::string out;
  for (const TextLine& line : laid.lines) {
    if (!out.empty()) out += " / ";
    for (int32_t i = line.begin; i < line.end; ++i) out += laid.chars[size_t(i)] < 128 ? char(laid.chars[size_t(i)]) : '#';
    out += ":" + std::to_string(line.width);
  }
  return out;
}

}  // namespace

TEST(TextDecode, Utf8SequencesAndCutEnds) {
  struct Case {
    const char* text;
    std::vector<uint32_t> chars;
  };
  const Case cases[] = {
      {"a\xC3\xA9" "b", {'a', 0xE9, 'b'}},
      {"\xE4\xB8\x80\xF0\x9F\x98\x80", {0x4E00, 0x1F600}},
      {"a\xF0", {'a'}},              // a lead byte at the very end
      {"a\xE4\xB8", {'a'}},          // a sequence cut short
      {"\x80z", {0x80, 'z'}},        // a stray continuation byte stands for itself
  };
  for (const Case& c : cases) {
    uint32_t out[16];
    int32_t n = KDI_DecodeText(c.text, int32_t(strlen(c.text)), true, out, 16);
    EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.chars) << c.text;
  }
  uint32_t out[4];
  EXPECT_EQ(KDI_DecodeText("\xE4\xB8\x80", 3, false, out, 4), 3);
  EXPECT_EQ(out[0], 0xE4u);
}

TEST(TextCodes, ColoursAndInlineBitmaps) {
  struct Case {
    const char* text;
    bool utf8;
    TextCodeKind kind;
    float r, g, b, a;
  };
  const Case cases[] = {
      {"|#ff0000|", false, kTextCodeColor, 1, 0, 0, 1},
      {"|FF000080|", false, kTextCodeColor, 1, 0, 0, 128.0f / 255},
      {"|00Ff00|", true, kTextCodeColor, 0, 1, 0, 1},
      {"|zz00ff|", false, kTextCodeColor, 0, 0, 1, 1},  // non-hex characters count as 0
      {"||", false, kTextCodeLiteralBar, 0, 0, 0, 0},
      {"||", true, kTextCodeNone, 0, 0, 0, 0},
      {"|hello|", false, kTextCodeNone, 0, 0, 0, 0},
      {"|scale=0|", false, kTextCodeNone, 0, 0, 0, 0},  // no factor: nothing to divide by
      {"|s scale=2|", true, kTextCodeNone, 0, 0, 0, 0},
      {"|i'coin'|", true, kTextCodeNone, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t chars[64];
    int32_t n = KDI_DecodeText(c.text, int32_t(strlen(c.text)), c.utf8, chars, 64);
    TextCode code = KDI_ParseTextCode(chars, n, 0, c.utf8);
    EXPECT_EQ(code.kind, c.kind) << c.text;
    EXPECT_EQ(code.end, n) << c.text;
    if (c.kind != kTextCodeColor) continue;
    EXPECT_FLOAT_EQ(code.red, c.r) << c.text;
    EXPECT_FLOAT_EQ(code.green, c.g) << c.text;
    EXPECT_FLOAT_EQ(code.blue, c.b) << c.text;
    EXPECT_FLOAT_EQ(code.alpha, c.a) << c.text;
  }

  const char* text = "|I'coin' scale=2.5 angle=90 offset=-3 |after scale=9";
  uint32_t chars[64];
  int32_t n = KDI_DecodeText(text, int32_t(strlen(text)), false, chars, 64);
  TextCode code = KDI_ParseTextCode(chars, n, 0, false);
  ASSERT_EQ(code.kind, kTextCodeInlineBitmap);
  EXPECT_STREQ(code.bitmap_name, "coin");
  EXPECT_FLOAT_EQ(code.bitmap_scale, 2.5f);  // the keyword after the closing bar does not count
  EXPECT_NEAR(code.bitmap_angle, 1.5707963f, 1e-5);
  EXPECT_EQ(code.bitmap_offset, -3);
  EXPECT_EQ(code.end, 39);
}

TEST(TextLayout, Latin1LineBreaking) {
  OwnedFont font;
  MakeLatin1(font);
  struct Case {
    const char* text;
    float wrap;
    const char* lines;
  };
  const Case cases[] = {
      {"hello world", 64000, "hello world:105"},
      {"hello world", 0, "hello:50 / world:50"},  // box width 0: every word on its own line
      {"aa bb cc", 60, "aa bb:45 / cc:20"},
      {"aa bb cc", 71, "aa bb cc:70"},
      {"aa bb", 45, "aa:20 / bb:20"},  // space + word + line width reaching the box breaks
      {"aa bb", 45.5f, "aa bb:45"},
      {"ab\ncd", 64000, "ab:20 / cd:20"},
      {"ab\n\ncd", 64000, "ab:20 / :0 / cd:20"},
      {"|ff0000|ab\ncd", 64000, "|ff0000|ab:20 / cd:20"},
      {"ab|ff0000|\ncd", 64000, "ab|ff0000|:20 / cd:20"},  // a code before the feed still ends the line
      {"ab\r\ncd", 64000, "ab\r:20 / cd:20"},
      {"ab\n", 64000, "ab:20 / :0"},
      // A line feed that begins a line is whitespace: it breaks only when the next word overflows.
      {"\n\ncd", 64000, "\n:0 / cd:20"},
      {"\ncd", 64000, "\ncd:20"},
      {"\ncd", 20, ":0 / cd:20"},
      {"a||b", 64000, "a||b:23"},
      {"AV", 64000, "AV:18"},
      {"VA", 64000, "VA:20"},
      {"A V", 64000, "A V:25"},  // kerning only between neighbours
      {"|scale=2|aa bb", 50, "|scale=2|aa:20 / bb:20"},
      {"|i'coin' scale=2|a b", 64000, "|i'coin' scale=2|a b:57"},
      {"|i'none'|a", 64000, "|i'none'|a:10"},
      {"", 100, ":0"},
  };
  for (const Case& c : cases) {
    Recorder r;
    EXPECT_EQ(Describe(Lay(font.get(), c.text, c.wrap, &r)), c.lines) << c.text;
  }
}

TEST(TextLayout, LineWidthsBeyondSixteenBits) {
  OwnedFont font;
  MakeLatin1(font);
  font->glyphs['a'].advance = 30;
  Recorder r;
  Laid laid = Lay(font.get(), std::string(2000, 'a'), 64000, &r);
  ASSERT_EQ(laid.lines.size(), 1u);
  EXPECT_EQ(laid.lines[0].width, 60000);
  r.font = font.get();
  KDI_WalkTextLines(font.get(), laid.chars.data(), laid.lines.data(), 1, KD_TEXT_RIGHT, 14, Services(&r), Sink(&r));
  EXPECT_EQ(r.events.front(), "glyph a -59999 2");
}

TEST(TextLayout, Utf8LineBreaking) {
  OwnedFont font;
  MakeUtf8(font);
  struct Case {
    const char* text;
    float wrap;
    const char* lines;
  };
  const char* six = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89";
  std::string stop = std::string("\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE4\xB8\x80") + "\xE3\x80\x82" + "\xE4\xB8\x80";
  std::string comma = std::string("\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE4\xB8\x80") + "\xEF\xBC\x8C" + "\xE4\xB8\x80";
  const Case cases[] = {
      {six, 100, "####:80 / ##:40"},
      {stop.c_str(), 100, "#####:80 / #:20"},   // the full stop hangs over the edge, adding nothing
      {comma.c_str(), 100, "#####:80 / #:20"},  // so does the ideographic comma
      // Box width 0: every character starts a line, the first one too.
      {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", 0, ":0 / #:20 / #:20 / #:20"},
      {"ab cd", 64000, "ab cd:45"},
      {"ab cd", 40, "ab:20 / cd:20"},
      {"ab.", 21, "ab.:20"},
      {"ab.", 26, "ab.:25"},
      {"ab\ncd", 64000, "ab:20 / cd:20"},
      {"a|ff0000|b", 64000, "a|ff0000|b:20"},
      {"ab \xE4\xB8\x80\xE4\xBA\x8C", 50, "ab #:45 / #:20"},  // the next word ends after one ideograph
  };
  for (const Case& c : cases) {
    Recorder r;
    EXPECT_EQ(Describe(Lay(font.get(), c.text, c.wrap, &r)), c.lines) << c.text;
    EXPECT_TRUE(r.missing.empty()) << c.text;
  }
  // A character without a glyph (a carriage return too) is reported and adds no width.
  Recorder r;
  EXPECT_EQ(Describe(Lay(font.get(), "aZb\rc", 64000, &r)), "aZb\rc:30");
  EXPECT_EQ(r.missing, (std::vector<uint32_t>{'Z', '\r'}));
}

TEST(TextLayout, AlignmentPlacesLinesAroundTheOrigin) {
  OwnedFont font;
  MakeLatin1(font);
  struct Case {
    int32_t flags;
    const char* first;  // first glyph of line 1 ("aaaaaaaaaa", width 100)
    const char* second; // first glyph of line 2 ("aaaa", width 40)
  };
  const Case cases[] = {
      {0, "glyph a 1 2", "glyph a 1 22"},
      {KD_TEXT_RIGHT, "glyph a -99 2", "glyph a -39 22"},
      {KD_TEXT_CENTER, "glyph a -49 2", "glyph a -19 22"},
      {KD_TEXT_RIGHT | KD_TEXT_CENTER, "glyph a -99 2", "glyph a -39 22"},
      {KD_TEXT_BOTTOM, "glyph a 1 -38", "glyph a 1 -18"},
      {KD_TEXT_MIDDLE, "glyph a 1 -18", "glyph a 1 2"},
      {KD_TEXT_BOTTOM | KD_TEXT_MIDDLE | KD_TEXT_CENTER, "glyph a -49 -38", "glyph a -19 -18"},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.font = font.get();
    Laid laid = Lay(font.get(), "aaaaaaaaaa\naaaa", 64000, &r);
    ASSERT_EQ(laid.lines.size(), 2u);
    KDI_WalkTextLines(font.get(), laid.chars.data(), laid.lines.data(), 2, c.flags, 20, Services(&r), Sink(&r));
    ASSERT_EQ(r.events.size(), 14u);
    EXPECT_EQ(r.events[0], c.first) << c.flags;
    EXPECT_EQ(r.events[10], c.second) << c.flags;
  }
  // Centring halves an odd width as an integer: "a||" is 13 wide and starts at -6.
  Recorder r;
  r.font = font.get();
  Laid laid = Lay(font.get(), "a||", 64000, &r);
  KDI_WalkTextLines(font.get(), laid.chars.data(), laid.lines.data(), 1, KD_TEXT_CENTER, 20, Services(&r), Sink(&r));
  ASSERT_FALSE(r.events.empty());
  EXPECT_EQ(r.events[0], "glyph a -5 2");
}

TEST(TextLayout, WalkKernsColoursBarsAndInlineBitmaps) {
  OwnedFont font;
  MakeLatin1(font);
  font->glyphs['a'].offset_y = 4;  // inline bitmaps sit on the middle of 'a' (height 12)
  Recorder r;
  r.font = font.get();
  Laid laid = Lay(font.get(), "AV|ff000080|a||b |i'coin' scale=2 offset=1|c", 64000, &r);
  KDI_WalkTextLines(font.get(), laid.chars.data(), laid.lines.data(), int32_t(laid.lines.size()), 0, 14,
                    Services(&r), Sink(&r));
  // 'V' moves left by its kerning after 'A'; the bitmap is 16 x 2 wide, centred, at
  // 1 + 4 + (12 - 4) / 2 + 3 = 12 below the line top.
  std::vector<std::string> expected = {"glyph A 1 2",   "glyph V 9 2",      "color 1 0 0 0.501961",
                                       "glyph a 19 4",  "glyph | 29 2",     "glyph b 32 2",
                                       "bitmap 62 12 2", "glyph c 79 2"};
  EXPECT_EQ(r.events, expected);
}

TEST(TextLayout, MissingUtf8GlyphsAreReportedAndTakeNoSpace) {
  OwnedFont font;
  font.MakeUtf8({{'a', 10}, {'\r', 3}});  // no space glyph
  Recorder r;
  r.font = font.get();
  // Breaking counts 4 for a space the font lacks (and reports the lack once per text); drawing
  // moves the pen by nothing for it, as for every missing glyph.
  Laid laid = Lay(font.get(), "a a\r", 64000, &r);
  EXPECT_EQ(Describe(laid), "a a\r:27");
  EXPECT_EQ(r.missing, std::vector<uint32_t>{' '});
  r.missing.clear();
  KDI_WalkTextLines(font.get(), laid.chars.data(), laid.lines.data(), 1, 0, 14, Services(&r), Sink(&r));
  EXPECT_EQ(r.missing, std::vector<uint32_t>{' '});
  EXPECT_EQ(r.events, (std::vector<std::string>{"glyph a 0 0", "glyph a 10 0", "glyph \r 20 0"}));
  r.missing.clear();
  Lay(font.get(), "aa", 64000, &r);
  EXPECT_EQ(r.missing, std::vector<uint32_t>{' '});
}
