// TGA reading and writing with files made by a small generator: both pixel depths, every origin,
// run-length packets (also across rows), overruns, and files cut short or otherwise unusable.
#include <gtest/gtest.h>

#include "image/tga_codec.h"
#include "image_test_support.h"

using namespace image_test;

namespace {

struct Bgra {
  uint8_t b, g, r, a;
};

// The picture every generated file holds, rows top to bottom.
const int kW = 3, kH = 2;
const Bgra kPicture[kH][kW] = {{{10, 20, 30, 40}, {11, 21, 31, 41}, {12, 22, 32, 42}},
                               {{13, 23, 33, 43}, {14, 24, 34, 44}, {15, 25, 35, 45}}};

Bytes Header(uint8_t type, uint8_t depth, int width, int height, uint8_t descriptor,
             uint8_t id_length = 0, uint8_t color_map_type = 0) {
  Bytes h(18, 0);
  h[0] = id_length, h[1] = color_map_type, h[2] = type;
  h[12] = uint8_t(width), h[13] = uint8_t(width >> 8);
  h[14] = uint8_t(height), h[15] = uint8_t(height >> 8);
  h[16] = depth, h[17] = descriptor;
  for (int i = 0; i < id_length; ++i) h.push_back('x');
  return h;
}

void PutPixel(Bytes* out, const Bgra& p, int depth) {
  out->insert(out->end(), {p.b, p.g, p.r});
  if (depth == 32) out->push_back(p.a);
}

// The picture's pixels in the order the descriptor says they are stored.
std::vector<Bgra> StoredOrder(uint8_t descriptor) {
  std::vector<Bgra> stream;
  for (int file_row = 0; file_row < kH; ++file_row) {
    int y = descriptor & 0x20 ? file_row : kH - 1 - file_row;
    for (int i = 0; i < kW; ++i) stream.push_back(kPicture[y][descriptor & 0x10 ? kW - 1 - i : i]);
  }
  return stream;
}

Bytes Uncompressed(int depth, uint8_t descriptor) {
  Bytes file = Header(2, uint8_t(depth), kW, kH, descriptor, 3);
  for (const Bgra& p : StoredOrder(descriptor)) PutPixel(&file, p, depth);
  return file;
}

// Run-length: a literal packet of four pixels (it runs past the first row) and a literal packet
// of the remaining two; plus, for a solid picture, one repeat packet.
Bytes RunLength(int depth, uint8_t descriptor) {
  Bytes file = Header(10, uint8_t(depth), kW, kH, descriptor);
  std::vector<Bgra> stream = StoredOrder(descriptor);
  file.push_back(0x03);
  for (int i = 0; i < 4; ++i) PutPixel(&file, stream[i], depth);
  file.push_back(0x01);
  for (int i = 4; i < 6; ++i) PutPixel(&file, stream[i], depth);
  return file;
}

void ExpectPicture(const OwnedBitmap& bitmap, int order, int depth, const char* what) {
  ASSERT_NE(bitmap.b.pixels, nullptr) << what;
  ASSERT_EQ(bitmap.b.width, kW);
  ASSERT_EQ(bitmap.b.height, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const Bgra& p = kPicture[y][x];
      uint8_t a = depth == 32 ? p.a : 255;
      uint32_t want = order == 1 ? Argb(a, p.r, p.g, p.b) : Argb(a, p.b, p.g, p.r);
      EXPECT_EQ(bitmap.At(x, y), want) << what << " at " << x << "," << y;
    }
  }
}

}  // namespace

// Every origin, both depths, both compressions and both pixel orders give the same picture.
TEST(ImageTga, EveryOriginDepthAndCompressionGivesTheSamePicture) {
  for (int depth : {24, 32}) {
    for (uint8_t descriptor : {0x00, 0x20, 0x10, 0x30}) {
      for (bool rle : {false, true}) {
        Bytes file = rle ? RunLength(depth, descriptor) : Uncompressed(depth, descriptor);
        for (int order = 0; order <= 1; ++order) {
          std::string what = std::to_string(depth) + " bits, descriptor " +
                             std::to_string(descriptor) + (rle ? ", run-length" : "") +
                             ", order " + std::to_string(order);
          OwnedBitmap bitmap;
          ASSERT_TRUE(KDI_DecodeTga(bitmap.get(), file.data(), file.size(), order)) << what;
          ExpectPicture(bitmap, order, depth, what.c_str());
          // 24-bit pictures count as having alpha too (all 255).
          EXPECT_EQ(bitmap->flags & (KD_BITMAP_HAS_ALPHA | KD_BITMAP_RELOADABLE),
                    KD_BITMAP_HAS_ALPHA | KD_BITMAP_RELOADABLE);
        }
      }
    }
  }
}

// Packets that produce more than width x height pixels stop at the last pixel; the load succeeds.
TEST(ImageTga, RunLengthOverrunStopsAtTheLastPixel) {
  for (bool repeat : {true, false}) {
    Bytes file = Header(10, 32, 2, 2, 0x20);
    const Bgra grey = {50, 60, 70, 80};
    if (repeat) {
      file.push_back(0x80 | 9);  // ten copies for four places
      PutPixel(&file, grey, 32);
    } else {
      file.push_back(9);
      for (int i = 0; i < 10; ++i) PutPixel(&file, grey, 32);
    }
    OwnedBitmap bitmap;
    ASSERT_TRUE(KDI_DecodeTga(bitmap.get(), file.data(), file.size(), 1));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bitmap->pixels[i], Argb(80, 70, 60, 50));
  }
}

TEST(ImageTga, UnusableAndTruncatedFilesFailCleanly) {
  Bytes good = Uncompressed(32, 0x20);
  Bytes good_rle = RunLength(24, 0x00);
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"header cut", Bytes(good.begin(), good.begin() + 17)},
      {"last pixel cut", Bytes(good.begin(), good.end() - 1)},
      {"run-length data cut", Bytes(good_rle.begin(), good_rle.end() - 2)},
      {"run-length packet header only", Bytes(good_rle.begin(), good_rle.begin() + 19)},
      {"id field past the end", Header(2, 32, 1, 1, 0x20, 0, 0)},
      {"colour map", Header(2, 32, 1, 1, 0x20, 0, 1)},
      {"colour-mapped type", Header(1, 32, 1, 1, 0x20)},
      {"grey type", Header(3, 32, 1, 1, 0x20)},
      {"16-bit pixels", Header(2, 16, 1, 1, 0x20)},
      {"zero width", Header(2, 32, 0, 5, 0x20)},
      {"65535 x 65535", Header(10, 32, 0xFFFF, 0xFFFF, 0x20)},
  };
  cases[5].file[0] = 200;  // an ID field longer than the file
  for (Case& c : cases) {
    OwnedBitmap bitmap;
    EXPECT_FALSE(KDI_DecodeTga(bitmap.get(), c.file.data(), c.file.size(), 0)) << c.what;
    EXPECT_EQ(bitmap->pixels, nullptr) << c.what;
  }
}

TEST(ImageTga, SizeReaderTakesTheHeaderAsItStands) {
  Bytes file = Header(10, 32, 300, 200, 0);
  OwnedBitmap bitmap;
  ASSERT_TRUE(KDI_ReadTgaSize(bitmap.get(), file.data(), file.size()));
  EXPECT_EQ(bitmap->width, 300);
  EXPECT_EQ(bitmap->height, 200);
  EXPECT_EQ(bitmap->pixels, nullptr);
  EXPECT_TRUE(bitmap->flags & KD_BITMAP_HAS_ALPHA);
  EXPECT_FALSE(KDI_ReadTgaSize(bitmap.get(), file.data(), 17));
}

TEST(ImageTga, WriterStoresBottomUpBgraAndRoundTrips) {
  for (int order = 0; order <= 1; ++order) {
    OwnedBitmap source(3, 2);
    for (int i = 0; i < 6; ++i) source->pixels[i] = 0x10203040u + uint32_t(i) * 0x01010101u;
    ByteBuffer file = {};
    ASSERT_TRUE(KDI_EncodeTga(source->pixels, 3, 2, order, &file));
    ASSERT_EQ(file.size, 18u + 6 * 4);
    EXPECT_EQ(file.data[2], 2);
    EXPECT_EQ(file.data[16], 32);
    EXPECT_EQ(file.data[17], 8);
    // The first stored pixel is the bottom row's first, as B, G, R, A.
    const uint8_t* p = source.Bytes(0, 1);
    const uint8_t* stored = file.data + 18;
    EXPECT_EQ(stored[0], order == 1 ? p[0] : p[2]);
    EXPECT_EQ(stored[2], order == 1 ? p[2] : p[0]);
    EXPECT_EQ(stored[3], p[3]);
    OwnedBitmap back;
    ASSERT_TRUE(KDI_DecodeTga(back.get(), file.data, file.size, order));
    EXPECT_EQ(memcmp(back->pixels, source->pixels, 24), 0);
    KDI_ByteBufferFree(&file);
  }
  ByteBuffer file = {};
  OwnedBitmap wide(1, 1);
  EXPECT_FALSE(KDI_EncodeTga(wide->pixels, 70000, 1, 0, &file));
  KDI_ByteBufferFree(&file);
}
