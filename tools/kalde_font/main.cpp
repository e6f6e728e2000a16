// kalde_font: generates a font file (".mft") from a font description offline, with the code the
// engine runs when a game asks for a font whose file is missing, and shows the result.
//
//   kalde_font NAME.xml [OUTPUT.mft] [--preview IMAGE.png] [--text "SAMPLE"]
//
// NAME.xml is the description (its TrueType file, strings file or glyph pictures are found as
// named or beside it). The font is written to OUTPUT.mft (default NAME.mft, which is what the
// game loads as "NAME.mft"); its metrics and glyph count are printed. --preview draws a sample
// line (the given text, or a default one) into a PNG image as the engine would lay it out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_host.h"
#include "font/font_file_format.h"
#include "font/font_generation.h"
#include "font/font_records.h"
#include "font/text_codes.h"
#include "font/text_layout.h"
#include "image/image_loader.h"
#include "image/image_memory.h"

namespace {

// Pixels are handled R, G, B, A throughout the tool, the order files are read and written in.
constexpr int32_t kPixelOrder = 0;
constexpr int32_t kMargin = 4;
constexpr uint32_t kBackground = 0xFF302820u;  // dark grey, R G B A bytes in memory

int Usage() {
  fprintf(stderr, "usage: kalde_font NAME.xml [OUTPUT.mft] [--preview IMAGE.png] [--text \"SAMPLE\"]\n");
  return 2;
}

bool ReadDisk(const char* path, std::vector<uint8_t>* data) {
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data->insert(data->end(), buffer, buffer + got);
  bool ok = !ferror(file);
  fclose(file);
  return ok;
}

bool WriteDisk(const std::string& path, const void* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

// Sources on the disk: every path is a plain file path.
bool Exists(void*, const char* path) {
  FILE* file = fopen(path, "rb");
  if (file) fclose(file);
  return file != nullptr;
}
char* Find(void* context, const char* path) { return Exists(context, path) ? strdup(path) : nullptr; }
char* DiskPath(void*, const char* path) { return strdup(path); }
bool LoadPicture(void*, Bitmap* bitmap, const char* path) {
  std::vector<uint8_t> data;
  return ReadDisk(path, &data) && KDI_DecodeImageMemory(bitmap, path, data.data(), data.size(), kPixelOrder, false);
}

struct Canvas {
  int32_t width, height, left, top;
  std::vector<uint32_t> pixels;
};

void BlendGlyph(void* user, const Glyph* glyph, float x, float y) {
  Canvas* canvas = static_cast<Canvas*>(user);
  const Bitmap& image = glyph->bitmap;
  for (int32_t gy = 0; gy < image.height; ++gy)
    for (int32_t gx = 0; gx < image.width; ++gx) {
      int32_t cx = canvas->left + int32_t(x) + gx, cy = canvas->top + int32_t(y) + gy;
      if (cx < 0 || cy < 0 || cx >= canvas->width || cy >= canvas->height) continue;
      const uint8_t* src = reinterpret_cast<const uint8_t*>(&image.pixels[size_t(gy) * image.width + gx]);
      uint8_t* dst = reinterpret_cast<uint8_t*>(&canvas->pixels[size_t(cy) * canvas->width + cx]);
      for (int c = 0; c < 3; ++c) dst[c] = uint8_t((src[c] * src[3] + dst[c] * (255 - src[3])) / 255);
    }
}

bool Preview(const Font* font, const std::string& text, const std::string& path) {
  std::vector<uint32_t> chars(text.size() + 1);
  int32_t count = KDI_DecodeText(text.c_str(), int32_t(text.size()), font->utf8 != 0, chars.data(), int32_t(chars.size()));
  TextServices services{};
  TextLine line{};
  if (KDI_BreakTextLines(font, chars.data(), count, 1e9f, services, &line, 1) < 1) line = TextLine{0, count, 0};
  Canvas canvas{std::max(line.width, 1) + 2 * kMargin, std::max(font->line_height, font->height) + 2 * kMargin,
                kMargin, kMargin, {}};
  canvas.pixels.assign(size_t(canvas.width) * canvas.height, kBackground);
  TextWalkSink sink{};
  sink.user = &canvas;
  sink.glyph = &BlendGlyph;
  KDI_WalkTextLines(font, chars.data(), &line, 1, 0, float(font->line_height), services, sink);
  Bitmap bitmap{};
  bitmap.pixels = canvas.pixels.data();
  bitmap.width = canvas.width;
  bitmap.height = canvas.height;
  ByteBuffer png{};
  bool ok = KDI_EncodeImageMemory(&bitmap, KD_IMAGE_PNG, 0, kPixelOrder, &png) && WriteDisk(path, png.data, png.size);
  KDI_ByteBufferFree(&png);
  return ok;
}

int32_t CountImages(const Font* font) {
  int32_t images = 0;
  for (int32_t i = 0; i < font->glyph_count; ++i) images += font->glyphs[i].bitmap.pixels != nullptr;
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  std::string description, output, preview, text;
  bool text_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--preview" || arg == "--text") && i + 1 < argc) {
      (arg == "--preview" ? preview : text) = argv[++i];
      text_given = text_given || arg == "--text";
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (description.empty()) {
      description = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      return Usage();
    }
  }
  const std::string suffix = ".xml";
  if (description.size() <= suffix.size() || description.compare(description.size() - suffix.size(), suffix.size(), suffix) != 0)
    return Usage();
  std::string name = description.substr(0, description.size() - suffix.size());
  if (output.empty()) output = name + ".mft";

  DatamanRegistry registry;
  KDI_DatamanInitRegistry(&registry, KDI_HostDataSource());
  FontSources sources{&registry, &Exists, &Find, &DiskPath, &LoadPicture, nullptr};
  Font font{};
  font.name = strdup(name.c_str());
  font.glyph_count = 256;
  font.glyphs = KDI_NewGlyphTable(256);
  font.scale = 1.0f;
  int status = 0;
  if (!KDI_GenerateFontFrom(&sources, &font, 1.0)) {
    fprintf(stderr, "kalde_font: cannot generate a font from '%s'\n", description.c_str());
    status = 1;
  } else {
    ByteBuffer bytes{};
    const char* problem = nullptr;
    if (!KDI_WriteFontFile(&font, false, &bytes, &problem) || !WriteDisk(output, bytes.data, bytes.size)) {
      fprintf(stderr, "kalde_font: cannot write '%s'%s%s\n", output.c_str(), problem ? ": " : "", problem ? problem : "");
      status = 1;
    } else {
      printf("%s: %s font, %d glyphs (%d with images), height %d, line height %d, baseline %d\n", output.c_str(),
             font.utf8 ? "UTF-8" : "LATIN-1", font.glyph_count, CountImages(&font), font.height, font.line_height,
             font.baseline);
    }
    KDI_ByteBufferFree(&bytes);
    if (status == 0 && !preview.empty()) {
      if (!text_given) text = font.utf8 ? "The quick brown fox: 0123456789" : "The quick brown fox jumps over AV Wa 0123456789";
      if (Preview(&font, text, preview)) {
        printf("%s: preview of \"%s\"\n", preview.c_str(), text.c_str());
      } else {
        fprintf(stderr, "kalde_font: cannot write the preview '%s'\n", preview.c_str());
        status = 1;
      }
    }
  }
  KDI_FreeGlyphTable(font.glyphs, font.glyph_count);
  free(font.name);
  KDI_DatamanFreeRegistry(&registry);
  return status;
}
