// The developer overlay: the memory estimates and the resource usage report over a known set of
// bitmaps, sounds and fonts, the reload of every bitmap (F5), and what is drawn when.
#include <string>
#include <vector>

#include "data/extension_calls.h"
#include "draw_test_support.h"
#include "font/text.h"
#include "log/console_overlay.h"
#include "resources/bitmaps.h"
#include "resources/resource_usage.h"
#include "resources_test_support.h"

namespace {

using kalde_resources_test::BitmapTest;
using kalde_resources_test::Lines;

class ResourceUsageTest : public kalde_draw_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // KD_ExtensionCall reaches the two report commands through this handler, so TearDown has to
    // remove it again.
    KDI_SetConsoleExtensionHandler(KDI_ResourceUsageCall);
  }
  void TearDown() override {
    KDI_SetConsoleExtensionHandler(nullptr);
    DrawTest::TearDown();  // gives back the core record these tables were written into
  }

  // Records as the registries leave them; the pixel pointers only mark kept pixels.
  void FillTables() {
    Bitmap& kept = g_core.bitmaps[0];
    kept.name = const_cast<char*>("ui/kept");
    kept.ref_count = 1;
    kept.width = kept.height = 10;
    // A single word stands behind this pointer although the picture claims 10x10, so the estimates
    // must come from the sizes without reading any pixels.
    kept.pixels = &fake_pixel_;
    kept.hw.ready = 1;
    kept.hw.texture_width = kept.hw.texture_height = 16;
    Bitmap& texture_only = g_core.bitmaps[1];
    texture_only.name = const_cast<char*>("ui/back");
    texture_only.ref_count = 2;
    texture_only.width = 100;
    texture_only.height = 50;
    texture_only.hw.ready = 1;
    texture_only.hw.texture_width = 128;
    texture_only.hw.texture_height = 64;
    // A sequence packed into an atlas counts the atlas's texture; one without counts its frames'.
    Bitmap& packed = g_core.bitmaps[2];
    packed.name = const_cast<char*>("anim");
    packed.ref_count = 1;
    packed.width = packed.height = 32;
    packed.frames = frames_;
    packed.frame_count = 4;
    // The sequence's own texture is not ready; its 256x256 texture belongs to the atlas and is
    // counted once, not for each of the 4 frames.
    packed.atlas = &atlas_;
    atlas_.width = atlas_.source_width = 200;
    atlas_.height = atlas_.source_height = 100;
    atlas_.hw.ready = 1;
    atlas_.hw.texture_width = atlas_.hw.texture_height = 256;
    // No references, pixels or texture: it adds nothing to the totals but still gets a line in the
    // report.
    Bitmap& hibernating = g_core.bitmaps[3];
    hibernating.name = const_cast<char*>("ui/asleep");
    hibernating.width = hibernating.height = 4;
    // This sequence has no atlas, so its texture is counted per frame: 3 * 16 * 16 * 4 = 3072
    // bytes.
    Bitmap& strip = g_core.bitmaps[4];
    strip.name = const_cast<char*>("strip");
    strip.ref_count = 1;
    strip.width = strip.height = 16;
    strip.frames = frames_;
    strip.frame_count = 3;
    strip.hw.ready = 1;
    strip.hw.texture_width = strip.hw.texture_height = 16;
    g_core.bitmap_count = 5;

    Sound& effect = g_core.sounds[0];
    effect.name = const_cast<char*>("door");
    effect.memory_size = 1000;
    Sound& music = g_core.sounds[1];
    music.name = const_cast<char*>("theme");
    // Large enough to be taken for music, which the sound total leaves out.
    music.memory_size = 5000000;
    g_core.sound_count = 2;

    Font& font = g_core.fonts[0];
    font.name = const_cast<char*>("core/console.mft");
    font.atlas.width = 64;
    font.atlas.height = 32;
    font.atlas.pixels = &fake_pixel_;
    font.atlas.hw.ready = 1;
    font.atlas.hw.texture_width = 64;
    font.atlas.hw.texture_height = 32;
    g_core.font_count = 1;
  }

  uint32_t fake_pixel_ = 0;
  Bitmap frames_[4] = {};
  Bitmap atlas_ = {};
};

TEST_F(ResourceUsageTest, EstimatesCountPixelsTexturesAndSoundsButNotMusic) {
  FillTables();
  EXPECT_EQ(KD_ExtensionCall("RefreshMemUsageEstimates", nullptr), nullptr);
  // Kept pixels in system memory: 400 bytes for the first bitmap and 8192 for the font, 8592
  // together. The results are read from key slots 2001 to 2005.
  EXPECT_EQ(g_core.keys[2001], 10 * 10 * 4 + 64 * 32 * 4);
  // Texture sizes, not picture sizes: 1024 + 32768 + 262144 + 3072 + 8192 = 307200 bytes.
  EXPECT_EQ(g_core.keys[2002], 16 * 16 * 4 + 128 * 64 * 4 + 256 * 256 * 4 + 3 * 16 * 16 * 4 + 64 * 32 * 4);
  EXPECT_EQ(g_core.keys[2003], 10 * 10 * 4 + 100 * 50 * 4 + 200 * 100 * 4 + 3 * 16 * 16 * 4 + 64 * 32 * 4)
      << "the pictures' own sizes";
  EXPECT_EQ(g_core.keys[2004], 1000);
  // The picture sizes in 2003 are not part of the sum: 8592 + 307200 + 1000 = 316792 bytes, the
  // 309.4KB that the report gives as its total.
  EXPECT_EQ(g_core.keys[2005], g_core.keys[2001] + g_core.keys[2002] + g_core.keys[2004]);
}

TEST_F(ResourceUsageTest, ReportListsEveryRecordTheTotalsAndTheLargest) {
  FillTables();
  // The log already holds lines from the start, so the report is read from this index on.
  int32_t before = KDI_LogLineCount();
  EXPECT_EQ(KD_ExtensionCall("ListResourceUsage", nullptr), nullptr);
  std::vector<std::string> lines;
  for (int32_t i = before; i < KDI_LogLineCount(); ++i) lines.push_back(KDI_LogLineAt(i)->text);
  char state_size[64];
  // The size is computed here as well, so the expected line follows EngineCore when fields are
  // added.
  snprintf(state_size, sizeof state_size, "KALDE state size is %.1fKB.\n", sizeof(EngineCore) / 1024.0);
  // Sizes are bytes / 1024: the first bitmap has 10 * 10 * 4 = 400 bytes of pixels (0.4KB) and 16
  // * 16 * 4 = 1024 of texture (1.0KB). The list of the largest adds both kinds, so the font shows
  // 8 + 8 = 16KB. The music is ranked last with 0KB because its memory is not counted.
  const std::vector<std::string> expected = {
      "Listing Resource Usage.\n",
      "Bitmaps:",
      "Bitmap #000 10x10 'ui/kept' refc=1 sysmem=0.4KB gpumem=1.0KB texture=16x16\n",
      "Bitmap #001 100x50 'ui/back' refc=2 gpumem=32.0KB  texture=128x64\n",
      "Bitmap #002 32x32 'anim' refc=1 gpumem=256.0KB  texture=256x256\n",
      "Bitmap #003 4x4 'ui/asleep' refc=0 gpumem=0.0KB  texture=0x0\n",
      "Bitmap #004 16x16 'strip' refc=1 gpumem=3.0KB  texture=16x16\n",
      "Sounds:",
      "Sound #000 'door' sysmem=1.0KB\n",
      "Sound #001 'theme' sysmem=4882.8KB\n",
      "Assuming Sound #001 'theme' is music and not counting its memory\n",
      "Fonts:",
      "Font #000 'core/console.mft' sysmem=8.0KB gpumem=8.0KB \n",
      "Total 292.4KB allocated for bitmaps in (system+gpu) memory.\n",
      "Total 1.0KB allocated for sounds in system memory.\n",
      "Total 16.0KB allocated for fonts in (system+gpu) memory.\n",
      "Total 309.4KB allocated for all resources.\n",
      state_size,
      "TOP7 Memory Hogs",
      "#001 GFX 256KB 32x32 anim\n",
      "#002 GFX 32KB 100x50 ui/back\n",
      "#003 FNT 16KB core/console.mft\n",
      "#004 GFX 3KB 16x16 strip\n",
      "#005 GFX 1KB 10x10 ui/kept\n",
      "#006 SND 1KB door\n",
      "#007 SND 0KB theme\n",
  };
  EXPECT_EQ(lines, expected);
  for (int32_t i = before; i < KDI_LogLineCount(); ++i) EXPECT_EQ(KDI_LogLineAt(i)->level, KD_LOG_SYSTEM);
}

class OverlayTest : public BitmapTest {
 protected:
  void SetUp() override {
    BitmapTest::SetUp();
    saved_render_parameters_ = g_render_parameters;
    // The overlay draws into a 640x480 screen here, whatever the program's parameters ask for;
    // TearDown puts the saved ones back.
    g_render_parameters = program_.parameters;
    g_render_parameters.width = 640;
    g_render_parameters.height = 480;
    KDI_ResetDeveloperOverlay();
  }
  void TearDown() override {
    // The overlay keeps state of its own between frames, so it is reset on both sides of a test.
    KDI_ResetDeveloperOverlay();
    g_core.developer_mode = 0;
    g_core.show_fps = 0;
    g_render_parameters = saved_render_parameters_;
    BitmapTest::TearDown();
  }
  ProgramParameters saved_render_parameters_{};
};

TEST_F(OverlayTest, F5ReloadsEveryFileAndLeavesEveryBitmapDrawable) {
  StartRenderer();
  WritePicture("hero.png", 16, 8);
  WritePicture("ui.png", 4, 4);
  // CACHE_SYSMEM keeps hero's pixels after the upload, which lets the test read the reloaded
  // colour. The bitmap "ui" is texture-only.
  Bitmap* hero = KD_LoadBitmap("hero", CACHE_GPUMEM | CACHE_SYSMEM);
  Bitmap* ui = KD_GetBitmap("ui");
  Bitmap* made = KD_CreateBitmap("made", 2, 2, KD_BITMAP_KIND_PLAIN);
  Bitmap* target = KD_CreateBitmap("target", 8, 8, KD_BITMAP_KIND_RENDER_TARGET);
  ASSERT_TRUE(hero && ui && made && target);
  // Drawn by code with no file behind it, so a reload could not bring this pixel back; it has to
  // survive untouched.
  made->pixels[0] = 0xFF00FF00;
  KD_RefreshBitmap(made);
  WritePicture("hero.png", 16, 8, 0xFFFF0000);  // changed on disk
  // Clears the calls recorded so far, so that the uploads counted below belong to the reload.
  Take("");

  g_core.developer_mode = 1;
  // Key 116 is F5, and 3 is the state of a fresh press. Nothing changes it between the two draws,
  // so the overlay itself must notice that the press was already handled.
  g_core.keys[116] = 3;
  KDI_DrawConsoleOverlay(0.016f);
  KDI_DrawConsoleOverlay(0.016f);  // held: one reload per press
  Lines uploads = Take("UploadBitmap");
  // One upload each for hero and ui, the two bitmaps with files. A second reload in the held frame
  // would make it four.
  EXPECT_EQ(uploads.size(), 2u) << ::testing::PrintToString(uploads);
  EXPECT_EQ(LogCount("not reloadable"), 0) << "pictures without a file are left alone";
  ASSERT_NE(hero->pixels, nullptr);
  // Setting the alpha bits on the loaded value restricts the comparison to the colour.
  EXPECT_EQ(hero->pixels[0] | 0xFF000000u, 0xFFFF0000u) << "loaded again from its file";
  EXPECT_EQ(ui->pixels, nullptr) << "a texture-only bitmap keeps no pixels";
  ASSERT_NE(made->pixels, nullptr);
  EXPECT_EQ(made->pixels[0], 0xFF00FF00u);
  // The two pictures without files are checked as well, since a reload that released them first
  // would leave them with nothing to draw.
  for (Bitmap* bitmap : {hero, ui, made, target}) {
    SCOPED_TRACE(bitmap->name);
    EXPECT_EQ(bitmap->load_state, KD_LOAD_READY);
    EXPECT_TRUE(bitmap->hw.ready);
  }
}

TEST_F(OverlayTest, NothingIsDrawnWithoutFrameRateOrDeveloperMode) {
  StartRenderer();
  g_core.developer_mode = 0;
  g_core.show_fps = 0;
  g_core.keys[113] = 3;  // F2, F3 and F6 mean nothing outside developer mode
  g_core.keys[114] = 3;
  g_core.keys[117] = 3;
  Take("");
  // At 16 ms a frame, 93 frames are 1488 ms and the 94th reaches 1504, the first total past 1.5 s.
  // The rate is then 94 * 1000 / 1504 = 62.5, measured even though nothing is drawn.
  for (int i = 0; i < 94; ++i) KDI_DrawConsoleOverlay(0.016f);
  EXPECT_EQ(Take("Draw"), Lines{});
  // 94 frames of 16 ms passed 1.5 s: the rate is taken over them.
  EXPECT_NEAR(KDI_OverlayFrameRate(), 94 * 1000.0f / 1504.0f, 0.01f);

  g_core.show_fps = 1;
  KDI_DrawConsoleOverlay(0.016f);
  EXPECT_FALSE(Take("Draw").empty());
  g_core.show_fps = 0;
  g_core.developer_mode = 1;
  KDI_DrawConsoleOverlay(0.016f);
  // The three keys are still set from above and now take effect, which is why so many draw calls
  // are expected.
  EXPECT_GT(Take("Draw").size(), 100u) << "the graphs and the info page";
  // TearDown clears the two modes but not these keys, so they are released here.
  g_core.keys[113] = g_core.keys[114] = g_core.keys[117] = 0;
}

// The overlay draws plain lines, then hands the program's text settings back: a transform set once
// stays in force over the frames that follow.
TEST_F(OverlayTest, ProgramTextSettingsSurviveTheOverlay) {
  StartRenderer();
  g_core.show_fps = 1;
  KD_SetTextFlags(8);
  KD_SetTextWidth(120.0f);
  // The values differ from the defaults restored at the end, and the two scales from each other,
  // so a forgotten or swapped setting would show.
  KD_SetTextTransform(2.0f, 3.0f, 0.5f);
  KDI_DrawConsoleOverlay(0.016f);
  EXPECT_EQ(g_core.text_flags, 8);
  EXPECT_EQ(g_core.text_width, 120.0f);
  EXPECT_EQ(g_core.text_scale_x, 2.0f);
  EXPECT_EQ(g_core.text_scale_y, 3.0f);
  EXPECT_EQ(g_core.text_angle, 0.5f);
  // The text settings live in g_core, so they go back to neutral values for whatever runs next.
  KD_SetTextFlags(0);
  KD_SetTextWidth(0.0f);
  KD_SetTextTransform(1.0f, 1.0f, 0.0f);
  g_core.show_fps = 0;
}

}  // namespace
