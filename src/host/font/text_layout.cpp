#include "font/text_layout.h"

#include "font/font_records.h"

namespace {

// The width UTF-8 line breaking gives a space when the font has no glyph for it (drawing moves
// the pen by nothing for it, as for every missing glyph).
constexpr int32_t kMissingSpaceAdvance = 4;

bool IsBreakSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters that may hang over the box's edge rather than start a line of their own.
bool MayOverhang(uint32_t c) { return c == '.' || c == ',' || c == 0x3002 || c == 0xFF0C; }

float FontScale(const Font* font) { return font->scale > 0.0f ? font->scale : 1.0f; }

struct InlineBitmap {
  void* bitmap;
  float width;  // font pixels
};

bool FindInlineBitmap(const Font* font, const TextCode& code, const TextServices& services, InlineBitmap* out) {
  int32_t width = 0;
  out->bitmap = nullptr;
  if (!services.find_bitmap || !code.bitmap_name[0] ||
      !services.find_bitmap(services.user, code.bitmap_name, &out->bitmap, &width))
    return false;
  out->width = float(width) * code.bitmap_scale / FontScale(font);
  return true;
}

// The width of a glyph following the glyph at table index previous (-1: none).
float Latin1Step(const Font* font, uint32_t c, int32_t previous) {
  const Glyph* glyph = KDI_FindGlyph(font, c);
  return glyph ? float(glyph->advance + KDI_GlyphKerning(font, glyph, previous)) : 0.0f;
}

float Latin1WordWidth(const Font* font, const uint32_t* chars, int32_t count, int32_t j,
                      const TextServices& services) {
  float width = 0.0f;
  int32_t previous = -1;
  while (j < count && !IsBreakSpace(chars[j])) {
    if (chars[j] == '|') {
      TextCode code = KDI_ParseTextCode(chars, count, j, false);
      InlineBitmap bitmap;
      if (code.kind == kTextCodeLiteralBar) {
        width += Latin1Step(font, '|', previous);
        previous = '|';
      } else if (code.kind == kTextCodeInlineBitmap && FindInlineBitmap(font, code, services, &bitmap)) {
        width += bitmap.width;
        previous = -1;
      }
      j = code.end;
      continue;
    }
    width += Latin1Step(font, chars[j], previous);
    previous = int32_t(chars[j]);
    ++j;
  }
  return width;
}

float Utf8WordWidth(const Font* font, const uint32_t* chars, int32_t count, int32_t j) {
  float width = 0.0f;
  while (j < count && !IsBreakSpace(chars[j])) {
    uint32_t c = chars[j];
    if (c == '|') {
      j = KDI_ParseTextCode(chars, count, j, true).end;
      continue;
    }
    if (const Glyph* glyph = KDI_FindGlyph(font, c)) width += glyph->advance;
    ++j;
    // Ideographs break anywhere: a word ends after the first of them.
    if (c >= 256) break;
  }
  return width;
}

struct LineCollector {
  TextLine* lines;
  int32_t max_lines;
  int32_t count;
  int32_t begin;
  float width;
  bool Full() const { return count >= max_lines; }
  void End(int32_t end, int32_t next_begin) {
    if (!Full()) lines[count++] = TextLine{begin, end, int32_t(width)};
    begin = next_begin;
    width = 0.0f;
  }
};

void BreakLatin1(const Font* font, const uint32_t* chars, int32_t count, float wrap,
                 const TextServices& services, LineCollector* out) {
  const Glyph* space = KDI_FindGlyph(font, ' ');
  float space_advance = space ? float(space->advance) : 0.0f;
  int32_t previous = -1;
  // Something was laid on the line (a glyph, a whitespace that did not break, an inline bitmap):
  // a line feed then ends the line. A line feed that begins a line is whitespace like any other,
  // measured against the next word, as stored texts have always been laid out.
  bool placed = false;
  int32_t i = 0;
  while (i < count && !out->Full()) {
    uint32_t c = chars[i];
    if (c == '|') {
      TextCode code = KDI_ParseTextCode(chars, count, i, false);
      InlineBitmap bitmap;
      if (code.kind == kTextCodeLiteralBar) {
        out->width += Latin1Step(font, '|', previous);
        previous = '|';
        placed = true;
      } else if (code.kind == kTextCodeInlineBitmap && FindInlineBitmap(font, code, services, &bitmap)) {
        out->width += bitmap.width;
        previous = -1;
        placed = true;
      } else if (code.kind == kTextCodeScale) {
        wrap /= code.text_scale;
      }
      i = code.end;
      continue;
    }
    if (c == '\n' && placed) {
      // Codes between the last glyph and the line feed do not keep it from ending the line;
      // every further line feed in a row ends one more, empty line.
      out->End(i, i + 1);
      for (++i; i < count && chars[i] == '\n' && !out->Full(); ++i) out->End(i, i + 1);
      previous = -1;
      placed = false;
      continue;
    }
    if (IsBreakSpace(c) &&
        space_advance + Latin1WordWidth(font, chars, count, i + 1, services) + out->width >= wrap) {
      out->End(i, i + 1);
      previous = -1;
      placed = false;
      ++i;
      continue;
    }
    out->width += Latin1Step(font, c, previous);
    previous = int32_t(c);
    placed = true;
    ++i;
  }
  if (!out->Full()) out->End(count, count);
}

void BreakUtf8(const Font* font, const uint32_t* chars, int32_t count, float wrap, const TextServices& services,
               LineCollector* out) {
  const Glyph* space = KDI_FindGlyph(font, ' ');
  float space_advance = space ? float(space->advance) : float(kMissingSpaceAdvance);
  if (!space && services.missing_glyph) services.missing_glyph(services.user, ' ');
  int32_t i = 0;
  while (i < count && !out->Full()) {
    uint32_t c = chars[i];
    if (c == '|') {
      i = KDI_ParseTextCode(chars, count, i, true).end;
      continue;
    }
    if (c == '\n') {
      out->End(i, i + 1);
      ++i;
      continue;
    }
    if (c == ' ') {
      if (space_advance + Utf8WordWidth(font, chars, count, i + 1) + out->width < wrap) {
        out->width += space_advance;
      } else {
        out->End(i, i + 1);
      }
      ++i;
      continue;
    }
    const Glyph* glyph = KDI_FindGlyph(font, c);
    if (!glyph) {
      if (services.missing_glyph) services.missing_glyph(services.user, c);
      ++i;
      continue;
    }
    if (out->width + glyph->advance < wrap) {
      out->width += glyph->advance;
    } else if (!MayOverhang(c)) {
      // The character starts the next line (the first of a line too: a box narrower than it
      // leaves an empty line before it). Punctuation that may overhang stays, adding nothing.
      out->End(i, i);
      out->width = glyph->advance;
    }
    ++i;
  }
  if (!out->Full()) out->End(count, count);
}

}  // namespace

int32_t KDI_BreakTextLines(const Font* font, const uint32_t* chars, int32_t count, float wrap_width,
                           const TextServices& services, TextLine* lines, int32_t max_lines) {
  if (!font || !lines || max_lines <= 0) return 0;
  LineCollector out{lines, max_lines, 0, 0, 0.0f};
  if (font->utf8) {
    BreakUtf8(font, chars, count, wrap_width, services, &out);
  } else {
    BreakLatin1(font, chars, count, wrap_width, services, &out);
  }
  return out.count;
}

void KDI_WalkTextLines(const Font* font, const uint32_t* chars, const TextLine* lines, int32_t line_count,
                       int32_t flags, float line_step, const TextServices& services, const TextWalkSink& sink) {
  if (!font || line_count <= 0) return;
  float font_scale = FontScale(font);
  float block = float(line_count) * line_step;
  float top = 0.0f;
  if (flags & KD_TEXT_BOTTOM) {
    top = -block;
  } else if (flags & KD_TEXT_MIDDLE) {
    top = -float(int32_t(block * 0.5f));
  }
  // Inline bitmaps sit on the middle of the lower-case 'a'.
  const Glyph* a = KDI_FindGlyph(font, 'a');
  int32_t a_offset = a ? a->offset_y : 0, a_height = a ? a->bitmap.height : 0;

  for (int32_t l = 0; l < line_count; ++l) {
    const TextLine& line = lines[l];
    float pen = 0.0f;
    if (flags & KD_TEXT_RIGHT) {
      pen = -float(line.width);
    } else if (flags & KD_TEXT_CENTER) {
      pen = -float(line.width / 2);
    }
    float line_top = top + float(l) * line_step;
    int32_t previous = -1;
    for (int32_t i = line.begin; i < line.end;) {
      uint32_t c = chars[i];
      if (c == '|') {
        TextCode code = KDI_ParseTextCode(chars, line.end, i, font->utf8);
        i = code.end;
        InlineBitmap bitmap;
        switch (code.kind) {
          case kTextCodeColor:
            if (sink.color) sink.color(sink.user, code);
            continue;
          case kTextCodeScale:
            if (sink.scale) sink.scale(sink.user, code.text_scale);
            continue;
          case kTextCodeInlineBitmap:
            if (FindInlineBitmap(font, code, services, &bitmap)) {
              float y = line_top + float(int32_t(float(code.bitmap_offset + a_offset + (a_height - a_offset) / 2) +
                                                 3.0f / font_scale));
              if (sink.inline_bitmap)
                sink.inline_bitmap(sink.user, bitmap.bitmap, code, pen + bitmap.width * 0.5f, y,
                                   code.bitmap_scale / font_scale);
              pen += bitmap.width;
              previous = -1;
            }
            continue;
          case kTextCodeLiteralBar:
            c = '|';
            break;
          case kTextCodeNone:
            continue;
        }
      } else {
        ++i;
      }
      const Glyph* glyph = KDI_FindGlyph(font, c);
      if (!glyph) {
        if (font->utf8 && services.missing_glyph) services.missing_glyph(services.user, c);
        continue;
      }
      if (!font->utf8) pen += float(KDI_GlyphKerning(font, glyph, previous));
      if (glyph->bitmap.width > 0 && glyph->bitmap.height > 0 && sink.glyph)
        sink.glyph(sink.user, glyph, pen + float(glyph->offset_x), line_top + float(glyph->offset_y));
      pen += float(glyph->advance);
      previous = int32_t(c);
    }
  }
}
