// PNG decoding against the PngSuite and libpng's own test pictures, the PNG writer, and damaged
// or hostile PNG data.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>

#include "image/image_loader.h"
#include "image/png_codec.h"
#include "image_test_support.h"

using namespace image_test;

namespace {

std::string TestPngPath(const std::string& name) {
  return DepsSourcePath("libpng1.6_1.6.39-2+deb12u5/libpng1.6-1.6.39/contrib/testpngs/" + name);
}

Bytes LoadSample(const std::string& path) {
  Bytes bytes = ReadBytes(path);
  if (bytes.empty()) ADD_FAILURE() << "sample picture missing: " << path;
  return bytes;
}

uint8_t Gamma(uint8_t value, double file_gamma) {
  return uint8_t(std::floor(255.0 * std::pow(value / 255.0, 1.0 / (file_gamma * 2.2)) + 0.5));
}

uint32_t SwapRedBlue(uint32_t p) { return (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16; }

// A chunk with its length and CRC.
void PutChunk(Bytes* png, const char* type, const Bytes& body) {
  uint8_t length[4] = {uint8_t(body.size() >> 24), uint8_t(body.size() >> 16),
                       uint8_t(body.size() >> 8), uint8_t(body.size())};
  png->insert(png->end(), length, length + 4);
  size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), body.begin(), body.end());
  uLong crc = crc32(0, png->data() + start, uInt(png->size() - start));
  uint8_t crc_bytes[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  png->insert(png->end(), crc_bytes, crc_bytes + 4);
}

// A PNG with the given header fields and one IDAT holding `rows` (filter bytes included).
Bytes CraftPng(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type,
               const Bytes& rows) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr = {uint8_t(width >> 24),  uint8_t(width >> 16),  uint8_t(width >> 8),  uint8_t(width),
                uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                bit_depth,             color_type,            0,                    0,
                0};
  PutChunk(&png, "IHDR", ihdr);
  uLongf packed_size = compressBound(uLong(rows.size()));
  Bytes packed(packed_size);
  compress(packed.data(), &packed_size, rows.data(), uLong(rows.size()));
  packed.resize(packed_size);
  PutChunk(&png, "IDAT", packed);
  PutChunk(&png, "IEND", {});
  return png;
}

uint32_t Fnv1a(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// The plain way to reach 32-bit pixels: libpng decodes the samples (1 to 4 channels) into a block
// of their own, which is then widened: opaque colour gets alpha 255, grey and alpha become
// (g, g, g, a), grey alone white with the grey as coverage. The decoder must give the same pixels
// without the second block.
struct ReferenceReader {
  const Bytes* file;
  size_t position;
};

void ReferenceRead(png_structp png, png_bytep out, png_size_t length) {
  ReferenceReader* reader = static_cast<ReferenceReader*>(png_get_io_ptr(png));
  if (length > reader->file->size() - reader->position) png_error(png, "short");
  memcpy(out, reader->file->data() + reader->position, length);
  reader->position += length;
}

bool ReferenceDecode(const Bytes& file, int order, Bytes* pixels) {
  ReferenceReader reader{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes samples;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReferenceRead);
  png_read_info(png, info);
  double file_gamma = 1.0 / 2.2;
  if (!png_get_gAMA(png, info, &file_gamma)) file_gamma = 1.0 / 2.2;
  png_set_gamma(png, 2.2, file_gamma);
  int color_type = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (order == 1 && (color_type & PNG_COLOR_MASK_COLOR)) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  int channels = png_get_channels(png, info);
  samples.resize(row_bytes * height);
  for (uint32_t y = 0; y < height; ++y) rows.push_back(samples.data() + y * row_bytes);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  pixels->resize(size_t(width) * height * 4);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const uint8_t* in = &samples[i * channels];
    uint8_t* out = &(*pixels)[i * 4];
    if (channels >= 3) out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = channels == 4 ? in[3] : 255;
    if (channels == 2) out[0] = out[1] = out[2] = in[0], out[3] = in[1];
    if (channels == 1) out[0] = out[1] = out[2] = 255, out[3] = in[0];
  }
  return true;
}

}  // namespace

// Sample pixels of the PngSuite as R,G,B,A words (order 0), taken from the stored samples; files
// with gamma 1.0 are corrected for a 2.2 screen. Grey files become white with the grey as alpha;
// palettes without tRNS have no alpha.
TEST(ImagePng, PngSuiteSamplePixelsInBothPixelOrders) {
  struct Case {
    const char* file;
    bool has_alpha;
    uint32_t expected[7];
  } cases[] = {
      {"basn0g01.png", true, {0xffffffff, 0x00ffffff, 0xffffffff, 0x00ffffff, 0x00ffffff, 0x00ffffff, 0xffffffff}},
      {"basn0g02.png", true, {0x00ffffff, 0xffffffff, 0xffffffff, 0x00ffffff, 0xffffffff, 0xd4ffffff, 0xd4ffffff}},
      {"basn0g04.png", true, {0x00ffffff, 0xb4ffffff, 0x7bffffff, 0xc0ffffff, 0xb4ffffff, 0xf7ffffff, 0xa8ffffff}},
      {"basn0g08.png", true, {0x00ffffff, 0x62ffffff, 0xecffffff, 0x4cffffff, 0x5dffffff, 0x22ffffff, 0xdaffffff}},
      {"basn0g16.png", true, {0x00ffffff, 0xddffffff, 0x97ffffff, 0xd7ffffff, 0x86ffffff, 0x14ffffff, 0xe3ffffff}},
      {"basn2c08.png", false, {0xffffffff, 0xfff0ffff, 0xffffecff, 0xfffffff8, 0xff626262, 0xff000000, 0xff91ffff}},
      {"basn2c16.png", false, {0xff00ffff, 0xff00ff00, 0xff00dae3, 0xff36b7b7, 0xff0000ff, 0xffff0000, 0xff00eb98}},
      {"basn3p01.png", false, {0xff66fff7, 0xffffa866, 0xffffa866, 0xff66fff7, 0xffffa866, 0xff66fff7, 0xff66fff7}},
      {"basn3p02.png", false, {0xffff0000, 0xff00ff00, 0xff00ff00, 0xffff0000, 0xff0000ff, 0xffff0000, 0xffff0000}},
      {"basn3p04.png", false, {0xff0000ff, 0xffcaff00, 0xff00ffef, 0xffffff00, 0xffcaff00, 0xffdd00ff, 0xff8cff00}},
      {"basn3p08.png", false, {0xff000015, 0xff150015, 0xff0091ca, 0xff15ff15, 0xffffffff, 0xffffffff, 0xff9b9b00}},
      {"basn4a08.png", true, {0x00ffffff, 0xffffffff, 0x39dadada, 0x83b7b7b7, 0x00000000, 0xff000000, 0xacebebeb}},
      {"basn4a16.png", true, {0x00000000, 0x00000000, 0x73848484, 0xf7000000, 0x00000000, 0x00000000, 0x52b6b6b6}},
      {"basn6a08.png", true, {0x003500ff, 0xff3500ff, 0x392efff0, 0x8300ff27, 0x00ff6300, 0xffff6300, 0xac32ceff}},
      {"basn6a16.png", true, {0x0000ffff, 0x0000ff00, 0x7300f1ff, 0xf7ff0000, 0x000000ff, 0x00ff0000, 0x5200ff85}},
      {"ftbbn0g01.png", true, {0x00000000, 0x00000000, 0xffffffff, 0xffffffff, 0x00000000, 0x00000000, 0x00000000}},
      {"ftbbn0g02.png", true, {0x00000000, 0x00000000, 0xffaaaaaa, 0xffaaaaaa, 0x00000000, 0x00000000, 0x00000000}},
      {"ftbbn3p08.png", true, {0x00ffffff, 0x00ffffff, 0xffc0c0c0, 0xffcdcdcd, 0x00ffffff, 0x00ffffff, 0xff0000bd}},
      {"ftp0n3p08.png", false, {0xffbababa, 0xffbababa, 0xffc0c0c0, 0xffcdcdcd, 0xffbababa, 0xffbababa, 0xff0000bd}},
      {"ftbrn2c08.png", true, {0x00ffffff, 0x00ffffff, 0xffc0c0c0, 0xffcdcdcd, 0x00ffffff, 0x00ffffff, 0xff0000be}},
      {"ibasn0g08.png", true, {0x00ffffff, 0x1fffffff, 0xd7ffffff, 0x12ffffff, 0x1cffffff, 0x03ffffff, 0xb5ffffff}},
      {"ibasn3p08.png", false, {0xff000001, 0xff010001, 0xff004a99, 0xff01ff01, 0xfffefeff, 0xfffffeff, 0xff555500}},
  };
  const int points[7][2] = {{0, 0}, {31, 0}, {7, 9}, {16, 16}, {0, 31}, {31, 31}, {21, 5}};
  for (const Case& c : cases) {
    Bytes file = LoadSample(PngSuitePath(c.file));
    for (int order = 0; order <= 1; ++order) {
      OwnedBitmap bitmap;
      ASSERT_TRUE(KDI_DecodePng(bitmap.get(), file.data(), file.size(), order)) << c.file;
      ASSERT_EQ(bitmap->width, 32);
      ASSERT_EQ(bitmap->height, 32);
      EXPECT_EQ((bitmap->flags & KD_BITMAP_HAS_ALPHA) != 0, c.has_alpha) << c.file;
      EXPECT_TRUE(bitmap->flags & KD_BITMAP_RELOADABLE);
      for (int i = 0; i < 7; ++i) {
        uint32_t expected = order == 1 ? SwapRedBlue(c.expected[i]) : c.expected[i];
        const uint8_t* got = bitmap.Bytes(points[i][0], points[i][1]);
        // Sixteen-bit samples are cut to eight bits and gamma tables round: allow 2.
        for (int byte = 0; byte < 4; ++byte) {
          if (byte < 3 && (expected >> 24) == 0) continue;  // colour under full transparency
          int want = int(expected >> (8 * byte) & 0xFF);
          EXPECT_NEAR(got[byte], want, 2) << c.file << " order " << order << " pixel " << i
                                          << " byte " << byte;
        }
      }
    }
  }
}

// Pictures without gamma correction must match the reference decode exactly, whole picture:
// interlacing, palettes with and without tRNS, low-bit grey with tRNS.
TEST(ImagePng, UncorrectedPicturesMatchReferenceExactly) {
  struct Case {
    const char* file;
    bool grey_only;
    uint32_t hash;
  } cases[] = {
      {"ibasn0g08.png", true, 0x61424e85u},   {"ibasn2c08.png", false, 0x1fc92bc5u},
      {"ibasn3p08.png", false, 0x30ef4f45u},  {"ibasn4a08.png", false, 0xbb6e0d2eu},
      {"ibasn6a08.png", false, 0x49ca68d9u},  {"ftbbn0g01.png", false, 0xaf3df381u},
      {"ftbbn0g02.png", false, 0x68128e46u},  {"iftbbn3p08.png", false, 0xe82615d7u},
      {"iftp0n3p08.png", false, 0x06e81adfu}, {"iftbrn2c08.png", false, 0xae85268du},
  };
  for (const Case& c : cases) {
    Bytes file = LoadSample(PngSuitePath(c.file));
    OwnedBitmap bitmap;
    ASSERT_TRUE(KDI_DecodePng(bitmap.get(), file.data(), file.size(), 0)) << c.file;
    Bytes pixels(reinterpret_cast<uint8_t*>(bitmap->pixels),
                 reinterpret_cast<uint8_t*>(bitmap->pixels) + 32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
      if (pixels[i + 3] == 0 && !c.grey_only) pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
    EXPECT_EQ(Fnv1a(pixels.data(), pixels.size()), c.hash) << c.file;
  }
}

// The same samples stored with different gAMA chunks: none and sRGB leave them alone, linear
// (1.0) and 0.65909 are corrected for a 2.2 screen.
TEST(ImagePng, GammaFollowsTheFileGamma) {
  struct Case {
    const char* file;
    double file_gamma;  // 0: no correction
  } cases[] = {{"gray-8.png", 0}, {"gray-8-sRGB.png", 0}, {"gray-8-linear.png", 1.0},
               {"gray-8-1.8.png", 0.65909}};
  for (const Case& c : cases) {
    Bytes file = LoadSample(TestPngPath(c.file));
    OwnedBitmap bitmap;
    ASSERT_TRUE(KDI_DecodePng(bitmap.get(), file.data(), file.size(), 1)) << c.file;
    ASSERT_EQ(bitmap->width, 256);
    for (int x = 0; x < 256; ++x) {
      // The stored ramp runs 1, 2, ... 255, 0.
      uint8_t stored = uint8_t(x + 1);
      int want = c.file_gamma == 0 ? stored : Gamma(stored, c.file_gamma);
      const uint8_t* got = bitmap.Bytes(x, 0);
      EXPECT_EQ(got[0], 255);
      EXPECT_NEAR(got[3], want, 1) << c.file << " x " << x;
    }
  }
  Bytes plain = LoadSample(TestPngPath("rgb-8.png"));
  Bytes linear = LoadSample(TestPngPath("rgb-8-linear.png"));
  OwnedBitmap a, b;
  ASSERT_TRUE(KDI_DecodePng(a.get(), plain.data(), plain.size(), 0));
  ASSERT_TRUE(KDI_DecodePng(b.get(), linear.data(), linear.size(), 0));
  ASSERT_EQ(a->width, b->width);
  int worst = 0;
  for (int i = 0; i < a->width * a->height * 4; ++i) {
    const uint8_t* pa = reinterpret_cast<uint8_t*>(a->pixels);
    const uint8_t* pb = reinterpret_cast<uint8_t*>(b->pixels);
    int want = i % 4 == 3 ? pa[i] : Gamma(pa[i], 1.0);
    worst = std::max(worst, std::abs(pb[i] - want));
  }
  EXPECT_LE(worst, 1);
}

// Every picture of the PngSuite (all colour types, depths, transparency kinds, interlaced or not)
// decodes to the same pixels as the plain two-block decode, in both pixel orders.
TEST(ImagePng, PixelsMatchTheTwoBlockDecodeForEveryKindOfPicture) {
  const char* const kinds[] = {"basn0g01", "basn0g02", "basn0g04", "basn0g08", "basn0g16", "basn2c08", "basn2c16",
                               "basn3p01", "basn3p02", "basn3p04", "basn3p08", "basn4a08", "basn4a16", "basn6a08",
                               "basn6a16", "ftbbn0g01", "ftbbn0g02", "ftbbn0g04", "ftbbn2c16", "ftbbn3p08",
                               "ftbgn2c16", "ftbgn3p08", "ftbrn2c08", "ftbwn0g16", "ftbwn3p08", "ftbyn3p08",
                               "ftp0n0g08", "ftp0n2c08", "ftp0n3p08", "ftp1n3p08", "ibasn0g08", "ibasn0g16",
                               "ibasn2c08", "ibasn2c16", "ibasn3p08", "ibasn4a08", "ibasn4a16", "ibasn6a08",
                               "ibasn6a16", "iftbbn2c16", "iftbbn3p08", "iftbgn2c16", "iftbgn3p08", "iftbrn2c08",
                               "iftbwn0g16", "iftbwn3p08", "iftbyn3p08", "iftp0n0g08", "iftp0n2c08", "iftp0n3p08",
                               "iftp1n3p08"};
  for (const char* kind : kinds) {
    Bytes file = LoadSample(PngSuitePath(std::string(kind) + ".png"));
    for (int order = 0; order <= 1; ++order) {
      Bytes expected;
      ASSERT_TRUE(ReferenceDecode(file, order, &expected)) << kind;
      OwnedBitmap bitmap;
      ASSERT_TRUE(KDI_DecodePng(bitmap.get(), file.data(), file.size(), order)) << kind;
      ASSERT_EQ(size_t(bitmap->width) * bitmap->height * 4, expected.size()) << kind;
      EXPECT_EQ(memcmp(bitmap->pixels, expected.data(), expected.size()), 0) << kind << " order " << order;
    }
  }
}

TEST(ImagePng, WriterRoundTripsInBothPixelOrders) {
  for (int order = 0; order <= 1; ++order) {
    OwnedBitmap source(7, 5);
    for (int i = 0; i < 35; ++i) source->pixels[i] = 0x01000000u * uint32_t(i * 7) + uint32_t(i * 0x030507);
    ByteBuffer png = {};
    ASSERT_TRUE(KDI_EncodePng(source->pixels, 7, 5, order, &png));
    OwnedBitmap back;
    ASSERT_TRUE(KDI_DecodePng(back.get(), png.data, png.size, order));
    ASSERT_EQ(back->width, 7);
    ASSERT_EQ(back->height, 5);
    EXPECT_EQ(memcmp(back->pixels, source->pixels, 35 * 4), 0) << "order " << order;
    // On disk the bytes are R, G, B, A whatever the order in memory.
    OwnedBitmap as_rgba;
    ASSERT_TRUE(KDI_DecodePng(as_rgba.get(), png.data, png.size, 0));
    EXPECT_EQ(as_rgba->pixels[3], order == 1 ? SwapRedBlue(source->pixels[3]) : source->pixels[3]);
    KDI_ByteBufferFree(&png);
  }
}

TEST(ImagePng, SizeReaderTakesTheHeaderOnly) {
  Bytes file = LoadSample(PngSuitePath("basn6a08.png"));
  OwnedBitmap bitmap;
  ASSERT_TRUE(KDI_ReadPngSize(bitmap.get(), file.data(), file.size()));
  EXPECT_EQ(bitmap->width, 32);
  EXPECT_EQ(bitmap->height, 32);
  EXPECT_EQ(bitmap->pixels, nullptr);
}

// Every cut of a valid file before its image data end, and damaged headers, fail with no pixels.
TEST(ImagePng, TruncatedAndDamagedFilesFailCleanly) {
  OwnedBitmap source(16, 16);
  for (int i = 0; i < 256; ++i) source->pixels[i] = uint32_t(i) * 0x9E3779B1u;
  ByteBuffer png = {};
  ASSERT_TRUE(KDI_EncodePng(source->pixels, 16, 16, 0, &png));
  Bytes file(png.data, png.data + png.size);
  KDI_ByteBufferFree(&png);
  size_t image_data_end = file.size() - 12;  // the IEND chunk follows
  for (size_t cut = 0; cut < image_data_end; ++cut) {
    OwnedBitmap bitmap;
    EXPECT_FALSE(KDI_DecodePng(bitmap.get(), file.data(), cut, 0)) << "cut at " << cut;
    EXPECT_EQ(bitmap->pixels, nullptr) << "cut at " << cut;
    if (cut >= 8 && cut < 33) {
      EXPECT_FALSE(KDI_ReadPngSize(bitmap.get(), file.data(), cut));
    }
  }
  Bytes bad_signature = file;
  bad_signature[1] = 'Q';
  Bytes bad_crc = file;
  bad_crc[20] ^= 0xFF;  // inside IHDR
  Bytes bad_data = file;
  for (size_t i = 45; i < 60; ++i) bad_data[i] ^= 0x5A;  // inside the compressed data
  for (const Bytes* damaged : {&bad_signature, &bad_crc, &bad_data}) {
    OwnedBitmap bitmap;
    EXPECT_FALSE(KDI_DecodePng(bitmap.get(), damaged->data(), damaged->size(), 0));
    EXPECT_EQ(bitmap->pixels, nullptr);
  }
  OwnedBitmap null_data;
  EXPECT_FALSE(KDI_DecodePng(null_data.get(), nullptr, 0, 0));
}

// Sizes from the header are checked before anything is allocated for them.
TEST(ImagePng, HugeDimensionsAreRefusedBeforeAllocating) {
  const uint32_t sizes[][2] = {{100000, 100000}, {20000, 20000}, {40000, 1}, {1, 40000}};
  for (const auto& size : sizes) {
    Bytes rows(2, 0);  // far too little data; the size must be refused first
    Bytes file = CraftPng(size[0], size[1], 8, 6, rows);
    OwnedBitmap bitmap;
    EXPECT_FALSE(KDI_DecodePng(bitmap.get(), file.data(), file.size(), 0)) << size[0] << "x" << size[1];
    EXPECT_EQ(bitmap->pixels, nullptr);
    // The size reader reports the header as it stands.
    EXPECT_TRUE(KDI_ReadPngSize(bitmap.get(), file.data(), file.size()));
    EXPECT_EQ(uint32_t(bitmap->width), size[0]);
  }
  // A crafted grey+alpha picture decodes as (g, g, g, a).
  Bytes rows = {0, 10, 20, 30, 40};
  Bytes file = CraftPng(2, 1, 8, 4, rows);
  OwnedBitmap bitmap;
  ASSERT_TRUE(KDI_DecodePng(bitmap.get(), file.data(), file.size(), 1));
  EXPECT_EQ(bitmap.At(0, 0), Argb(20, 10, 10, 10));
  EXPECT_EQ(bitmap.At(1, 0), Argb(40, 30, 30, 30));
  EXPECT_TRUE(bitmap->flags & KD_BITMAP_HAS_ALPHA);
}

// A 130-byte file whose text chunk declares 1.6 GB: refused from the chunk headers alone, before
// libpng buffers the chunk, by the decoder, the size reader and the loader's memory entry.
TEST(ImagePng, ChunksLongerThanTheFileAreRefusedBeforeBuffering) {
  Bytes file = CraftPng(4, 4, 8, 6, Bytes(4 * 17, 0));
  file.resize(33);  // signature and IHDR
  const uint8_t text_header[8] = {0x60, 0x00, 0x00, 0x00, 't', 'E', 'X', 't'};  // 1.6 GB
  file.insert(file.end(), text_header, text_header + 8);
  file.resize(130, 'k');
  for (bool info_only : {false, true}) {
    OwnedBitmap bitmap;
    EXPECT_FALSE(KDI_DecodeImageMemory(bitmap.get(), "text.png", file.data(), file.size(), 0, info_only));
    EXPECT_EQ(bitmap->pixels, nullptr);
  }
  // An image data chunk cut by the end of the file is streamed, not buffered: the decoder stops
  // at the last byte, and the size reader still answers from the header.
  Bytes cut_data = CraftPng(4, 4, 8, 6, Bytes(4 * 17, 0));
  cut_data.resize(cut_data.size() - 20);  // IEND, the checksum and 4 data bytes
  OwnedBitmap cut;
  EXPECT_FALSE(KDI_DecodePng(cut.get(), cut_data.data(), cut_data.size(), 0));
  EXPECT_TRUE(KDI_ReadPngSize(cut.get(), cut_data.data(), cut_data.size()));
  EXPECT_EQ(cut->width, 4);
}
