// The atlas packer, duplicate frames, bitmap sequence files (".bms") and numbered frame files.
#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "image/atlas_packer.h"
#include "image/bitmap_sequence_file.h"
#include "image/duplicate_frames.h"
#include "image/image_loader.h"
#include "image/numbered_frames.h"
#include "image/png_codec.h"
#include "image_test_support.h"

using namespace image_test;

namespace {

// A frame record with its own pixels: every pixel `value` with alpha 255.
void MakeFrame(Bitmap* frame, int width, int height, uint32_t value, int number = 0) {
  frame->width = width;
  frame->height = height;
  // The pixels belong to the frame record from here on; tests that keep frames as plain Bitmap
  // variables must release them with KDI_FreePixels themselves.
  frame->pixels = KDI_AllocatePixels(width, height);
  for (int i = 0; i < width * height; ++i) frame->pixels[i] = 0xFF000000u | value;
  frame->frame_number = number;
  frame->frame_rate = 30.0f;
  frame->flags = KD_BITMAP_HAS_ALPHA;
}

// Hangs `count` zeroed frame records on the sequence. The zeroing matters: same_as, atlas and name
// must start as null, because MakeFrame fills in only the size, pixels, number, rate and flags.
void GiveFrames(OwnedBitmap* sequence, int count) {
  sequence->b.frames = static_cast<Bitmap*>(calloc(size_t(count), sizeof(Bitmap)));
  sequence->b.frame_count = count;
}

Bytes Encode(const Bitmap* sequence, int order = 0) {
  ByteBuffer buffer = {};
  EXPECT_TRUE(KDI_EncodeBitmapSequence(sequence, order, &buffer));
  Bytes bytes(buffer.data, buffer.data + buffer.size);
  KDI_ByteBufferFree(&buffer);
  return bytes;
}

// The pixel of an atlas at a frame's texture coordinates plus an offset.
uint32_t AtlasPixel(const Bitmap* atlas, const Bitmap* frame, int dx, int dy) {
  // Adding 0.5 before the cut to int rounds to the nearest pixel, so a coordinate stored as 104 /
  // 256 comes back as 104 even if the float product lands just below it. The offset is not checked
  // against the atlas size; callers must stay inside.
  int x = int(frame->hw.u0 * atlas->width + 0.5f) + dx, y = int(frame->hw.v0 * atlas->height + 0.5f) + dy;
  return atlas->pixels[y * atlas->width + x];
}

// A sequence file with the given frame count and everything after the frame records.
Bytes CraftFile(int32_t frame_count, int32_t records, const Bytes& tail, const char* chunk = "ATLAS") {
  // The signature is 12 characters and a zero byte. Then come the frame count at offset 13, the
  // pixel format at 17, the chunk name at 21, a zero word at 29 and the first frame record at 33.
  Bytes file(13, 0);
  memcpy(file.data(), "KD_Bm_Seq_v1", 12);
  // The count in the header is independent of the number of records written below, so a test can
  // make the two disagree.
  PutLe32(&file, uint32_t(frame_count));
  file.insert(file.end(), {'R', 'G', 'B', 'A'});
  // The name field is 8 bytes padded with zeros; `chunk` must not be longer, or the copy runs past
  // it.
  Bytes name(8, 0);
  memcpy(name.data(), chunk, strlen(chunk));
  file.insert(file.end(), name.begin(), name.end());
  PutLe32(&file, 0);
  for (int i = 0; i < records; ++i) {
    // Each record is eight 32-bit words, 32 bytes: width, height, frame number, rate and four
    // texture coordinates. A right edge of 0.5 and a bottom edge of 1.0 on the 4 x 2 atlas of
    // RunLengthTail cover 2 x 2 pixels, which agrees with the stored width and height.
    const float rate = 24.0f, uv[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    PutLe32(&file, 2);
    PutLe32(&file, 2);
    PutLe32(&file, uint32_t(i));
    uint32_t bits;
    memcpy(&bits, &rate, 4);
    PutLe32(&file, bits);
    for (float f : uv) memcpy(&bits, &f, 4), PutLe32(&file, bits);
  }
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// "RLE" encoding of a 4 x 2 atlas: three of one colour, a zero run, then a long run cut at the end.
Bytes RunLengthTail(const char* encoding = "rle") {
  // The tag is padded with zeros to 4 bytes. It is lower case by default while the damaged-file
  // test writes "RLE", so the reader has to accept the lower-case form for the valid file to load.
  Bytes tail(encoding, encoding + strlen(encoding));
  tail.resize(4, 0);
  PutLe32(&tail, 4);
  PutLe32(&tail, 2);
  // Each run is a count byte and four pixel bytes, alpha last. The counts 3, 0 and 255 must fill 8
  // pixels: three from the first run, none from the second, whose four bytes still have to be
  // skipped, and the remaining five from the third.
  tail.insert(tail.end(), {3, 10, 20, 30, 255});
  tail.insert(tail.end(), {0, 99, 99, 99, 99});
  tail.insert(tail.end(), {255, 1, 2, 3, 128});
  return tail;
}

}  // namespace

// Four 100 x 100 bitmaps: 512 x 128 and 256 x 256 hold them with the same area; the squarer wins.
TEST(ImageAtlas, SquarerSizeWinsAndPlacesOnShelves) {
  Bitmap frames[4] = {};
  Bitmap* list[4];
  for (int i = 0; i < 4; ++i) MakeFrame(&frames[i], 100, 100, uint32_t(0x111111 * (i + 1))), list[i] = &frames[i];
  OwnedBitmap atlas;
  // An atlas that already has a name shows that packing replaces it with an empty one.
  atlas->name = strdup("old");
  ASSERT_TRUE(KDI_PackBitmaps(atlas.get(), list, 4));
  EXPECT_EQ(atlas->width, 256);
  EXPECT_EQ(atlas->height, 256);
  EXPECT_STREQ(atlas->name, "");
  EXPECT_EQ(atlas->pack_mode, NO_PADDING);
  // Two pixels stay free at the border and between pictures: 2 + 100 + 2 = 104. A third picture on
  // the shelf would start at 206 and end at 306, past 256, so the next one opens a shelf at y 104.
  const int places[4][2] = {{2, 2}, {104, 2}, {2, 104}, {104, 104}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(frames[i].hw.u0, places[i][0] / 256.0f) << i;
    EXPECT_FLOAT_EQ(frames[i].hw.v0, places[i][1] / 256.0f) << i;
    EXPECT_FLOAT_EQ(frames[i].hw.u1, (places[i][0] + 100) / 256.0f) << i;
    EXPECT_FLOAT_EQ(frames[i].hw.v1, (places[i][1] + 100) / 256.0f) << i;
    EXPECT_EQ(AtlasPixel(atlas.get(), &frames[i], 0, 0), frames[i].pixels[0]);
    EXPECT_EQ(AtlasPixel(atlas.get(), &frames[i], 99, 99), frames[i].pixels[0]);
    EXPECT_EQ(AtlasPixel(atlas.get(), &frames[i], 100, 0), 0u);  // the gap stays transparent
  }
  for (Bitmap& frame : frames) KDI_FreePixels(frame.pixels);
}

TEST(ImageAtlas, WideBitmapNeedsTheSecondPassAndEmptyListsFail) {
  Bitmap wide = {};
  MakeFrame(&wide, 2000, 10, 0x123456);
  Bitmap* list[1] = {&wide};
  OwnedBitmap atlas;
  ASSERT_TRUE(KDI_PackBitmaps(atlas.get(), list, 1));
  EXPECT_EQ(atlas->width, 2048);
  EXPECT_EQ(atlas->height, 64);  // the second pass starts at 64
  EXPECT_FALSE(KDI_PackBitmaps(atlas.get(), list, 0));
  // A refused call does not keep the earlier result: the 2048 x 64 atlas packed above is gone
  // after the call with an empty list.
  EXPECT_EQ(atlas->pixels, nullptr);
  EXPECT_FALSE(KDI_PackBitmaps(atlas.get(), nullptr, 3));
  KDI_FreePixels(wide.pixels);
}

// Bitmaps that fit no atlas up to 2048 x 2048 end the process with exit code 1.
TEST(ImageAtlasDeathTest, NothingFitsEndsTheProcess) {
  // The "threadsafe" style runs the test binary again for the child process instead of only
  // forking, so threads started by earlier tests cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The record has a size but no pixels, so the width of 3000 alone must lead to the exit.
  Bitmap huge = {};
  huge.width = 3000;
  huge.height = 10;
  Bitmap* list[1] = {&huge};
  Bitmap atlas = {};
  EXPECT_EXIT(KDI_PackBitmaps(&atlas, list, 1), ::testing::ExitedWithCode(1), "");
}

TEST(ImageDuplicates, PixelMatchToleranceAndBadArguments) {
  Bitmap a = {}, b = {};
  MakeFrame(&a, 4, 4, 0x808080);
  MakeFrame(&b, 4, 4, 0x808080);
  const struct {
    int difference;
    bool match;
  } cases[] = {{0, true}, {2, true}, {3, true}, {4, false}, {-4, false}};
  for (const auto& c : cases) {
    // Byte 21 is the second byte of pixel 5 (5 * 4 + 1). Just one byte of 64 differs, so the limit
    // has to apply to each byte by itself; a difference averaged over the picture would let 4
    // pass.
    reinterpret_cast<uint8_t*>(b.pixels)[21] = uint8_t(0x80 + c.difference);
    EXPECT_EQ(BitmapPixelsMatch(&a, &b, kDuplicateFrameTolerance), c.match) << c.difference;
  }
  // b still carries the difference of -4 from the last case, which the duplicate tolerance
  // refused; a tolerance of 1.0 accepts it.
  EXPECT_TRUE(BitmapPixelsMatch(&a, &b, 1.0f));  // any two pictures of one size
  Bitmap small = {};
  MakeFrame(&small, 2, 4, 0x808080);
  EXPECT_FALSE(BitmapPixelsMatch(&a, &small, 1.0f));
  Bitmap empty = {};
  EXPECT_FALSE(BitmapPixelsMatch(&a, &empty, 1.0f));
  EXPECT_FALSE(BitmapPixelsMatch(nullptr, &a, 1.0f));
  for (Bitmap* bitmap : {&a, &b, &small}) KDI_FreePixels(bitmap->pixels);
}

TEST(ImageDuplicates, TenIdenticalFramesPackOnePicture) {
  OwnedBitmap sequence;
  sequence->name = strdup("walk%s%n");  // names are never formats
  GiveFrames(&sequence, 10);
  for (int i = 0; i < 10; ++i) MakeFrame(&sequence->frames[i], 8, 8, 0x445566, i);
  // Marking comes before saving: the writer packs only frames whose same_as is null and gives the
  // others the coordinates of the frame they point at.
  RemoveDuplicateFrames(sequence.get());
  EXPECT_EQ(sequence->frames[0].same_as, nullptr);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(sequence->frames[i].same_as, &sequence->frames[0]) << i;
  kalde_test::GameFolder folder("bms-identical");
  ASSERT_TRUE(KDI_SaveBitmapSequence(sequence.get(), folder.PathOf("walk.bms").c_str()));
  ASSERT_NE(sequence->atlas, nullptr);
  EXPECT_EQ(sequence->atlas->width, 32);  // one 8 x 8 picture
  // Duplicates need the atlas pointer too, since they are drawn through their own records.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sequence->frames[i].atlas, sequence->atlas);
}

// Frames 0, 1, 2 whose bytes step by 2: 2 matches 1 and 1 matches 0, but 2 and 0 differ by 4.
// Frame 1 is not packed, so frame 2 must point at frame 0.
TEST(ImageDuplicates, NearDuplicateChainsEndAtAPackedFrame) {
  OwnedBitmap sequence;
  GiveFrames(&sequence, 3);
  // The colours are 0x404040, 0x424242 and 0x444444, so neighbours differ by 2, within the
  // tolerance of 3, while the ends differ by 4.
  for (int i = 0; i < 3; ++i) MakeFrame(&sequence->frames[i], 4, 4, uint32_t(0x404040 + i * 0x020202), i);
  RemoveDuplicateFrames(sequence.get());
  EXPECT_EQ(sequence->frames[1].same_as, &sequence->frames[0]);
  EXPECT_EQ(sequence->frames[2].same_as, &sequence->frames[0]);
  kalde_test::GameFolder folder("bms-chain");
  ASSERT_TRUE(KDI_SaveBitmapSequence(sequence.get(), folder.PathOf("chain.bms").c_str()));
  Bytes file = ReadBytes(folder.PathOf("chain.bms"));
  OwnedBitmap back;
  ASSERT_TRUE(KDI_ParseBitmapSequence(back.get(), "chain.bms", file.data(), file.size(), 0));
  ASSERT_EQ(back->frame_count, 3);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(back->frames[i].hw.u0, back->frames[0].hw.u0) << i;
    EXPECT_EQ(back->frames[i].hw.v1, back->frames[0].hw.v1) << i;
  }
  // The last frame now shows the 0x404040 of frame 0 and not its own 0x444444: following a chain
  // can change a byte by more than the tolerance.
  EXPECT_EQ(AtlasPixel(back->atlas, &back->frames[2], 1, 1), sequence->frames[0].pixels[0]);
}

TEST(ImageSequenceFile, RoundTripKeepsFramesCoordinatesAndPictures) {
  for (int order = 0; order <= 1; ++order) {
    OwnedBitmap sequence;
    GiveFrames(&sequence, 3);
    // Frames 0 and 2 share a picture but have different numbers. Duplicates are judged by pixels,
    // and each record must still keep its own number through the file.
    MakeFrame(&sequence->frames[0], 10, 6, 0x102030, 3);
    MakeFrame(&sequence->frames[1], 7, 9, 0xA0B0C0, 4);
    MakeFrame(&sequence->frames[2], 10, 6, 0x102030, 6);
    sequence->frames[1].frame_rate = 12.5f;
    RemoveDuplicateFrames(sequence.get());
    ASSERT_EQ(sequence->frames[2].same_as, &sequence->frames[0]);
    kalde_test::GameFolder folder("bms-round-trip");
    // The pixel order is a global setting. It is put back before the result is asserted, because a
    // failed ASSERT leaves the test at once and would hand order 1 to the tests that follow.
    KDI_SetImagePixelOrder(order);
    bool saved = KDI_SaveBitmapSequence(sequence.get(), folder.PathOf("s.bms").c_str());
    KDI_SetImagePixelOrder(0);
    ASSERT_TRUE(saved);
    Bytes file = ReadBytes(folder.PathOf("s.bms"));
    EXPECT_EQ(file, Encode(sequence.get(), order));
    ASSERT_EQ(memcmp(file.data(), "KD_Bm_Seq_v1\0", 13), 0);
    EXPECT_EQ(KDI_ReadLe32(&file[13]), 3u);
    EXPECT_EQ(memcmp(&file[17], "RGBAATLAS\0\0\0\0\0\0\0", 16), 0);
    EXPECT_EQ(memcmp(&file[33 + 3 * 32], "PNG\0", 4), 0);
    // Three records end at 33 + 96 = 129, where the encoding tag stands; the length follows at 133
    // and the PNG at 137. The length must reach exactly to the end of the file, with nothing after
    // the picture.
    EXPECT_EQ(KDI_ReadLe32(&file[33 + 3 * 32 + 4]), file.size() - (33 + 3 * 32 + 8));

    OwnedBitmap back;
    ASSERT_TRUE(KDI_ParseBitmapSequence(back.get(), "s.bms", file.data(), file.size(), order));
    ASSERT_EQ(back->frame_count, 3);
    ASSERT_NE(back->atlas, nullptr);
    EXPECT_EQ(back->atlas->load_state, KD_LOAD_READY);
    EXPECT_EQ(back->atlas->pack_mode, NO_PADDING);
    for (int i = 0; i < 3; ++i) {
      const Bitmap& f = back->frames[i];
      const Bitmap& original = sequence->frames[i];
      EXPECT_EQ(f.width, original.width);
      EXPECT_EQ(f.height, original.height);
      EXPECT_EQ(f.frame_number, original.frame_number);
      EXPECT_EQ(f.frame_rate, original.frame_rate);
      EXPECT_EQ(f.atlas, back->atlas);
      // Frames read from a file have no pixels of their own; their picture exists only in the
      // shared atlas.
      EXPECT_EQ(f.pixels, nullptr);
      // The last pixel of each frame is probed, so a wrong size or offset would hit the gap or
      // another picture.
      EXPECT_EQ(AtlasPixel(back->atlas, &f, f.width - 1, f.height - 1), original.pixels[0]) << i;
    }
  }
}

TEST(ImageSequenceFile, RunLengthAtlasReadsAndStopsAtTheLastPixel) {
  Bytes file = CraftFile(1, 1, RunLengthTail());
  for (int order = 0; order <= 1; ++order) {
    OwnedBitmap sequence;
    ASSERT_TRUE(KDI_ParseBitmapSequence(sequence.get(), "r.bms", file.data(), file.size(), order));
    const Bitmap* atlas = sequence->atlas;
    ASSERT_EQ(atlas->width, 4);
    ASSERT_EQ(atlas->height, 2);
    // Both passes read the same bytes; with order 1 the first and third colour bytes trade places
    // and alpha stays where it is.
    uint32_t first = order == 1 ? Argb(255, 30, 20, 10) : Argb(255, 10, 20, 30);
    uint32_t rest = order == 1 ? Argb(128, 3, 2, 1) : Argb(128, 1, 2, 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(atlas->pixels[i], i < 3 ? first : rest) << i;
    EXPECT_EQ(sequence->frames[0].frame_rate, 24.0f);
    EXPECT_FLOAT_EQ(sequence->frames[0].hw.u1, 0.5f);
  }
}

// Damaged files of every kind fail and leave the sequence as it was.
TEST(ImageSequenceFile, DamagedFilesFailAndChangeNothing) {
  Bytes good = CraftFile(1, 1, RunLengthTail());
  Bytes png_tail = {'P', 'N', 'G', 0};
  PutLe32(&png_tail, 1000);  // more PNG bytes than the file holds
  png_tail.insert(png_tail.end(), 20, 0);
  Bytes huge_rle = {'R', 'L', 'E', 0};
  // The product of the sides, 10,000,000,000, does not fit 32 bits and would wrap to
  // 1,410,065,408, so a size check has to avoid 32-bit arithmetic.
  PutLe32(&huge_rle, 100000);
  PutLe32(&huge_rle, 100000);
  Bytes short_rle = RunLengthTail();
  // Without the last run only 3 of the 8 pixels are covered.
  short_rle.resize(short_rle.size() - 5);  // the runs end before the picture is full
  Bytes negative_frame = CraftFile(1, 1, RunLengthTail());
  // Offset 33 is the width of the first record; four 0xFF bytes read as -1.
  negative_frame[33] = 0xFF, negative_frame[34] = 0xFF, negative_frame[35] = 0xFF, negative_frame[36] = 0xFF;
  Bytes bad_magic = good;
  bad_magic[3] = 'X';
  // An atlas PNG whose text chunk declares 1.6 GB, in 130 bytes.
  Bytes text_png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                    0, 0, 0, 2, 0, 0, 0, 2, 8, 6, 0, 0, 0, 0x72, 0xB6, 0x0D, 0x24,
                    0x60, 0, 0, 0, 't', 'E', 'X', 't'};
  text_png.resize(130, 'k');
  Bytes text_chunk_tail = {'P', 'N', 'G', 0};
  // This outer size is true, unlike the 1000 above, so the refusal has to come from the chunk
  // headers inside the PNG.
  PutLe32(&text_chunk_tail, uint32_t(text_png.size()));
  text_chunk_tail.insert(text_chunk_tail.end(), text_png.begin(), text_png.end());
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"bad magic", bad_magic},
      {"huge frame count", CraftFile(0x7FFFFFFF, 1, RunLengthTail())},
      {"negative frame count", CraftFile(-5, 1, RunLengthTail())},
      {"no frames", CraftFile(0, 0, RunLengthTail())},
      {"more frames than records", CraftFile(3, 1, {})},
      {"unknown chunk", CraftFile(1, 1, RunLengthTail(), "FRAMES")},
      {"unknown encoding", CraftFile(1, 1, RunLengthTail("JPG"))},
      {"PNG size past the end", CraftFile(1, 1, png_tail)},
      {"PNG chunk longer than the file", CraftFile(1, 1, text_chunk_tail)},
      {"RLE atlas too large", CraftFile(1, 1, huge_rle)},
      {"RLE runs end early", CraftFile(1, 1, short_rle)},
      {"negative frame width", negative_frame},
  };
  // In several cases the frame records are sound and only the atlas after them is bad. The null
  // checks then prove that records already read do not stay behind in the sequence.
  for (const Case& c : cases) {
    OwnedBitmap sequence;
    EXPECT_FALSE(KDI_ParseBitmapSequence(sequence.get(), "bad.bms", c.file.data(), c.file.size(), 0))
        << c.what;
    EXPECT_EQ(sequence->frames, nullptr) << c.what;
    EXPECT_EQ(sequence->frame_count, 0) << c.what;
    EXPECT_EQ(sequence->atlas, nullptr) << c.what;
  }
  // Every cut of a valid file fails.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    OwnedBitmap sequence;
    EXPECT_FALSE(KDI_ParseBitmapSequence(sequence.get(), "cut.bms", good.data(), cut, 0)) << cut;
    EXPECT_EQ(sequence->frames, nullptr);
  }
}

TEST(ImageSequenceFile, SavingNeedsFramesAndAWritableFile) {
  OwnedBitmap empty;
  EXPECT_FALSE(KDI_SaveBitmapSequence(empty.get(), "x.bms"));
  EXPECT_FALSE(KDI_SaveBitmapSequence(nullptr, "x.bms"));
  OwnedBitmap sequence;
  GiveFrames(&sequence, 1);
  MakeFrame(&sequence->frames[0], 4, 4, 0x010203);
  kalde_test::GameFolder folder("bms-unwritable");
  // The sequence itself can be encoded here; the call fails because the folder does not exist and
  // saving does not create it.
  EXPECT_FALSE(KDI_SaveBitmapSequence(sequence.get(), folder.PathOf("missing/dir/x.bms").c_str()));
}

TEST(ImageNumberedFrames, FrameNamesTreatPercentLiterally) {
  char name[64];
  ASSERT_TRUE(KDI_FormatFrameFileName(name, sizeof name, "100%s%n-*.png", 7));
  EXPECT_STREQ(name, "100%s%n-0007.png");
  // The number is padded to four digits and replaces the first star only; the second stays as
  // text.
  ASSERT_TRUE(KDI_FormatFrameFileName(name, sizeof name, "a*b*", 999));
  EXPECT_STREQ(name, "a0999b*");
  EXPECT_FALSE(KDI_FormatFrameFileName(name, sizeof name, "no-star.png", 1));
  // "walk-0001.png" needs 14 bytes with its terminator. A name that does not fit is refused, not
  // shortened, since a shortened name could point at another file.
  EXPECT_FALSE(KDI_FormatFrameFileName(name, 8, "walk-*.png", 1));  // does not fit
  EXPECT_FALSE(KDI_FormatFrameFileName(name, sizeof name, nullptr, 1));
}

namespace {

// Writes small PNG frames into the resource folder of the test and adds that folder to the search
// path, so the loaders under test find them by bare names such as "hero.bms".
class ImageSequenceFiles : public kalde_fs_test::EngineFolderTest {
 protected:
  void SetUp() override {
    EngineFolderTest::SetUp();
    KD_AddSearchPath("res://", 0);
  }
  void WriteFrame(const std::string& name, uint32_t value) {
    OwnedBitmap picture(3, 2);
    for (int i = 0; i < 6; ++i) picture->pixels[i] = 0xFF000000u | value;
    ByteBuffer png = {};
    ASSERT_TRUE(KDI_EncodePng(picture->pixels, 3, 2, 0, &png));
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    WriteRes(name, std::string(reinterpret_cast<char*>(png.data), png.size));
    KDI_ByteBufferFree(&png);
  }
};

}  // namespace

// 0003, 0004 and 0006: the gap of one is bridged. 0003 and 0010: six missing numbers end the count.
TEST_F(ImageSequenceFiles, NumberedFramesBridgeShortGapsOnly) {
  WriteFrame("run%-0003.png", 0x010101);
  WriteFrame("run%-0004.png", 0x020202);
  WriteFrame("run%-0006.png", 0x030303);
  OwnedBitmap sequence;
  ASSERT_TRUE(KDI_LoadNumberedFrameFiles(sequence.get(), "run%-*.png"));
  ASSERT_EQ(sequence->frame_count, 3);
  const int numbers[3] = {3, 4, 6};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sequence->frames[i].frame_number, numbers[i]);
    EXPECT_EQ(sequence->frames[i].frame_rate, 30.0f);
    ASSERT_NE(sequence->frames[i].pixels, nullptr);
    // The frames are grey, with all three colour bytes equal, so the low byte identifies the file
    // in either pixel order.
    EXPECT_EQ(sequence->frames[i].pixels[0] & 0xFF, uint32_t(i + 1));
  }
  EXPECT_STREQ(sequence->frames[2].name, "run%-0006.png");

  WriteFrame("gap-0003.png", 0x010101);
  WriteFrame("gap-0010.png", 0x020202);
  OwnedBitmap gapped;
  ASSERT_TRUE(KDI_LoadNumberedFrameFiles(gapped.get(), "gap-*.png"));
  EXPECT_EQ(gapped->frame_count, 1);

  OwnedBitmap none;
  // Finding no file at all counts as success with zero frames, so callers must look at frame_count
  // and not only at the result.
  EXPECT_TRUE(KDI_LoadNumberedFrameFiles(none.get(), "none-*.png"));
  EXPECT_EQ(none->frame_count, 0);
  // Checked after all three loads, so neither found files nor failed probes for missing numbers
  // may leave a handle open.
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}

// A sequence built from frame files, written, and read back through the file system.
TEST_F(ImageSequenceFiles, SequenceFileReadsThroughTheFileSystem) {
  // The two colours lie far outside the duplicate tolerance, so both frames survive the marking
  // step below.
  WriteFrame("hero-0000.png", 0x0000FF);
  WriteFrame("hero-0001.png", 0x00FF00);
  OwnedBitmap built;
  ASSERT_TRUE(KDI_LoadNumberedFrameFiles(built.get(), "hero-*.png"));
  RemoveDuplicateFrames(built.get());
  // Saving takes a real path on disk, while the read below uses the engine's search path; both
  // must reach the same file.
  ASSERT_TRUE(KDI_SaveBitmapSequence(built.get(), folder_.PathOf("res/hero.bms").c_str()));
  OwnedBitmap read;
  ASSERT_TRUE(ReadBitmapSequence(read.get(), "hero.bms"));
  EXPECT_EQ(read->frame_count, 2);
  EXPECT_EQ(read->frames[1].width, 3);
  EXPECT_FALSE(ReadBitmapSequence(read.get(), "missing.bms"));
  EXPECT_EQ(read->frame_count, 2);  // a failed read changes nothing
  EXPECT_EQ(KDI_OpenFileCount(), 0);
}
