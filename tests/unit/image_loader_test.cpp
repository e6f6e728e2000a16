// The ImageLoader on real files through the engine's file system: the choice of format by file
// ending, header-only reads, saving to engine and disk paths, and the pixel buffer's own size.
#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "image/image_loader.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/tga_codec.h"
#include "image_test_support.h"

using namespace image_test;

namespace {

class ImageLoaderFiles : public kalde_fs_test::EngineFolderTest {
 protected:
  void SetUp() override {
    EngineFolderTest::SetUp();
    KD_AddSearchPath("res://", 0);
    KDI_SetImagePixelOrder(1);
  }
  void TearDown() override {
    KDI_SetImagePixelOrder(0);
    EngineFolderTest::TearDown();
  }
  void WriteRes(const std::string& name, const ByteBuffer& bytes) {
    EngineFolderTest::WriteRes(name, std::string(reinterpret_cast<char*>(bytes.data), bytes.size));
  }
  bool PopupsContain(const std::string& text) const {
    for (const std::string& line : Popups())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  ImageLoader* loader = KDI_GetImageLoader();
};

// A 5 x 3 picture with every pixel different.
void FillPicture(OwnedBitmap* bitmap) {
  for (int i = 0; i < bitmap->b.width * bitmap->b.height; ++i)
    bitmap->b.pixels[i] = Argb(255, uint32_t(i * 13), uint32_t(i * 7 + 1), uint32_t(200 - i));
}

}  // namespace

TEST_F(ImageLoaderFiles, FormatFollowsTheEndingIgnoringCaseWhenReading) {
  OwnedBitmap picture(5, 3);
  FillPicture(&picture);
  ByteBuffer png = {}, jpg = {}, tga = {};
  ASSERT_TRUE(KDI_EncodePng(picture->pixels, 5, 3, 1, &png));
  ASSERT_TRUE(KDI_EncodeJpeg(picture->pixels, 5, 3, 1, 90, &jpg));
  ASSERT_TRUE(KDI_EncodeTga(picture->pixels, 5, 3, 1, &tga));
  WriteRes("a.PNG", png);
  WriteRes("b.jpg", jpg);
  WriteRes("c.Tga", tga);
  WriteRes("d.jpeg", jpg);
  WriteRes("e.png", tga);  // the ending decides, not the contents
  for (const char* name : {"a.PNG", "b.jpg", "c.Tga"}) {
    OwnedBitmap info;
    EXPECT_TRUE(loader->GetImageInfo(info.get(), name)) << name;
    EXPECT_EQ(info->width, 5);
    EXPECT_EQ(info->height, 3);
    EXPECT_EQ(info->pixels, nullptr);
    OwnedBitmap loaded;
    EXPECT_TRUE(loader->LoadImage(loaded.get(), name)) << name;
    ASSERT_NE(loaded->pixels, nullptr) << name;
    EXPECT_TRUE(loaded->flags & KD_BITMAP_RELOADABLE);
    if (std::string(name) != "b.jpg") {
      EXPECT_EQ(memcmp(loaded->pixels, picture->pixels, 60), 0) << name;
    }
  }
  OwnedBitmap bitmap;
  EXPECT_FALSE(loader->LoadImage(bitmap.get(), "d.jpeg"));
  EXPECT_TRUE(PopupsContain("Unsupported image format in file 'd.jpeg'"));
  EXPECT_FALSE(loader->LoadImage(bitmap.get(), "e.png"));
  EXPECT_FALSE(loader->LoadImage(bitmap.get(), "missing.png"));
  EXPECT_FALSE(loader->GetImageInfo(bitmap.get(), "missing.png"));
  EXPECT_EQ(bitmap->pixels, nullptr);
  // Null arguments do nothing and report success.
  EXPECT_TRUE(loader->LoadImage(nullptr, "a.PNG"));
  EXPECT_TRUE(loader->LoadImage(bitmap.get(), nullptr));
  EXPECT_TRUE(loader->GetImageInfo(nullptr, "a.PNG"));
  loader->FreeImage(nullptr);  // a warning, nothing else
  EXPECT_EQ(KDI_OpenFileCount(), 0);
  KDI_ByteBufferFree(&png);
  KDI_ByteBufferFree(&jpg);
  KDI_ByteBufferFree(&tga);
}

TEST_F(ImageLoaderFiles, SaveWritesEachFormatAndReloadsTheSameBytes) {
  OwnedBitmap picture(5, 3);
  FillPicture(&picture);
  for (const char* path : {"user://saved.png", "user://saved.tga"}) {
    ASSERT_TRUE(loader->SaveImage(picture.get(), path, 0)) << path;
    OwnedBitmap back;
    ASSERT_TRUE(loader->LoadImage(back.get(), path)) << path;
    EXPECT_EQ(memcmp(back->pixels, picture->pixels, 60), 0) << path;
  }
  ASSERT_TRUE(loader->SaveImage(picture.get(), "user://saved.jpg", 100));
  OwnedBitmap jpeg;
  ASSERT_TRUE(loader->LoadImage(jpeg.get(), "user://saved.jpg"));
  EXPECT_EQ(jpeg->width, 5);
  // A path without "://" is a disk path and is used as it stands.
  std::string disk = folder_.PathOf("user/plain.png");
  ASSERT_TRUE(loader->SaveImage(picture.get(), disk.c_str(), 0));
  EXPECT_TRUE(folder_.Exists("user/plain.png"));
  // The frees clear the pointer.
  loader->FreeImage(jpeg.get());
  EXPECT_EQ(jpeg->pixels, nullptr);
}

TEST_F(ImageLoaderFiles, SaveRefusesOtherEndingsAndMissingPixels) {
  OwnedBitmap picture(2, 2);
  const char* refused[] = {"user://shot.PNG", "user://shot.bmp", "png", "user://x.jpeg"};
  for (const char* path : refused) EXPECT_FALSE(loader->SaveImage(picture.get(), path, 0)) << path;
  EXPECT_TRUE(PopupsContain("SaveImage - file format for 'user://shot.PNG' not supported. Use .png format."));
  EXPECT_FALSE(folder_.Exists("user/shot.PNG"));
  EXPECT_FALSE(loader->SaveImage(picture.get(), "nowhere://x.png", 0));
  EXPECT_FALSE(loader->SaveImage(nullptr, "user://x.png", 0));
  EXPECT_FALSE(loader->SaveImage(picture.get(), nullptr, 0));
  OwnedBitmap empty;
  EXPECT_FALSE(loader->SaveImage(empty.get(), "user://empty.png", 0));
  EXPECT_FALSE(folder_.Exists("user/empty.png"));
  // A file that cannot be created.
  EXPECT_FALSE(loader->SaveImage(picture.get(), "user://no/such/folder/x.png", 0));
}

// A picture drawn at another size than its pixels (a manifest entry) is saved at the pixel
// buffer's own size, never read past its end.
TEST_F(ImageLoaderFiles, SaveUsesThePixelBuffersOwnSize) {
  OwnedBitmap picture(4, 3);
  FillPicture(&picture);
  picture->source_width = 4;
  picture->source_height = 3;
  picture->width = 64;
  picture->height = 64;
  for (const char* path : {"user://scaled.png", "user://scaled.tga", "user://scaled.jpg"}) {
    ASSERT_TRUE(loader->SaveImage(picture.get(), path, 90)) << path;
    OwnedBitmap back;
    ASSERT_TRUE(loader->GetImageInfo(back.get(), path));
    EXPECT_EQ(back->width, 4) << path;
    EXPECT_EQ(back->height, 3) << path;
  }
}
