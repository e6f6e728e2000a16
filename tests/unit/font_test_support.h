// Font fixtures for the font and text tests: a writer of ".mft" files of every version, and
// fonts built in memory with chosen advances, kerning and images.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "font/font_records.h"
#include "image/image_memory.h"
#include "kalde/resources.h"

namespace font_test {

using Bytes = std::vector<uint8_t>;

struct GlyphSpec {
  uint32_t code = 0;
  int16_t offset_x = 0, offset_y = 0, advance = 0;
  std::vector<int8_t> kern;      // empty: no kerning row
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> pixels;   // width x height x 4 bytes in the file's order
};

struct FontSpec {
  int version = 6;
  std::string encoding = "LATIN-1";
  int32_t baseline = 10, height = 12, line_height = 14;
  // Versions 1 to 5: index = byte value (256 records); version 6: the records in order.
  std::map<int, GlyphSpec> glyphs;
  int32_t glyph_count = 256;  // version 6 only
};

inline void Put16(Bytes* out, uint32_t v) { out->insert(out->end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void Put32(Bytes* out, uint32_t v) {
  out->insert(out->end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// A ".mft" file image in the layout of the described font's version.
inline Bytes WriteFontFile(const FontSpec& spec) {
  Bytes out;
  std::string magic = "ZEB_Font_v" + std::to_string(spec.version);
  out.insert(out.end(), magic.begin(), magic.end());
  out.push_back(0);
  out.insert(out.end(), spec.encoding.begin(), spec.encoding.end());
  out.push_back(0);
  Put32(&out, uint32_t(spec.baseline));
  Put32(&out, uint32_t(spec.height));
  Put32(&out, uint32_t(spec.line_height));
  int count = spec.version <= 5 ? 256 : spec.glyph_count;
  if (spec.version <= 5) {
    out.insert(out.end(), 256, 0);
  } else {
    Put32(&out, uint32_t(count));
  }
  for (int i = 0; i < count; ++i) {
    auto found = spec.glyphs.find(i);
    GlyphSpec g = found == spec.glyphs.end() ? GlyphSpec{} : found->second;
    if (spec.version <= 5) {
      Put16(&out, uint16_t(g.offset_y));
      if (spec.version >= 2) Put16(&out, uint16_t(g.offset_x));
      Put16(&out, 999);  // the old advance, never used
      if (spec.version >= 4) {
        std::vector<int8_t> row = g.kern;
        row.resize(256, 0);
        out.insert(out.end(), row.begin(), row.end());
      }
      Put16(&out, g.width);
      Put16(&out, g.height);
      if (spec.version >= 3) Put16(&out, uint16_t(g.advance));
    } else {
      Put32(&out, g.code);
      Put16(&out, uint16_t(g.offset_y));
      Put16(&out, uint16_t(g.offset_x));
      Put16(&out, uint16_t(g.advance));
      out.push_back(g.kern.empty() ? 0 : 1);
      if (!g.kern.empty()) {
        std::vector<int8_t> row = g.kern;
        row.resize(size_t(count), 0);
        out.insert(out.end(), row.begin(), row.end());
      }
      Put16(&out, g.width);
      Put16(&out, g.height);
    }
    if (g.width && g.height) out.insert(out.end(), g.pixels.begin(), g.pixels.end());
  }
  return out;
}

// A Font record that frees what it owns when the test ends.
struct OwnedFont {
  Font f{};
  OwnedFont() {
    f.glyph_count = 256;
    f.glyphs = KDI_NewGlyphTable(256);
    f.scale = 1.0f;
  }
  ~OwnedFont() {
    KDI_FreeGlyphTable(f.glyphs, f.glyph_count);
    KDI_FreePixels(f.atlas.pixels);
    free(f.atlas.name);
    free(f.name);
  }
  OwnedFont(const OwnedFont&) = delete;
  OwnedFont& operator=(const OwnedFont&) = delete;
  Font* operator->() { return &f; }
  Font* get() { return &f; }

  // Gives a glyph an advance and, with a size, an opaque white image.
  Glyph& Set(int index, int16_t advance, int32_t width = 0, int32_t height = 0) {
    Glyph& g = f.glyphs[index];
    g.advance = advance;
    if (!f.utf8) g.code = 0;
    g.bitmap.width = width;
    g.bitmap.height = height;
    if (width > 0 && height > 0) {
      KDI_FreePixels(g.bitmap.pixels);
      g.bitmap.pixels = KDI_AllocatePixels(width, height);
      memset(g.bitmap.pixels, 0xFF, size_t(width) * height * 4);
      g.bitmap.flags |= KD_BITMAP_HAS_ALPHA;
    }
    return g;
  }
  void Kern(int index, int previous, int8_t value) {
    KDI_OwnKerningRow(&f, &f.glyphs[index])[previous] = value;
  }
  // A UTF-8 font of the given code points, each with its advance and a 1x1 image.
  void MakeUtf8(const std::vector<std::pair<uint32_t, int16_t>>& glyphs) {
    KDI_FreeGlyphTable(f.glyphs, f.glyph_count);
    f.utf8 = 1;
    f.glyph_count = int32_t(glyphs.size());
    f.glyphs = KDI_NewGlyphTable(f.glyph_count);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      Set(int(i), glyphs[i].second, 1, 1);
      f.glyphs[i].code = glyphs[i].first;
    }
  }
};

}  // namespace font_test
