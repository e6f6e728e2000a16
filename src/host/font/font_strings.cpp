// The glyph table of a UTF-8 font: the characters a language strings file uses, a fixed set that
// every game text needs, and additional characters named in the font's description.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/data_source.h"
#include "font/font_generation.h"
#include "font/font_records.h"
#include "kalde/log_level.h"

namespace {

constexpr uint32_t kCodePoints = 0x10000;
const char kFixedSet[] = "!\"$&'()*+,-./0123456789<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_abcdefghijklmnopqrstuvwxyz";

// Decodes one character of a translation: the lead byte tells the length, the marker bits go and
// each following byte adds its low six bits unchecked. A sequence cut by the end of the text
// yields nothing and ends the text.
bool NextTranslationCharacter(const uint8_t** at, const uint8_t* end, uint32_t* code) {
  const uint8_t* p = *at;
  uint8_t lead = *p;
  int32_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC0 && lead <= 0xDF ? 2 : 1;
  if (end - p < length) {
    *at = end;
    return false;
  }
  uint32_t value = length == 4 ? lead ^ 0xF0u : length == 3 ? lead ^ 0xE0u : length == 2 ? lead ^ 0xC0u : lead;
  for (int32_t i = 1; i < length; ++i) value = value << 6 | (p[i] & 0x3Fu);
  *at = p + length;
  *code = value;
  return true;
}

// Decodes the first character of a text strictly: every following byte must be 10xxxxxx; a
// cut or broken sequence, and an empty text, give 0.
uint32_t FirstCharacter(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  if (!p || !*p) return 0;
  uint8_t lead = p[0];
  int32_t following = lead >= 0xC0 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF7 ? 3
                      : lead >= 0xF8 && lead <= 0xFB ? 4 : lead >= 0xFC && lead <= 0xFD ? 5 : 0;
  uint32_t value = following ? lead & (0xFFu >> (following + 2)) : lead;
  for (int32_t i = 1; i <= following; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the text's end
    value = value << 6 | (p[i] & 0x3Fu);
  }
  return value;
}

// Source texts are flagged as written: ASCII bytes directly, other characters when they form
// proper UTF-8 (a stray byte flags nothing).
void FlagSourceText(const char* text, std::vector<bool>* flags) {
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p;) {
    if (*p < 0x80) {
      (*flags)[*p++] = true;
      continue;
    }
    uint32_t code = FirstCharacter(reinterpret_cast<const char*>(p));
    int32_t length = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : 2;
    if (code == 0 || *p < 0xC0 || *p > 0xF7) {
      ++p;
      continue;
    }
    if (code < kCodePoints) (*flags)[code] = true;
    p += length;
  }
}

}  // namespace

bool KDI_CreateFontGlyphsArrayFromStrings(const FontSources* sources, Font* font, const char* path,
                                          const DatamanArray* additional) {
  if (!sources || !font || !path) return false;
  const DataSource* messages = sources->registry->source;
  std::vector<bool> flags(kCodePoints, false);
  KDI_FreeGlyphTable(font->glyphs, font->glyph_count);
  font->glyphs = KDI_NewGlyphTable(0);
  font->glyph_count = 0;
  font->utf8 = 1;
  const DatamanDatabase* database = KDI_DatamanGetDatabase(sources->registry, path);
  const DatamanArray* strings = database ? KDI_DatamanFindArray(database, "STRINGS") : nullptr;
  if (!strings) return false;
  for (int32_t n = 0; n < KDI_DatamanGetNodeCount(strings); ++n) {
    const DatamanNode* node = KDI_DatamanGetNode(strings, n);
    const char* from = KDI_DatamanGetValue(node, "from");
    if (!from) from = node->id;
    if (from) FlagSourceText(from, &flags);
    const char* to = KDI_DatamanGetValue(node, "to");
    if (!to) continue;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(to);
    const uint8_t* end = at + strlen(to);
    uint32_t code;
    while (at < end) {
      if (!NextTranslationCharacter(&at, end, &code)) break;
      if (code >= kCodePoints) {
        KDI_DataReport(messages, KD_LOG_WARNING, true,
                       "UTF32 %d out of range in KDI_CreateFontGlyphsArrayFromStrings in translation '%s'\n",
                       int(code), from ? from : "");
        continue;
      }
      flags[code] = true;
    }
  }
  for (const char* c = kFixedSet; *c; ++c) flags[uint8_t(*c)] = true;
  for (int32_t n = 0; n < KDI_DatamanGetNodeCount(additional); ++n) {
    uint32_t code = FirstCharacter(KDI_DatamanGetNode(additional, n)->id);
    if (code < kCodePoints) flags[code] = true;
  }
  int32_t count = 0;
  for (uint32_t code = 0; code < kCodePoints; ++code) count += flags[code];
  Glyph* table = KDI_NewGlyphTable(count);
  if (!table) return false;
  KDI_FreeGlyphTable(font->glyphs, font->glyph_count);
  font->glyphs = table;
  font->glyph_count = count;
  for (uint32_t code = 0, i = 0; code < kCodePoints; ++code)
    if (flags[code]) table[i++].code = code;
  return true;
}
