/*
 * Formats and lays out text, then draws or measures it with a Font record under the flags, wrap
 * width, scales and angle held in g_core. Both ways run through LayOut, which decodes the
 * characters and breaks them into lines in font pixels. Drawing then walks those lines with a sink
 * whose callbacks place glyphs and inline bitmaps and change colour or scale on the way. Measuring
 * stops after the layout, scales the result and also stores it in g_core. The settings must be
 * made before the call, since they are read while it runs.
 */
#include "font/text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "draw/draw.h"
#include "draw/transform.h"
#include "font/text_layout.h"
#include "log/print.h"
#include "resources/bitmaps.h"

namespace {

// Text that SetTextWidth takes as "no box": only line feeds break lines.
constexpr float kNoBoxWidth = 64000.0f;

// PrintText formats into one shared buffer, as text is drawn from the drawing thread.
char g_print_buffer[kTextBufferSize];

// A scale of zero or less counts as 1, so dividing by the result cannot divide by zero.
float FontScale(const Font* font) { return font->scale > 0.0f ? font->scale : 1.0f; }

bool FindBitmap(void*, const char* name, void** handle, int32_t* width) {
  Bitmap* bitmap = KD_GetBitmap(name);
  if (!bitmap || bitmap->width <= 0) return false;
  *handle = bitmap;
  *width = bitmap->width;
  return true;
}

void ReportMissingGlyph(void* user, uint32_t c) {
  const Font* font = static_cast<const Font*>(user);
  KD_PrintPopup(KD_LOG_WARNING, "Font '%s' Missing unicode %d (0x%x) ('%c')\n", font->name ? font->name : "",
                int(c), unsigned(c), int(c & 0xFF));
}

TextServices Services(const Font* font, bool report_missing) {
  return TextServices{const_cast<Font*>(font), FindBitmap, report_missing ? ReportMissingGlyph : nullptr};
}

// A text decoded and broken into lines.
struct LaidText {
  uint32_t chars[kTextBufferSize];
  // Sized for the LATIN-1 limit, but LayOut fills it for UTF-8 fonts too, so kUtf8MaxLines must
  // not be larger.
  TextLine lines[kLatin1MaxLines];
  int32_t char_count;
  int32_t line_count;
  int32_t widest;
};

void LayOut(const Font* font, const char* text, float wrap, bool report_missing, LaidText* out) {
  // At most kTextBufferSize - 1 bytes are read; the rest of a longer text is dropped.
  out->char_count = KDI_DecodeText(text, int32_t(strnlen(text, kTextBufferSize - 1)), font->utf8 != 0, out->chars,
                                   kTextBufferSize);
  int32_t max_lines = font->utf8 ? kUtf8MaxLines : kLatin1MaxLines;
  out->line_count = KDI_BreakTextLines(font, out->chars, out->char_count, wrap, Services(font, report_missing),
                                       out->lines, max_lines);
  out->widest = 0;
  for (int32_t i = 0; i < out->line_count; ++i) {
    if (out->lines[i].width > out->widest) out->widest = out->lines[i].width;
  }
}

// Font pixels to screen: about the origin, scaled and rotated when the text is.
struct TextPlacement {
  float origin_x, origin_y;
  float angle, scale_x, scale_y;  // the effective scales SX and SY
  float m00, m01, m10, m11;
  bool transformed;

  // Reads angle, so angle must be set first. Without rotation, scales within 0.0001 of 1 count as
  // untransformed, and Place then only adds the origin.
  void SetScales(float sx, float sy) {
    scale_x = sx, scale_y = sy;
    transformed = angle != 0.0f || std::fabs(sx - 1.0f) > 0.0001f || std::fabs(sy - 1.0f) > 0.0001f;
    float c = std::cos(angle), s = std::sin(angle);
    // Scales first, then rotates: with scales 2 and 1 and a quarter turn, the point (1, 0) lands
    // at (0, 2) from the origin.
    m00 = c * sx, m01 = -s * sy, m10 = s * sx, m11 = c * sy;
  }
  void Place(float x, float y, float* out_x, float* out_y) const {
    if (!transformed) {
      *out_x = origin_x + x, *out_y = origin_y + y;
      return;
    }
    *out_x = origin_x + m00 * x + m01 * y;
    *out_y = origin_y + m10 * x + m11 * y;
  }
};

struct DrawState {
  const Font* font;
  TextPlacement placement;
};

void DrawGlyph(void* user, const Glyph* glyph, float x, float y) {
  const DrawState* state = static_cast<const DrawState*>(user);
  const TextPlacement& p = state->placement;
  const Bitmap& bitmap = glyph->bitmap;
  // Glyphs wait for their atlas (it may still be queued for upload).
  if (!bitmap.hw.ready) return;
  if (!p.transformed && g_core.alpha <= 0.0f) return;
  float w = float(bitmap.width), h = float(bitmap.height);
  // Corners run top left, top right, bottom left, bottom right; uv and the g_core.quad colours are
  // matched to them by index.
  const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
  const float uv[4][2] = {{bitmap.hw.u0, bitmap.hw.v0}, {bitmap.hw.u1, bitmap.hw.v0}, {bitmap.hw.u0, bitmap.hw.v1},
                          {bitmap.hw.u1, bitmap.hw.v1}};
  RenderVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    p.Place(corners[i][0], corners[i][1], &quad[i].x, &quad[i].y);
    quad[i].z = g_core.depth;
    quad[i].color = g_core.quad[i].color;
    quad[i].u = uv[i][0];
    quad[i].v = uv[i][1];
  }
  KD_DrawRawQuad(const_cast<Bitmap*>(&bitmap), quad);
}

void ApplyColor(void*, const TextCode& code) {
  if (code.has_alpha) KD_SetAlpha(code.alpha);
  KD_SetColor(code.red, code.green, code.blue);
}

void ApplyScale(void* user, float factor) {
  DrawState* state = static_cast<DrawState*>(user);
  // Starts again from the g_core scales, so factors replace each other instead of multiplying: 2
  // followed by 1 returns to the normal size.
  float s = FontScale(state->font);
  state->placement.SetScales(factor * s * g_core.text_scale_x, factor * s * g_core.text_scale_y);
}

void DrawInlineBitmap(void* user, void* handle, const TextCode& code, float x, float y, float scale) {
  const TextPlacement& p = static_cast<const DrawState*>(user)->placement;
  float cx, cy;
  p.Place(x, y, &cx, &cy);
  Bitmap* bitmap = static_cast<Bitmap*>(handle);
  if (!p.transformed) {
    KD_DrawBitmapRotated(bitmap, cx, cy, code.bitmap_angle, scale);
    return;
  }
  // The bitmap call takes one scale, so unevenly scaled text uses the smaller: scales 2 and 3
  // multiply the bitmap's own scale by 2.
  float smaller = p.scale_x < p.scale_y ? p.scale_x : p.scale_y;
  KD_DrawBitmapRotated(bitmap, cx, cy, code.bitmap_angle + p.angle, scale * smaller);
}

void FormatInto(char* buffer, const char* format, va_list arguments) {
  if (!format) {
    buffer[0] = 0;
    return;
  }
  vsnprintf(buffer, kTextBufferSize, format, arguments);
}

// The measuring operations format into a buffer of their own.
void MeasureFormatted(Font* font, float* width, float* height, const char* format, va_list arguments) {
  char buffer[kTextBufferSize];
  FormatInto(buffer, format, arguments);
  KDI_MeasureTextOf(font, buffer, width, height);
}

}  // namespace

void KDI_SetTextDefaults() {
  g_core.text_flags = 0;
  g_core.text_width = 0.0f;
  g_core.text_scale_x = 1.0f;
  g_core.text_scale_y = 1.0f;
  g_core.text_angle = 0.0f;
}

void KD_SetTextFlags(int32_t flags) { g_core.text_flags = flags; }

void KD_SetTextWidth(float width) { g_core.text_width = width < 0.1f ? kNoBoxWidth : width; }

void KD_SetTextTransform(float scale_x, float scale_y, float angle) {
  g_core.text_scale_x = scale_x;
  g_core.text_scale_y = scale_y;
  g_core.text_angle = angle;
}

float KDI_DrawText(Font* font, float x, float y, const char* text) {
  if (!font || !text || font->height < 1) return 0.0f;
  float s = FontScale(font);
  DrawState state{font, {}};
  state.placement.angle = g_core.text_angle;
  state.placement.SetScales(g_core.text_scale_x * s, g_core.text_scale_y * s);
  static LaidText laid;  // drawing runs on one thread; this keeps 20 KB off the stack
  // The wrap width becomes font pixels here: 300 at scale 2 breaks at 150. Missing glyphs go
  // unreported in this pass because the walk below is given the reporter.
  LayOut(font, text, g_core.text_width / state.placement.scale_x, false, &laid);
  state.placement.origin_x = x;
  // Baseline 30, height 20 and font scale 0.5 give 30 - 40, so at text scale 1 the origin lies 10
  // above y.
  state.placement.origin_y = y + (float(font->baseline) - float(font->height) / s) * g_core.text_scale_y;
  TextWalkSink sink{&state, DrawGlyph, ApplyColor, ApplyScale, DrawInlineBitmap};
  // The placement already includes the font scale, so the line height is divided by it: 20 at font
  // scale 0.5 goes in as 40, which scales back to 20.
  KDI_WalkTextLines(font, laid.chars, laid.lines, laid.line_count, g_core.text_flags, float(font->line_height) / s,
                    Services(font, true), sink);
  // This width is in font pixels, before scaling, unlike the one KDI_MeasureTextOf gives.
  return float(laid.widest);
}

void KDI_MeasureTextOf(Font* font, const char* text, float* width, float* height) {
  float w = 0.0f, h = 0.0f;
  if (font && text && text[0]) {
    float sx = g_core.text_scale_x * FontScale(font);
    LaidText* laid = new LaidText;
    // Measured with the wrap width drawing uses, so a measurement matches what is drawn.
    LayOut(font, text, g_core.text_width / sx, true, laid);
    int32_t tallest = font->height > font->line_height ? font->height : font->line_height;
    w = sx * float(laid->widest);
    // The last line counts with the taller height: three lines of 20 in a font 24 high give 2 * 20
    // + 24 = 64 at scale 1.
    h = (float(laid->line_count - 1) * float(font->line_height) + float(tallest)) * g_core.text_scale_y;
    delete laid;
  }
  // A null font or empty text stores 0 for both, replacing the previous measurement.
  g_core.text_measured_width = w;
  g_core.text_measured_height = h;
  if (width) *width = w;
  if (height) *height = h;
}

float KD_PrintText(Font* font, float x, float y, const char* format, ...) {
  if (!font) return 0.0f;
  va_list arguments;
  va_start(arguments, format);
  FormatInto(g_print_buffer, format, arguments);
  va_end(arguments);
  return KDI_DrawText(font, x, y, g_print_buffer);
}

void KD_MeasureText(Font* font, float* width, float* height, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  MeasureFormatted(font, width, height, format, arguments);
  va_end(arguments);
}

// Only the width is returned, but the call also overwrites both measurements kept in g_core.
float KD_GetTextWidth(Font* font, const char* format, ...) {
  float width = 0.0f;
  va_list arguments;
  va_start(arguments, format);
  MeasureFormatted(font, &width, nullptr, format, arguments);
  va_end(arguments);
  return width;
}

float KD_GetTextHeight(Font* font, const char* format, ...) {
  float height = 0.0f;
  va_list arguments;
  va_start(arguments, format);
  MeasureFormatted(font, nullptr, &height, format, arguments);
  va_end(arguments);
  return height;
}
