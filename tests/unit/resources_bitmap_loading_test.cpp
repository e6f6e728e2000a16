// Loading bitmaps by name: the file search, manifests, failures, and sequences built from
// numbered frame files.
#include <string>
#include <vector>

#include "config_test_support.h"
#include "fs/pak_format.h"
#include "resources_test_support.h"

using kalde_resources_test::BitmapTest;
using kalde_resources_test::Lines;

namespace {

// Writes picture files into a test resource folder, loads them by name through KD_LoadBitmap, and
// checks the record, the log and the calls the renderer recorded. The name table drives the first
// test; the others set up manifests, numbered frames or a pak archive by hand. Files and records
// pile up within a test, so the order of rows and loads matters. Manifest entries must be read by
// KDI_ReadConfiguration before the loads they are to affect.
struct NameCase {
  std::vector<std::string> files;  // pictures written first; "!" before a name writes garbage
  const char* name;
  const char* file_name;           // expected, or null
  // KD_LOAD_READY alone does not mean a picture: the rows for a garbage file, an empty pattern and
  // a refused host expect it too. Only the name found nowhere stays KD_LOAD_NOT_LOADED.
  int16_t load_state;
  // 0 skips the comparison, either because nothing loads or because JPEG is lossy and the colour
  // may not come back exactly.
  uint32_t first_pixel;            // expected when not 0
  const char* report;              // a log text the load must have left, or ""
};

// Pictures are painted by extension, so the first pixel tells which file won: duo exists as both,
// and 0xFF102030 shows that duo.png was taken before duo.tga.
const uint32_t kPng = 0xFF102030, kTga = 0xFF405060;

// Each row takes the next record, so the pattern row, eighth in the list, lands in
// g_core.bitmaps[7], which the test reads after the loop. A row inserted above it shifts that
// index.
const NameCase kNameCases[] = {
    {{"hero.tga"}, "hero", "hero.tga", KD_LOAD_READY, kTga, ""},
    {{"duo.tga", "duo.png"}, "duo", "duo.png", KD_LOAD_READY, kPng, ""},
    {{"all.tga", "all.jpg"}, "all", "all.jpg", KD_LOAD_READY, 0, ""},
    {{"sprites.v2/ship.png"}, "sprites.v2/ship", "sprites.v2/ship.png", KD_LOAD_READY, kPng, ""},
    {{"direct.tga"}, "direct.tga", nullptr, KD_LOAD_READY, kTga, ""},
    {{}, "missing", nullptr, KD_LOAD_NOT_LOADED, 0,
     "Bitmap 'missing' not found: tried missing.png, missing.jpg, missing.bms and missing.tga.\n"},
    {{"!bad.png"}, "bad", "bad.png", KD_LOAD_READY, 0, "[POPUP] Unable to load bitmap 'bad'."},
    {{}, "none-*.png", nullptr, KD_LOAD_READY, 0, "[POPUP] Unable to load bitmap 'none-*.png'."},
    // A host name that cannot exist: refused without asking any name server.
    {{}, "http://no..such..host/a.png", nullptr, KD_LOAD_READY, 0,
     "[POPUP] Unable to load bitmap 'http://no..such..host/a.png'."},
};

}  // namespace

TEST_F(BitmapTest, NamesFindTheirFilesInOrder) {
  StartRenderer();
  for (const NameCase& row : kNameCases) {
    SCOPED_TRACE(row.name);
    for (const std::string& file : row.files) {
      if (file[0] == '!') {
        WriteRes(file.substr(1), "not a picture at all");
      } else {
        WritePicture(file, 6, 4, file.find(".tga") != std::string::npos ? kTga : kPng);
      }
    }
    Bitmap* bitmap = KD_LoadBitmap(row.name, CACHE_SYSMEM | CACHE_GPUMEM);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_STREQ(bitmap->file_name, row.file_name);
    EXPECT_EQ(bitmap->load_state, row.load_state);
    // load_state cannot tell success from failure here, so success is derived from the row; "all"
    // is named because its JPEG loads but has no pixel value to compare.
    bool loaded = row.first_pixel || std::string(row.name) == "all";
    EXPECT_EQ(bitmap->pixels != nullptr, loaded);
    EXPECT_EQ(bitmap->hw.ready != 0, loaded);
    EXPECT_EQ(KdBitmapLoaded(bitmap) != 0, loaded);
    if (row.first_pixel) {
      EXPECT_EQ(bitmap->pixels[0], row.first_pixel);
    }
    if (loaded) {
      EXPECT_EQ(bitmap->source_width, 6);
    }
    if (row.report[0]) {
      EXPECT_EQ(LogCount(row.report), 1);
    }
  }
  EXPECT_EQ(g_core.bitmaps[7].frame_count, 0) << "a pattern without files is a failed load";
  EXPECT_EQ(g_core.bitmaps[7].frames, nullptr);
}

TEST_F(BitmapTest, ManifestEntriesSetTheDrawingSizeAndPackMode) {
  config_test::ConfigHarness config;
  config.WriteProg("manifest=\"bitmaps.xml\"", "", "<node id=\"WINDOWS\"/>\n");
  config.memory.AddFile("res://bitmaps.xml",
                        "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"BITMAPS\">\n"
                        "<node id=\"big.png\" w=\"64\" h=\"64\"/>\n"
                        "<node id=\"wide.png\" w=\"50\" pack_mode=\"NO_PADDING\"/>\n"
                        "<node id=\"edge.png\" pack_mode=\"PAD_EXPAND \"/>\n"
                        "<node id=\"blank.png\" pack_mode=\"PAD_EXPAND\"/>\n"
                        "</array>\n</DATA>\n");
  ASSERT_TRUE(KDI_ReadConfiguration());
  // A listed picture takes 32 for each side its entry leaves out: wide.png gives only w=50 and
  // becomes 50x32, edge.png gives neither and becomes 32x32. plain.png has no entry and keeps the
  // file's 128x96.
  struct {
    const char* name;
    int32_t width, height;
    int16_t pack_mode;
  } const rows[] = {
      {"big.png", 64, 64, PAD_TRANSPARENT},
      {"wide.png", 50, 32, NO_PADDING},
      {"edge.png", 32, 32, PAD_EXPAND},
      {"blank.png", 32, 32, PAD_TRANSPARENT},  // the keyword needs its blank
      {"plain.png", 128, 96, PAD_TRANSPARENT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WritePicture(row.name, 128, 96);
    Bitmap* bitmap = KD_LoadBitmap(row.name, CACHE_SYSMEM);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, row.width);
    EXPECT_EQ(bitmap->height, row.height);
    EXPECT_EQ(bitmap->source_width, 128);
    EXPECT_EQ(bitmap->source_height, 96);
    EXPECT_EQ(bitmap->pack_mode, row.pack_mode);
  }
  // Of the two PAD_EXPAND entries only edge.png, with its trailing blank, is recognised, hence one
  // line.
  EXPECT_EQ(LogCount("Using pack mode 'PAD_EXPAND'"), 1);
}

TEST_F(BitmapTest, SequenceIsBuiltFromNumberedFramesWrittenAndReadBack) {
  // The manifest scales the whole sequence to a height of 24.
  config_test::ConfigHarness config;
  config.WriteProg("manifest=\"bitmaps.xml\"", "", "<node id=\"WINDOWS\"/>\n");
  config.memory.AddFile("res://bitmaps.xml",
                        "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"BITMAPS\">\n"
                        "<node id=\"walk.bms\" w=\"5\" h=\"24\"/>\n"
                        "</array>\n</DATA>\n");
  ASSERT_TRUE(KDI_ReadConfiguration());
  StartRenderer();
  for (int number = 3; number <= 10; ++number) {
    char name[32];
    snprintf(name, sizeof name, "walk-%.4d.png", number);
    // Frame 6 repeats frame 5.
    WritePicture(name, 16, 12, 0xFF000000u | uint32_t(number == 6 ? 5 : number) * 0x10);
  }
  Bitmap* walk = KD_LoadBitmap("walk.bms", CACHE_GPUMEM);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->load_state, KD_LOAD_READY);
  // Files 3 to 10 inclusive make 10 - 3 + 1 = 8 frames; frame_number keeps the number from the
  // file name while the array index starts at 0.
  ASSERT_EQ(walk->frame_count, 8);
  ASSERT_NE(walk->frames, nullptr);
  EXPECT_EQ(walk->frames[0].frame_number, 3);
  EXPECT_EQ(walk->frames[7].frame_number, 10);
  // The log counts positions, not file numbers: files 6 and 5 sit at 6 - 3 = 3 and 5 - 3 = 2.
  EXPECT_EQ(LogCount("Frames #0003 and #0002 match."), 1);
  EXPECT_TRUE(folder_.Exists("res/data/walk.bms"));
  // Read back from the file: one atlas texture shared by every frame.
  ASSERT_NE(walk->atlas, nullptr);
  EXPECT_EQ(Take("UploadBitmap").size(), 1u);
  for (int i = 0; i < walk->frame_count; ++i) {
    EXPECT_EQ(walk->frames[i].hw.ready, 1) << i;
    EXPECT_EQ(walk->frames[i].hw.texture, walk->atlas->hw.texture) << i;
    EXPECT_EQ(walk->frames[i].load_state, KD_LOAD_READY) << i;
    // Height 24 is twice the source's 12, so the width follows as 16 * 24 / 12 = 32; the entry's
    // w=5 has no effect.
    EXPECT_EQ(walk->frames[i].width, 32) << i;
    EXPECT_EQ(walk->frames[i].height, 24) << i;
    EXPECT_EQ(walk->frames[i].source_width, 16) << i;
    EXPECT_EQ(walk->frames[i].source_height, 12) << i;
  }
  EXPECT_EQ(walk->hw.texture, walk->atlas->hw.texture) << "it shows frame 0";
  EXPECT_EQ(walk->width, 32);
  EXPECT_EQ(walk->height, 24);
}

TEST_F(BitmapTest, SequenceKeepsItsFramesWhenItsFileCannotBeWritten) {
  StartRenderer();
  // A plain file named data takes the place of the folder the sequence would be saved in, which
  // makes the save fail while the frame files stay readable.
  WriteRes("data", "a file where the folder would go");
  for (int number = 0; number < 3; ++number) {
    char name[32];
    snprintf(name, sizeof name, "run_%.4d.tga", number);
    // Frame 2 repeats frame 0.
    WritePicture(name, 8, 8, 0xFF000000u + uint32_t(number % 2) * 0x40);
  }
  Bitmap* run = KD_LoadBitmap("run.bms", CACHE_GPUMEM);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(PopupCount("Unable to save bitmap sequence 'run.bms'"), 1);
  ASSERT_EQ(run->frame_count, 3);
  ASSERT_NE(run->frames, nullptr);
  EXPECT_EQ(run->atlas, nullptr) << "drawn from the frames themselves";
  // The colours come from number % 2, that is 0, 1, 0, so the third frame matches the first and
  // points at it within the same array.
  EXPECT_EQ(run->frames[2].same_as, &run->frames[0]);
  EXPECT_EQ(Take("UploadBitmap").size(), 2u) << "the repeated frame shares the texture of the one it repeats";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run->frames[i].hw.ready, 1) << i;
  EXPECT_EQ(run->frames[2].hw.texture, run->frames[0].hw.texture);
  EXPECT_EQ(run->hw.texture, run->frames[0].hw.texture);

  // The same frames by pattern.
  Bitmap* pattern = KD_LoadBitmap("run_*.tga", CACHE_GPUMEM);
  ASSERT_EQ(pattern->frame_count, 3);
  EXPECT_EQ(pattern->load_state, KD_LOAD_READY);
  EXPECT_EQ(pattern->frames[2].hw.ready, 1);
}

TEST_F(BitmapTest, NamesAreFoundInPakArchivesOnTheSearchPaths) {
  StartRenderer();
  WritePicture("loose.png", 4, 4);  // encoded here, then moved into the archive
  std::string png = folder_.ReadFile("res/loose.png");
  std::vector<uint8_t> image;
  std::string problem;
  // The entry is given as ui/Packed.png but asked for as ui/packed, so finding it means ignoring
  // case as well as supplying the extension.
  ASSERT_TRUE(KDI_BuildPakImage({{"ui/Packed.png", std::vector<uint8_t>(png.begin(), png.end())}}, &image, &problem))
      << problem;
  WriteRes("gfx.pak", std::string(image.begin(), image.end()));
  // The test makes no gfx folder; the search path names one, and gfx.pak answers for it.
  KD_AddSearchPath("res://gfx/", 1);
  Bitmap* packed = KD_LoadBitmap("ui/packed", CACHE_SYSMEM | CACHE_GPUMEM);
  ASSERT_NE(packed, nullptr);
  EXPECT_STREQ(packed->file_name, "ui/packed.png");
  EXPECT_EQ(packed->load_state, KD_LOAD_READY);
  EXPECT_EQ(packed->source_width, 4);
  EXPECT_EQ(packed->hw.ready, 1);
}
