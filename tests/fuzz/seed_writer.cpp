// Writes the first inputs of every fuzz target with the project's own writers, so the fuzzers
// start from files the engine really makes: seed_writer DIR writes DIR/<target>/<name>.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "font/font_file_format.h"
#include "fs/pak_format.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"
#include "snd/sound_samples.h"
#include "unit/font_test_support.h"

namespace {

// Builds small sample files in memory with the project's encoders and the tests' builders, and
// stores them in one folder per target below this root. The entry point sets the root once, before
// any writer runs; after that the writers don't depend on each other. Most bytes pass through one
// function that creates the folder and the file, while the bitmap sequence is saved straight to a
// path. A file that can't be opened, or an encoder that reports failure, ends the run with status
// 1.
std::string g_root;

void Write(const char* target, const char* name, const void* data, size_t size) {
  std::string folder = g_root + "/" + target;
  // The result is ignored because the folder already exists from the second file of a target on; a
  // folder that really is missing shows up as a failed open below. Only one level is made, so the
  // root must exist first.
  mkdir(folder.c_str(), 0755);
  std::string path = folder + "/" + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    fprintf(stderr, "seed_writer: cannot write %s\n", path.c_str());
    exit(1);
  }
  fwrite(data, 1, size, file);
  fclose(file);
}

// Takes over the buffer and frees it after writing. Callers set the failed flag when an encoder
// returns false, so refusals and empty output are both caught here, before a useless seed is
// stored.
void WriteBuffer(const char* target, const char* name, ByteBuffer* buffer) {
  if (buffer->failed || !buffer->size) {
    fprintf(stderr, "seed_writer: the writer of %s/%s failed\n", target, name);
    exit(1);
  }
  Write(target, name, buffer->data, buffer->size);
  KDI_ByteBufferFree(buffer);
}

// A picture with alpha edges and a colour ramp, so every channel carries information.
void FillPixels(Bitmap* bitmap, int32_t width, int32_t height, uint32_t seed) {
  bitmap->width = width;
  bitmap->height = height;
  // The pixels belong to the caller, who releases them with KDI_FreePixels.
  bitmap->pixels = KDI_AllocatePixels(width, height);
  // Each channel is masked to 8 bits before its shift, so a ramp wraps instead of spilling into
  // the next channel: x = 7 gives 280, stored as 24. With seed 0x33 the pixel at x = 3, y = 2 is
  // 0xFF787833. The top row and left column get alpha 0x40.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap->pixels[y * width + x] =
          uint32_t(x == 0 || y == 0 ? 0x40 : 0xFF) << 24 | (uint32_t(x * 40) & 0xFF) << 16 |
          (uint32_t(y * 60) & 0xFF) << 8 | (seed & 0xFF);
  bitmap->flags = KD_BITMAP_HAS_ALPHA;
}

void WritePictures() {
  Bitmap picture = {};
  FillPixels(&picture, 7, 5, 0x33);
  struct {
    ImageFormat format;
    const char* target;
    const char* name;
    int32_t quality;
  } kinds[] = {{KD_IMAGE_PNG, "png", "ramp.png", 0},
               {KD_IMAGE_JPEG, "jpeg", "ramp_q90.jpg", 90},
               {KD_IMAGE_JPEG, "jpeg", "ramp_q20.jpg", 20},
               {KD_IMAGE_TGA, "tga", "ramp.tga", 0}};
  // The one picture serves every format; the two JPEG qualities give files with different
  // quantisation tables.
  for (const auto& kind : kinds) {
    ByteBuffer out = {};
    if (!KDI_EncodeImageMemory(&picture, kind.format, kind.quality, 0, &out)) out.failed = true;
    WriteBuffer(kind.target, kind.name, &out);
  }
  KDI_FreePixels(picture.pixels);
}

void WriteSequence() {
  Bitmap sequence = {};
  sequence.frame_count = 3;
  sequence.frames = static_cast<Bitmap*>(calloc(3, sizeof(Bitmap)));
  for (int32_t i = 0; i < 3; ++i) {
    // Frames are 3, 4 and 5 pixels wide, so a reader can't rely on one size for the whole
    // sequence.
    FillPixels(&sequence.frames[i], 3 + i, 2, uint32_t(i * 80));
    sequence.frames[i].frame_number = i;
    sequence.frames[i].frame_rate = 12.0f;
  }
  std::string path = g_root + "/bms";
  // This writer takes a path and bypasses Write, so the folder has to be made here.
  mkdir(path.c_str(), 0755);
  path += "/three_frames.bms";
  if (!KDI_SaveBitmapSequence(&sequence, path.c_str())) {
    fprintf(stderr, "seed_writer: the sequence writer failed\n");
    exit(1);
  }
  for (int32_t i = 0; i < 3; ++i) KDI_FreePixels(sequence.frames[i].pixels);
  free(sequence.frames);
  // The frames are already freed by hand; clearing pointer and count keeps the call below from
  // freeing them again.
  sequence.frames = nullptr;
  sequence.frame_count = 0;
  KDI_FreeSequenceFramesAndAtlas(&sequence);
}

void WriteFonts() {
  for (bool utf8 : {true, false}) {
    Font font = {};
    font.utf8 = utf8;
    font.baseline = 9, font.height = 12, font.line_height = 14;
    Glyph glyphs[3] = {};
    // One entry for each of the three glyphs, attached only to the middle one; the others have no
    // kerning row.
    int8_t kerning[3] = {0, -1, 2};
    // The last code differs by encoding: 0x263A needs more than one byte, while 0xE9 fits the
    // single-byte font.
    const uint32_t codes[3] = {'A', 'V', utf8 ? 0x263Au : 0xE9u};
    for (int i = 0; i < 3; ++i) {
      glyphs[i].code = codes[i];
      glyphs[i].offset_x = int16_t(i - 1);
      glyphs[i].offset_y = 2;
      glyphs[i].advance = int16_t(5 + i);
      glyphs[i].kern = i == 1 ? kerning : nullptr;
      if (i < 2) FillPixels(&glyphs[i].bitmap, 4 + i, 6, uint32_t(i));  // the last has no image
    }
    // The font borrows this stack array, so only the pixel buffers are freed afterwards, never the
    // glyph table itself.
    font.glyphs = glyphs;
    font.glyph_count = 3;
    ByteBuffer out = {};
    const char* problem = nullptr;
    if (!KDI_WriteFontFile(&font, false, &out, &problem)) out.failed = true;
    WriteBuffer("mft", utf8 ? "three_glyphs_utf8.mft" : "three_glyphs_latin1.mft", &out);
    for (Glyph& glyph : glyphs) KDI_FreePixels(glyph.bitmap.pixels);
  }
}

// Font descriptions: a bitmap font (description, a 0 byte, the glyph picture) and a UTF-8
// TrueType font whose strings live in the same text; a strings file on its own.
void WriteFontSources() {
  Bitmap strip = {};
  FillPixels(&strip, 11, 6, 0x55);
  // Clearing alpha in columns 2, 5, 6 and 9 leaves four blocks: columns 0 to 1, 3 to 4, 7 to 8,
  // and 10.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x : {2, 5, 6, 9}) strip.pixels[y * 11 + x] &= 0x00FFFFFFu;  // gaps between blocks
  ByteBuffer picture = {};
  if (!KDI_EncodeImageMemory(&strip, KD_IMAGE_PNG, 0, 0, &picture)) picture.failed = true;
  KDI_FreePixels(strip.pixels);
  std::string bitmap_font =
      "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"settings\">\n"
      "<node id=\"INPUT\" bitmap=\"glyphs.png\"/>\n<node id=\"INPUT@2x\" bitmap=\"glyphs@2x.png\"/>\n"
      "<node id=\"OUTPUT\" scale=\"3/2\"/>\n<node id=\"SPACING\" value=\"2\"/>\n"
      "<node id=\"AUTO_KERN_THRESHOLD\" value=\"0.5\"/>\n<node id=\"LINE_PADDING_OFFSET\" value=\"-1.5\"/>\n"
      "</array>\n<array id=\"glyphs\">\n<node id=\"34\" span=\"2\"/>\n<node id=\"65\" spacing=\"1\"/>\n"
      "<node id=\"32\" span=\"0\" spacing=\"4\"/>\n<node id=\"86\" tags=\"BIG, DISABLE_AUTOKERN\"/>\n"
      "</array>\n</DATA>\n";
  // The description target cuts at the first 0 byte, so the text before it must hold none; the
  // picture after it may, which is why it is appended by size.
  bitmap_font.push_back('\0');
  bitmap_font.append(reinterpret_cast<const char*>(picture.data), picture.size);
  Write("fontdesc", "bitmap_font", bitmap_font.data(), bitmap_font.size());
  KDI_ByteBufferFree(&picture);
  // The texts mix UTF-8 sequences of two, three and four bytes with one cut short (E2 82 without
  // its third byte), and the additional characters include an empty id.
  const std::string strings =
      "<array id=\"STRINGS\">\n<node id=\"title\" from=\"Caf\xC3\xA9 #1\" to=\"Caf\xC3\xA9 \xE3\x80\x82\"/>\n"
      "<node id=\"smile\" to=\"\xF0\x9F\x98\x80 \xE2\x82\"/>\n</array>\n"
      "<array id=\"additional_utf_characters\">\n<node id=\"\xE2\x82\xAC\"/>\n<node id=\"\"/>\n</array>\n";
  // No 0 byte follows this text, so the target gets an empty picture.
  const std::string truetype_font =
      "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"settings\">\n"
      "<node id=\"INPUT\" ttf=\"font.ttf\" strings=\"../lang/strings.xml\" size_px=\"18\" style=\"BOLD ITALIC\"/>\n"
      "</array>\n" + strings + "</DATA>\n";
  Write("fontdesc", "truetype_font.xml", truetype_font.data(), truetype_font.size());
  const std::string strings_file = "<?xml version=\"1.0\"?>\n<DATA>\n" + strings + "</DATA>\n";
  Write("fontstrings", "strings.xml", strings_file.data(), strings_file.size());
}

void WritePak() {
  // The members cover a file at the top level, nested folders and a file of no bytes.
  std::vector<PakInput> members = {
      {"prog.xml", std::vector<uint8_t>(40, 'x')},
      {"gfx/ui/Button.png", std::vector<uint8_t>(300, 7)},
      {"empty.txt", {}},
      {"sfx/a/b/c/long_name_sound.wav", std::vector<uint8_t>(17, 1)}};
  std::vector<uint8_t> image;
  std::string problem;
  if (!KDI_BuildPakImage(members, &image, &problem)) {
    fprintf(stderr, "seed_writer: the pak writer failed: %s\n", problem.c_str());
    exit(1);
  }
  // The steps the target reads from the end: reads, seeks from every base, past both ends.
  static const uint8_t steps[32] = {0, 3,   1, 2, 0, 9, 2, 0xF0, 0, 5, 3, 0xFF, 0, 1, 3, 1,
                                    0, 127, 1, 0, 0, 2, 2, 4,    0, 8, 1, 0x80, 0, 3, 2, 1};
  // Without added steps, the target takes the archive's own last 32 bytes as its steps.
  Write("pak", "four_members.pak", image.data(), image.size());
  // The table is exactly the 32 bytes the target takes from the end, as pairs of step and signed
  // amount times 37. The pair 0, 3 reads 111 bytes, 1, 2 seeks to 74 from the start, and 3, 0xFF
  // seeks to 37 before the end.
  image.insert(image.end(), steps, steps + sizeof steps);
  Write("pak", "four_members_then_steps.pak", image.data(), image.size());
}

void WriteSounds() {
  std::vector<int16_t> mono = snd_test::Sine(440.0, 11025, 1, 300);
  std::vector<int16_t> stereo = snd_test::Sine(660.0, 22050, 2, 300);
  std::vector<int16_t> long_stereo = snd_test::Sine(660.0, 22050, 2, 4000);
  snd_test::Bytes files[] = {snd_test::MakeWav(11025, 1, 16, mono), snd_test::MakeWav(22050, 2, 8, stereo),
                             snd_test::MakeOgg(22050, 2, long_stereo), snd_test::MakeOgg(22050, 2, long_stereo, true)};
  // Names pair with the files above by index, so both lists must keep the same order.
  const char* names[] = {"mono16.wav", "stereo8.wav", "stereo.ogg", "audio_on_header_page.ogg"};
  // The decoders alone, and the decoders streaming into a music ring.
  for (const char* target : {"sound", "sound_stream"})
    for (int i = 0; i < 4; ++i) Write(target, names[i], files[i].data(), files[i].size());
}

// Responses as servers send them: a picture, a redirect, a head cut short.
void WriteResponses() {
  // The third response ends its lines with a bare newline; the last has a lower-case header name,
  // extra spaces and no blank line to end the head.
  const char* responses[] = {
      "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: 4\r\n\r\nabcd",
      "HTTP/1.1 302 Found\r\nLocation: http://example.org:8080/pictures/a%20b.png?v=2\r\n\r\n",
      "HTTP/1.0 404 Not Found\nServer: x\n\n", "HTTP/1.0 301 Moved\r\nlocation:   http://h/\r\n"};
  for (int i = 0; i < 4; ++i) {
    std::string name = "response" + std::to_string(i);
    Write("http", name.c_str(), responses[i], strlen(responses[i]));
  }
}

// The older layouts the loader still reads (versions 1 to 5: 256 records by byte value), made
// by the font tests' writer: two glyphs with images, one kerning pair, a space without image.
void WriteLegacyFonts() {
  for (int version = 1; version <= 5; ++version) {
    font_test::FontSpec spec;
    spec.version = version;
    spec.baseline = 9, spec.height = 12, spec.line_height = 14;
    for (int code : {int('A'), int('V'), 0xE9}) {
      font_test::GlyphSpec glyph;
      glyph.offset_x = -1, glyph.offset_y = 2, glyph.advance = 6, glyph.width = 2, glyph.height = 3;
      // Four bytes for each of the 2 by 3 pixels. Values wrap at 256: for 0xE9, i = 3 gives 266,
      // stored as 10.
      for (int i = 0; i < 2 * 3 * 4; ++i) glyph.pixels.push_back(uint8_t(code + i * 11));
      if (code == 'A') {
        // The row is indexed by the other character's byte value, so it needs all 256 entries even
        // for one pair.
        glyph.kern.assign(256, 0);
        glyph.kern['V'] = -3;
      }
      spec.glyphs[code] = glyph;
    }
    spec.glyphs[' '].advance = 4;
    font_test::Bytes file = font_test::WriteFontFile(spec);
    // These share a folder with the current-format fonts, so the names must stay distinct.
    std::string name = "version" + std::to_string(version) + ".mft";
    Write("mft", name.c_str(), file.data(), file.size());
  }
}

// The parts of URLs after "http://" that games use: host, port, folders, query, escapes.
void WriteCacheNames() {
  // Two of these climb with parent folders, one using slashes and one backslashes.
  const char* urls[] = {"example.org/pictures/a%20b.png?v=2", "127.0.0.1:8080/../../secret.txt",
                        "h/..\\..\\c:/x.png", "cdn.example.com/~user/level-1_final.json"};
  for (int i = 0; i < 4; ++i) {
    std::string name = "url" + std::to_string(i);
    Write("cache_name", name.c_str(), urls[i], strlen(urls[i]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: seed_writer DIR\n");
    return 2;
  }
  g_root = argv[1];
  // Makes only the last folder of the path, so its parent must already exist.
  mkdir(g_root.c_str(), 0755);
  WritePictures();
  WriteSequence();
  WriteFonts();
  WriteFontSources();
  WriteLegacyFonts();
  WritePak();
  WriteSounds();
  WriteResponses();
  WriteCacheNames();
  return 0;
}
