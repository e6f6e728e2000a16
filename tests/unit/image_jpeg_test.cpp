// JPEG decoding of libjpeg-turbo's test pictures, greyscale and CMYK pictures, the JPEG writer and
// damaged JPEG data.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/jpeg_codec.h"
#include "image_test_support.h"

using namespace image_test;

namespace {

Bytes LoadSample(const std::string& name) {
  Bytes bytes = ReadBytes(JpegTestImagePath(name));
  if (bytes.empty()) ADD_FAILURE() << "sample picture missing: " << name;
  return bytes;
}

// The reference pixels of testorig.jpg: a binary PPM ("P6 227 149 255").
Bytes ReadPpmPixels(const Bytes& ppm, int* width, int* height) {
  int max_value = 0, consumed = 0;
  std::string head(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 64));
  if (sscanf(head.c_str(), "P6 %d %d %d%n", width, height, &max_value, &consumed) != 3) return {};
  size_t start = size_t(consumed) + 1;
  return Bytes(ppm.begin() + start, ppm.end());
}

// Compresses a test picture with the library directly, in colour spaces the engine never writes.
Bytes CompressDirectly(int width, int height, int components, J_COLOR_SPACE space,
                       const Bytes& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return out;
}

}  // namespace

TEST(ImageJpeg, TestPicturesDecodeToTheReferenceInBothPixelOrders) {
  int width = 0, height = 0;
  Bytes reference = ReadPpmPixels(LoadSample("testorig.ppm"), &width, &height);
  ASSERT_EQ(reference.size(), size_t(width) * height * 3);
  // testorig.ppm is testorig.jpg decoded by another configuration of the library; the other two
  // pictures were coded with other tables and come out slightly different.
  const struct {
    const char* name;
    int worst;
  } samples[] = {{"testorig.jpg", 4}, {"testimgint.jpg", 24}, {"testimgari.jpg", 24}};
  for (const auto& sample : samples) {
    const char* name = sample.name;
    Bytes file = LoadSample(name);
    for (int order = 0; order <= 1; ++order) {
      OwnedBitmap bitmap;
      bitmap->flags = KD_BITMAP_HAS_ALPHA;
      ASSERT_TRUE(KDI_DecodeJpeg(bitmap.get(), file.data(), file.size(), order)) << name;
      ASSERT_EQ(bitmap->width, width);
      ASSERT_EQ(bitmap->height, height);
      EXPECT_FALSE(bitmap->flags & KD_BITMAP_HAS_ALPHA);
      double total = 0;
      int worst = 0;
      for (int i = 0; i < width * height; ++i) {
        const uint8_t* got = bitmap.Bytes(i % width, i / width);
        const uint8_t* want = &reference[size_t(i) * 3];
        int r = order == 1 ? got[2] : got[0], b = order == 1 ? got[0] : got[2];
        int d[3] = {std::abs(r - want[0]), std::abs(got[1] - want[1]), std::abs(b - want[2])};
        for (int v : d) total += v, worst = std::max(worst, v);
        ASSERT_EQ(got[3], 255);
      }
      EXPECT_LT(total / (width * height * 3.0), 1.0) << name;
      EXPECT_LE(worst, sample.worst) << name;
    }
  }
  // Arithmetic and Huffman coding of the same coefficients give the same picture.
  Bytes a = LoadSample("testimgint.jpg"), b = LoadSample("testimgari.jpg");
  OwnedBitmap huffman, arithmetic;
  ASSERT_TRUE(KDI_DecodeJpeg(huffman.get(), a.data(), a.size(), 0));
  ASSERT_TRUE(KDI_DecodeJpeg(arithmetic.get(), b.data(), b.size(), 0));
  EXPECT_EQ(memcmp(huffman->pixels, arithmetic->pixels, size_t(width) * height * 4), 0);
}

TEST(ImageJpeg, GreyscaleAndCmykPicturesDecode) {
  const int w = 16, h = 16;
  Bytes grey(w * h);
  for (int i = 0; i < w * h; ++i) grey[i] = uint8_t(i % w * 16);
  Bytes grey_file = CompressDirectly(w, h, 1, JCS_GRAYSCALE, grey);
  OwnedBitmap bitmap;
  ASSERT_TRUE(KDI_DecodeJpeg(bitmap.get(), grey_file.data(), grey_file.size(), 1));
  ASSERT_EQ(bitmap->width, w);
  for (int x = 0; x < w; ++x) {
    const uint8_t* p = bitmap.Bytes(x, 5);
    EXPECT_NEAR(p[0], x * 16, 4);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255);
  }
  // CMYK as Adobe's writers store it (inks inverted, the library adds the Adobe marker):
  // left half red, right half blue.
  Bytes cmyk(w * h * 4);
  for (int i = 0; i < w * h; ++i) {
    bool red = i % w < w / 2;
    uint8_t ink[4] = {255, uint8_t(red ? 0 : 255), uint8_t(red ? 0 : 255), 255};
    if (!red) ink[0] = 0, ink[1] = 0, ink[2] = 255;
    memcpy(&cmyk[i * 4], ink, 4);
  }
  Bytes cmyk_file = CompressDirectly(w, h, 4, JCS_CMYK, cmyk);
  for (int order = 0; order <= 1; ++order) {
    OwnedBitmap coloured;
    ASSERT_TRUE(KDI_DecodeJpeg(coloured.get(), cmyk_file.data(), cmyk_file.size(), order));
    const uint8_t* red = coloured.Bytes(2, 8);
    const uint8_t* blue = coloured.Bytes(13, 8);
    int r_at = order == 1 ? 2 : 0, b_at = order == 1 ? 0 : 2;
    EXPECT_GT(red[r_at], 240);
    EXPECT_LT(red[b_at], 15);
    EXPECT_GT(blue[b_at], 240);
    EXPECT_LT(blue[r_at], 15);
    EXPECT_EQ(red[3], 255);
  }
}

TEST(ImageJpeg, WriterRoundTripsAndReportsLibraryErrors) {
  OwnedBitmap source(24, 16, false);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) source.At(x, y) = Argb(255, x < 12 ? 200 : 30, 90, y < 8 ? 40 : 220);
  for (int order = 0; order <= 1; ++order) {
    ByteBuffer file = {};
    ASSERT_TRUE(KDI_EncodeJpeg(source->pixels, 24, 16, order, 95, &file));
    OwnedBitmap back;
    ASSERT_TRUE(KDI_DecodeJpeg(back.get(), file.data, file.size, order));
    // Whatever the order, memory bytes come back where they were; check all four quarters.
    for (int y : {4, 12})
      for (int x : {4, 20})
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(back.Bytes(x, y)[i], source.Bytes(x, y)[i], 6);
    // On disk the colours are R, G, B: decoding in the other order swaps red and blue.
    OwnedBitmap swapped;
    ASSERT_TRUE(KDI_DecodeJpeg(swapped.get(), file.data, file.size, 1 - order));
    EXPECT_NEAR(swapped.Bytes(4, 4)[0], source.Bytes(4, 4)[2], 6);
    KDI_ByteBufferFree(&file);
  }
  // Sizes the library refuses: an error comes back as false, and the process goes on.
  ByteBuffer file = {};
  static uint32_t row[70000];
  EXPECT_FALSE(KDI_EncodeJpeg(row, 70000, 1, 0, 80, &file));
  EXPECT_FALSE(KDI_EncodeJpeg(row, 0, 1, 0, 80, &file));
  EXPECT_FALSE(KDI_EncodeJpeg(nullptr, 4, 4, 0, 80, &file));
  KDI_ByteBufferFree(&file);
  // Quality outside 1..100 is clamped, not an error.
  EXPECT_TRUE(KDI_EncodeJpeg(source->pixels, 24, 16, 0, 500, &file));
  KDI_ByteBufferFree(&file);
}

TEST(ImageJpeg, DamagedTruncatedAndHugeFilesFailCleanly) {
  Bytes file = LoadSample("testorig.jpg");
  ASSERT_GT(file.size(), 1000u);
  // Cut inside the header, inside the scan data, and just before the end marker.
  for (size_t cut : {size_t(0), size_t(2), size_t(100), file.size() / 2, file.size() - 2}) {
    OwnedBitmap bitmap;
    EXPECT_FALSE(KDI_DecodeJpeg(bitmap.get(), file.data(), cut, 0)) << "cut at " << cut;
    EXPECT_EQ(bitmap->pixels, nullptr);
  }
  // Twelve-bit samples are beyond this library build.
  Bytes twelve_bit = LoadSample("testorig12.jpg");
  OwnedBitmap bitmap;
  EXPECT_FALSE(KDI_DecodeJpeg(bitmap.get(), twelve_bit.data(), twelve_bit.size(), 0));
  EXPECT_EQ(bitmap->pixels, nullptr);
  // Garbage after the start marker.
  Bytes garbage = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  EXPECT_FALSE(KDI_DecodeJpeg(bitmap.get(), garbage.data(), garbage.size(), 0));
  // A frame header claiming 60000 x 60000 is refused before decompression allocates anything.
  Bytes huge = file;
  for (size_t i = 2; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
      break;
    }
  }
  EXPECT_FALSE(KDI_DecodeJpeg(bitmap.get(), huge.data(), huge.size(), 0));
  EXPECT_EQ(bitmap->pixels, nullptr);
  EXPECT_TRUE(KDI_GetImageDimensionsJPG(bitmap.get(), huge.data(), huge.size()));
  EXPECT_EQ(bitmap->width, 60000);
  EXPECT_EQ(bitmap->height, 60000);
  EXPECT_EQ(bitmap->pixels, nullptr);
  EXPECT_FALSE(KDI_GetImageDimensionsJPG(bitmap.get(), file.data(), 50));
}
