// A TrueType file that holds no outlines, only one strike of embedded bitmaps (as pixel fonts
// converted to TrueType are): every character it maps shows a filled box at `ppem` pixels. Built
// byte by byte so that tests need no such font installed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kalde_test {

namespace bitmap_font_detail {

inline void U8(std::string* out, uint32_t v) { out->push_back(char(v & 0xFF)); }
inline void U16(std::string* out, uint32_t v) { U8(out, v >> 8), U8(out, v); }
inline void U32(std::string* out, uint32_t v) { U16(out, v >> 16), U16(out, v); }

}  // namespace bitmap_font_detail

// Characters 0x20 to 0x7E all map to glyph 1, a solid box ppem - 2 pixels wide and ppem - 1 high
// standing on the baseline; glyph 0 (.notdef) has the same picture.
inline std::string BitmapOnlyTrueType(uint32_t ppem = 8) {
  using namespace bitmap_font_detail;
  const uint32_t width = ppem - 2, height = ppem - 1, row_bytes = (width + 7) / 8;
  std::map<std::string, std::string> tables;  // sorted by tag, as the directory wants them

  std::string& head = tables["head"];
  U32(&head, 0x00010000), U32(&head, 0x00010000), U32(&head, 0), U32(&head, 0x5F0F3CF5);
  U16(&head, 0), U16(&head, 1024);          // flags, units per em
  for (int i = 0; i < 4; ++i) U32(&head, 0);  // created, modified
  U16(&head, 0), U16(&head, 0), U16(&head, 1024), U16(&head, 1024);  // bounding box
  U16(&head, 0), U16(&head, ppem), U16(&head, 2), U16(&head, 0), U16(&head, 0);

  std::string& hhea = tables["hhea"];
  U32(&hhea, 0x00010000), U16(&hhea, 896), U16(&hhea, 0xFF80), U16(&hhea, 0), U16(&hhea, 1024);
  for (int i = 0; i < 11; ++i) U16(&hhea, 0);  // bearings, extent, caret, reserved, data format
  U16(&hhea, 2);                               // metrics of both glyphs
  std::string& hmtx = tables["hmtx"];
  for (int glyph = 0; glyph < 2; ++glyph) U16(&hmtx, 1024), U16(&hmtx, 0);
  std::string& maxp = tables["maxp"];
  U32(&maxp, 0x00005000), U16(&maxp, 2);

  // Unicode map, format 4: 0x20..0x7E to glyph 1 through the glyph array, and the closing segment.
  std::string& cmap = tables["cmap"];
  U16(&cmap, 0), U16(&cmap, 1), U16(&cmap, 3), U16(&cmap, 1), U32(&cmap, 12);
  const uint32_t characters = 0x7E - 0x20 + 1;
  U16(&cmap, 4), U16(&cmap, 16 + 16 + 2 * characters), U16(&cmap, 0);
  U16(&cmap, 4), U16(&cmap, 4), U16(&cmap, 1), U16(&cmap, 0);  // 2 segments, search fields
  U16(&cmap, 0x7E), U16(&cmap, 0xFFFF), U16(&cmap, 0);         // end codes, pad
  U16(&cmap, 0x20), U16(&cmap, 0xFFFF);                        // start codes
  U16(&cmap, 0), U16(&cmap, 1);                                // deltas
  U16(&cmap, 4), U16(&cmap, 0);                                // range offsets: glyph array follows
  for (uint32_t c = 0; c < characters; ++c) U16(&cmap, 1);

  // One strike: index subtable format 1 (a 32-bit offset per glyph), images of format 1 (small
  // metrics, rows byte-aligned).
  std::string& ebdt = tables["EBDT"];
  U32(&ebdt, 0x00020000);
  std::string image;
  U8(&image, height), U8(&image, width), U8(&image, 1), U8(&image, height), U8(&image, ppem);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t b = 0; b < row_bytes; ++b) U8(&image, b + 1 < row_bytes ? 0xFF : (0xFF00 >> (width - 8 * b)) & 0xFF);
  ebdt += image + image;

  std::string& eblc = tables["EBLC"];
  U32(&eblc, 0x00020000), U32(&eblc, 1);
  const uint32_t index_array_offset = 8 + 48, index_tables_size = 8 + 8 + 3 * 4;
  U32(&eblc, index_array_offset), U32(&eblc, index_tables_size), U32(&eblc, 1), U32(&eblc, 0);
  const int8_t line_metrics[12] = {int8_t(ppem - 1), -1, int8_t(ppem), 1, 0, 0, 1, 1, int8_t(ppem - 1), -1, 0, 0};
  for (int pass = 0; pass < 2; ++pass)  // horizontal, vertical
    for (int8_t value : line_metrics) U8(&eblc, uint8_t(value));
  U16(&eblc, 0), U16(&eblc, 1), U8(&eblc, ppem), U8(&eblc, ppem), U8(&eblc, 1), U8(&eblc, 1);
  U16(&eblc, 0), U16(&eblc, 1), U32(&eblc, 8);  // the index subtable array: glyphs 0..1
  U16(&eblc, 1), U16(&eblc, 1), U32(&eblc, 4);  // format 1, image format 1, images after EBDT's header
  for (uint32_t i = 0; i < 3; ++i) U32(&eblc, uint32_t(i * image.size()));

  std::string file;
  U32(&file, 0x00010000), U16(&file, uint32_t(tables.size()));
  U16(&file, 64), U16(&file, 2), U16(&file, uint32_t(tables.size()) * 16 - 64);  // 4 <= tables < 8
  uint32_t offset = 12 + 16 * uint32_t(tables.size());
  std::string data;
  for (const auto& table : tables) {
    file += table.first;
    U32(&file, 0);  // checksum: not checked by readers
    U32(&file, offset + uint32_t(data.size())), U32(&file, uint32_t(table.second.size()));
    data += table.second;
    data.resize((data.size() + 3) & ~size_t(3), '\0');
  }
  return file + data;
}

}  // namespace kalde_test
