/*
 * Turns raw text bytes into an array of code points, then reads single codes between bars out of
 * that array. The decoder runs first, since the parser indexes code points and not bytes. The
 * parser picks the kind of code from its first character, and what matches neither letter must
 * pass as a colour by its length. The two letter codes are first copied into a byte buffer so that
 * the C string functions can search them. Nothing is kept between calls.
 */
#include "font/text_codes.h"

#include <cstdlib>
#include <cstring>

namespace {

// A character that is no hex digit counts as 0 rather than failing, so a six-character code such
// as "GG0000" still parses, as black.
int HexDigit(uint32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return 0;
}

// Two digits span 0 to 255, and dividing by 255 makes "FF" exactly 1.0; "80" gives 128 / 255,
// about 0.502.
float HexPair(const uint32_t* p) { return float(HexDigit(p[0]) * 16 + HexDigit(p[1])) / 255.0f; }

// The code's inside as bytes (code points above 255 become '?'), zero-terminated.
void CodeText(const uint32_t* chars, int32_t begin, int32_t end, char* out, int32_t capacity) {
  int32_t n = 0;
  for (int32_t i = begin; i < end && n + 1 < capacity; ++i) out[n++] = chars[i] < 256 ? char(chars[i]) : '?';
  out[n] = 0;
}

// The number right after keyword inside the code, up to the next space; null when absent.
const char* KeywordValue(const char* code, const char* keyword) {
  const char* at = strstr(code, keyword);
  return at ? at + strlen(keyword) : nullptr;
}

void ParseInlineBitmap(const char* code, TextCode* out) {
  out->kind = kTextCodeInlineBitmap;
  out->bitmap_scale = 1.0f;
  const char* open = strchr(code, '\'');
  const char* close = open ? strchr(open + 1, '\'') : nullptr;
  if (open && close) {
    size_t length = size_t(close - open - 1);
    // A longer name is cut to 255 bytes to leave room for the terminator.
    if (length >= sizeof out->bitmap_name) length = sizeof out->bitmap_name - 1;
    memcpy(out->bitmap_name, open + 1, length);
    out->bitmap_name[length] = 0;
  }
  if (const char* v = KeywordValue(code, "scale=")) out->bitmap_scale = strtof(v, nullptr);
  // Degrees become radians: the first factor is 1/180, so angle=90 gives about 1.5708.
  if (const char* v = KeywordValue(code, "angle=")) out->bitmap_angle = strtof(v, nullptr) * 0.0055555557f * 3.14159265f;
  if (const char* v = KeywordValue(code, "offset=")) out->bitmap_offset = int32_t(strtol(v, nullptr, 10));
}

}  // namespace

int32_t KDI_DecodeText(const char* text, int32_t length, bool utf8, uint32_t* out, int32_t capacity) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t n = 0;
  for (int32_t i = 0; i < length && n < capacity;) {
    uint32_t lead = bytes[i];
    if (!utf8) {
      out[n++] = lead;
      ++i;
      continue;
    }
    int32_t extra = 0;
    uint32_t code = lead;
    // The lead byte alone decides the length. A byte matching no pattern, such as a stray
    // continuation byte, is kept as its own value.
    if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F;
    } else if (lead >= 192 && lead <= 223) {
      extra = 1, code = lead & 0x1F;
    }
    if (extra > length - i - 1) break;  // cut by the end of the text
    // Each further byte adds six bits: E3 80 82 starts as 3, becomes 0xC0, then 0x3002.
    for (int32_t k = 1; k <= extra; ++k) code = code << 6 | (bytes[i + k] & 0x3F);
    out[n++] = code;
    i += extra + 1;
  }
  return n;
}

TextCode KDI_ParseTextCode(const uint32_t* chars, int32_t count, int32_t bar, bool utf8) {
  TextCode out{};
  int32_t begin = bar + 1, close = begin;
  while (close < count && chars[close] != '|') ++close;
  // The end always lies beyond the opening bar, even for a code never closed, so callers that jump
  // to it keep advancing.
  out.end = close < count ? close + 1 : count;
  int32_t length = close - begin;
  if (length == 0 && close < count && !utf8) {
    out.kind = kTextCodeLiteralBar;
    return out;
  }
  if (length == 0) return out;

  uint32_t first = chars[begin];
  if (first == 'i' || (!utf8 && first == 'I')) {
    if (utf8) return out;
    char code[512];
    CodeText(chars, begin, close, code, sizeof code);
    ParseInlineBitmap(code, &out);
    return out;
  }
  if (first == 's' || (!utf8 && first == 'S')) {
    if (utf8) return out;
    char code[512];
    CodeText(chars, begin, close, code, sizeof code);
    const char* v = KeywordValue(code, "scale=");
    float n = v ? strtof(v, nullptr) : 0.0f;
    // A missing or non-positive factor would divide the wrap width by zero or flip the text.
    if (n > 0.0f) {
      out.kind = kTextCodeScale;
      out.text_scale = n;
    }
    return out;
  }

  const uint32_t* hex = chars + begin;
  if (first == '#') ++hex, --length;
  // The length is counted without the '#', so "#FF8000" passes as 6; other lengths leave the kind
  // at none.
  if (length != 6 && length != 8) return out;
  out.kind = kTextCodeColor;
  out.red = HexPair(hex);
  out.green = HexPair(hex + 2);
  out.blue = HexPair(hex + 4);
  out.has_alpha = length == 8;
  out.alpha = out.has_alpha ? HexPair(hex + 6) : 1.0f;
  return out;
}
