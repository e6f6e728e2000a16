// kalde_font: generates a font file (".mft") from a font description offline, with the code the
// engine runs when a game asks for a font whose file is missing, and shows the result.
//
//   kalde_font NAME.xml [OUTPUT.mft] [--preview IMAGE.png] [--text "SAMPLE"]
//
// NAME.xml is the description (its TrueType file, strings file or glyph pictures are found as
// named or beside it). The font is written to OUTPUT.mft (default NAME.mft, which is what the
// game loads as "NAME.mft"; a description named NAME.mft.xml, as the engine itself looks for it,
// writes NAME.mft too); its metrics and glyph count are printed. --preview draws a sample line
// (the given text, or a default one) into a PNG image as the engine would lay it out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "data/data_host.h"
#include "data/name_ends.h"
#include "disk_files.h"
#include "font/font_file_format.h"
#include "font/font_generation.h"
#include "font/font_records.h"
#include "image/image_loader.h"
#include "image/image_memory.h"
#include "preview.h"

namespace {

// Source pictures are decoded R, G, B, A, the order the glyph images are saved in.
constexpr int32_t kPixelOrder = 0;

int Usage() {
  fprintf(stderr, "usage: kalde_font NAME.xml [OUTPUT.mft] [--preview IMAGE.png] [--text \"SAMPLE\"]\n");
  return 2;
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

int32_t CountImages(const Font* font) {
  int32_t images = 0;
  for (int32_t i = 0; i < font->glyph_count; ++i) images += font->glyphs[i].bitmap.pixels != nullptr;
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  std::string description, output, preview, text;
  bool text_given = false;
  const std::vector<std::string> words = ToolArguments(argc, argv);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if ((word == "--preview" || word == "--text") && i + 1 < words.size()) {
      (word == "--preview" ? preview : text) = words[++i];
      text_given = text_given || word == "--text";
    } else if (!word.empty() && word[0] == '-') {
      return Usage();
    } else if (description.empty()) {
      description = word;
    } else if (output.empty()) {
      output = word;
    } else {
      return Usage();
    }
  }
  if (description.size() <= 4 || !KDI_EndsWithIgnoringCase(description.c_str(), ".xml")) return Usage();
  // The engine looks for "NAME.xml" when a game asks for the font NAME and writes the font file it
  // makes as NAME, so a description named after a font file ("title.mft.xml") makes that file.
  std::string name = description.substr(0, description.size() - 4);
  if (output.empty()) output = KDI_EndsWithIgnoringCase(name.c_str(), ".mft") ? name : name + ".mft";
  for (std::string* path : {&description, &name, &output, &preview}) {
    std::string openable;
    if (!OpenablePath(*path, &openable)) {
      fprintf(stderr, "kalde_font: '%s' cannot be opened under this system's code page; use a plain name\n",
              path->c_str());
      return 1;
    }
    *path = openable;
  }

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
      if (WritePreview(&font, text, preview)) {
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
