/*
 * Draws one line of text in a font and saves it as a PNG. WritePreview decodes the text and walks
 * the line twice with the same layout arguments: MeasureGlyph first grows an Extent, then
 * BlendGlyph paints into a Canvas sized from it. The two walks must stay alike, or glyphs fall
 * outside the measured area and are clipped.
 */
#include "preview.h"

#include <algorithm>
#include <vector>

#include "disk_files.h"
#include "font/text_codes.h"
#include "font/text_layout.h"
#include "image/image_loader.h"
#include "image/image_memory.h"

namespace {

// Pixels are R, G, B, A bytes in memory, the order files are written in.
constexpr int32_t kPixelOrder = 0;
constexpr int32_t kMargin = 4;
constexpr uint32_t kBackground = 0xFF302820u;  // dark grey

// The area the glyphs cover, in font pixels around the text's origin.
struct Extent {
  int32_t left, top, right, bottom;
  void Add(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    left = std::min(left, x0), top = std::min(top, y0);
    right = std::max(right, x1), bottom = std::max(bottom, y1);
  }
};

struct Canvas {
  int32_t width, height, left, top;
  std::vector<uint32_t> pixels;
};

void MeasureGlyph(void* user, const Glyph* glyph, float x, float y) {
  // Positions truncate toward zero here exactly as in BlendGlyph, so the measured box matches the
  // painted pixels.
  static_cast<Extent*>(user)->Add(int32_t(x), int32_t(y), int32_t(x) + glyph->bitmap.width,
                                  int32_t(y) + glyph->bitmap.height);
}

void BlendGlyph(void* user, const Glyph* glyph, float x, float y) {
  Canvas* canvas = static_cast<Canvas*>(user);
  const Bitmap& image = glyph->bitmap;
  for (int32_t gy = 0; gy < image.height; ++gy)
    for (int32_t gx = 0; gx < image.width; ++gx) {
      int32_t cx = canvas->left + int32_t(x) + gx, cy = canvas->top + int32_t(y) + gy;
      if (cx < 0 || cy < 0 || cx >= canvas->width || cy >= canvas->height) continue;
      const uint8_t* src = reinterpret_cast<const uint8_t*>(&image.pixels[size_t(gy) * image.width + gx]);
      uint8_t* dst = reinterpret_cast<uint8_t*>(&canvas->pixels[size_t(cy) * canvas->width + cx]);
      // Blends by the source alpha: red 200 at alpha 128 over the background's 32 gives (25600 +
      // 4064) / 255 = 116. The fourth byte is left alone, so the canvas stays opaque.
      for (int c = 0; c < 3; ++c) dst[c] = uint8_t((src[c] * src[3] + dst[c] * (255 - src[3])) / 255);
    }
}

// The font's own vertical extent: the line box and every glyph's picture. Accents above capitals
// start above the line and descenders (q, j, p) reach below its height, so neither is cut whatever
// the sample text holds.
Extent FontExtent(const Font* font) {
  Extent extent{0, 0, 0, std::max(font->line_height, font->height)};
  for (int32_t i = 0; i < font->glyph_count; ++i) {
    const Glyph& glyph = font->glyphs[i];
    // Both x values are 0 because the width comes from the sample text, not from the whole font.
    if (glyph.bitmap.pixels) extent.Add(0, glyph.offset_y, 0, glyph.offset_y + glyph.bitmap.height);
  }
  return extent;
}

}  // namespace

bool WritePreview(const Font* font, const std::string& utf8_text, const std::string& path) {
  // UTF-8 never yields more codes than bytes; the extra element keeps the buffer non-empty for
  // empty text.
  std::vector<uint32_t> chars(utf8_text.size() + 1);
  int32_t count = KDI_DecodeText(utf8_text.c_str(), int32_t(utf8_text.size()), true, chars.data(), int32_t(chars.size()));
  if (!font->utf8)
    for (int32_t i = 0; i < count; ++i)
      if (chars[i] > 0xFF) chars[i] = '?';
  TextServices services{};
  TextLine line{};
  if (KDI_BreakTextLines(font, chars.data(), count, 1e9f, services, &line, 1) < 1) line = TextLine{0, count, 0};

  Extent extent = FontExtent(font);
  extent.Add(0, 0, std::max(line.width, 1), 0);
  TextWalkSink sink{};
  sink.user = &extent;
  sink.glyph = &MeasureGlyph;
  KDI_WalkTextLines(font, chars.data(), &line, 1, 0, float(font->line_height), services, sink);

  // The last two numbers place the text's origin: with extent.left at -3 it lands at x = 7, so the
  // leftmost pixel falls at 4, just inside the margin.
  Canvas canvas{extent.right - extent.left + 2 * kMargin, extent.bottom - extent.top + 2 * kMargin,
                kMargin - extent.left, kMargin - extent.top, {}};
  canvas.pixels.assign(size_t(canvas.width) * canvas.height, kBackground);
  sink.user = &canvas;
  sink.glyph = &BlendGlyph;
  KDI_WalkTextLines(font, chars.data(), &line, 1, 0, float(font->line_height), services, sink);

  Bitmap bitmap{};
  // The bitmap borrows the canvas's pixels, which the vector frees; png is released separately,
  // even when encoding or writing fails.
  bitmap.pixels = canvas.pixels.data();
  bitmap.width = canvas.width;
  bitmap.height = canvas.height;
  ByteBuffer png{};
  bool ok = KDI_EncodeImageMemory(&bitmap, KD_IMAGE_PNG, 0, kPixelOrder, &png) && WriteDisk(path, png.data, png.size);
  KDI_ByteBufferFree(&png);
  return ok;
}
