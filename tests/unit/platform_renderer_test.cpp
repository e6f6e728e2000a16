// Starting and stopping a renderer: the recording render plug-in is loaded into the test process
// and driven through InitRenderer and ShutdownRenderer.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fs/paths.h"
#include "harness/game_folder.h"
#include "platform/plugin_loader.h"
#include "platform_test_support.h"

using kalde_platform_test::PlatformTest;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class RendererTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    saved_root_ = KDI_GetRoot(KD_ROOT_PROGRAM);
    saved_kd_ = g_kd;
    g_kd = &g_kd_table;
    g_core.kd = g_kd;
    g_core.screen = &g_screen;
    g_core.program = &program_;
    KDI_SetRoot(KD_ROOT_PROGRAM, kalde_test::BinaryDir().c_str());
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    record_path_ = std::string(folder) + "kalde_renderer_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
    remove(record_path_.c_str());
  }

  void TearDown() override {
    Unload();
    remove(record_path_.c_str());
    KDI_SetRoot(KD_ROOT_PROGRAM, saved_root_.c_str());
    g_kd = saved_kd_;
    PlatformTest::TearDown();
  }

  // Loads the recording renderer with the given directives.
  void Load(const std::string& directives) {
    Unload();
    _putenv(("GFX_RECORDING=record " + record_path_ + ";" + directives).c_str());
    g_core.rendimp_library = const_cast<char*>("gfx_recording.dll");
    ASSERT_TRUE(KDI_LoadRenderer());
  }

  void Unload() {
    if (g_core.renderer_ready) KDI_ShutdownRenderer();
    KDI_UnloadRenderer();
  }

  void Request(int32_t width, int32_t height, bool windowed) {
    g_core.requested.width = width;
    g_core.requested.height = height;
    g_core.requested.windowed = windowed ? 1 : 0;
  }

  // The record's lines that start with prefix, taken since the last call.
  std::vector<std::string> Take(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(kalde_test::ReadFileText(record_path_)))
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    FILE* file = fopen(record_path_.c_str(), "wb");  // the plug-in appends; start afresh
    if (file) fclose(file);
    return found;
  }

  std::string record_path_;

 private:
  std::string saved_root_;
  KdTable* saved_kd_ = nullptr;
};

using Inits = std::vector<std::string>;

}  // namespace

TEST_F(RendererTest, RollbackAndTheFailureCounterAcrossCalls) {
  // A failing fullscreen request falls back to the running window once.
  Load("fail Init 1");
  Take("");
  g_render_parameters.width = 800;
  g_render_parameters.height = 600;
  g_render_parameters.windowed = 1;
  Request(1024, 768, false);
  EXPECT_TRUE(KDI_InitRenderer());
  EXPECT_EQ(Take("Init"), (Inits{"Init 1024 768 fullscreen", "Init 800 600 windowed"}));
  EXPECT_EQ(g_render_parameters.width, 800);
  EXPECT_EQ(g_render_parameters.windowed, 1);
  EXPECT_EQ(g_core.renderer_ready, 1);
  EXPECT_EQ(program_.parameters.renderer_initialised, 1);
  EXPECT_EQ(g_core.pixel_order, 1);

  // The rollback did not reset the count (1): a renderer that always fails is given up at the
  // third failure with the requested parameters.
  Load("fail Init always");
  Take("");
  EXPECT_FALSE(KDI_InitRenderer());
  EXPECT_EQ(Take("Init"), (Inits{"Init 1024 768 fullscreen", "Init 800 600 windowed", "Init 1024 768 fullscreen"}));
  EXPECT_EQ(g_core.renderer_ready, 0);
  // The count survives: the next call gives up at its first failure, without a rollback.
  EXPECT_FALSE(KDI_InitRenderer());
  EXPECT_EQ(Take("Init"), (Inits{"Init 1024 768 fullscreen"}));

  // Success with the requested parameters resets it: one failure allows a rollback again.
  Load("");
  EXPECT_TRUE(KDI_InitRenderer());
  EXPECT_EQ(g_render_parameters.width, 1024);
  Load("fail Init 1");
  Take("");
  g_render_parameters.width = 800;
  g_render_parameters.height = 600;
  g_render_parameters.windowed = 1;
  EXPECT_TRUE(KDI_InitRenderer());
  EXPECT_EQ(Take("Init"), (Inits{"Init 1024 768 fullscreen", "Init 800 600 windowed"}));
  EXPECT_TRUE(KDI_InitRenderer()) << "a ready renderer is shut down and started again";
  EXPECT_EQ(Take("Shutdown"), (Inits{"Shutdown"}));
}

TEST_F(RendererTest, FailureWithUnchangedParametersGivesUpAtOnceAndSmallFullscreenIsWindowed) {
  Load("fail Init 1");
  Take("");
  Request(600, 400, false);
  g_render_parameters.width = 600;
  g_render_parameters.height = 400;
  g_render_parameters.windowed = 1;
  // The normalised request equals the running parameters: rolling back cannot help.
  EXPECT_FALSE(KDI_InitRenderer());
  EXPECT_EQ(Take("Init"), (Inits{"Init 600 400 windowed"}));
  EXPECT_TRUE(KDI_InitRenderer());
  EXPECT_EQ(Take("Init"), (Inits{"Init 600 400 windowed"}));
  // Without a bound renderer nothing starts.
  Unload();
  EXPECT_FALSE(KDI_InitRenderer());
}

// A render target seen by the program (event 17) while InitRenderer re-creates the textures:
// the registry, GFX_HW and RESOURCE_QUEUE must all be free then, or a worker thread that takes
// them in the documented order would deadlock against the main thread.
TEST_F(RendererTest, RenderTargetsAreRecreatedAndTheProgramToldOutsideTheLocks) {
  KDI_InitThreads();
  KDI_CreateEngineMutexes();
  program_.parameters.reference_counting = 1;
  char target[] = "ui/target", placeholder[] = "!placeholder", sleeping[] = "sleeping", queued[] = "queued";
  g_core.bitmap_count = 4;
  g_core.bitmaps[0].name = target;
  g_core.bitmaps[0].ref_count = 1;
  g_core.bitmaps[0].width = 64;
  g_core.bitmaps[0].height = 32;
  g_core.bitmaps[0].flags = KD_BITMAP_RENDER_TARGET;
  g_core.bitmaps[1].name = placeholder;
  g_core.bitmaps[1].flags = KD_BITMAP_RENDER_TARGET;
  g_core.bitmaps[2].name = sleeping;  // a file bitmap that holds nothing: hibernating
  g_core.bitmaps[2].flags = KD_BITMAP_RELOADABLE;
  g_core.bitmaps[3].name = queued;
  g_core.bitmaps[3].ref_count = 1;
  g_core.bitmaps[3].flags = KD_BITMAP_RENDER_TARGET;
  Bitmap* upload_queue[1] = {&g_core.bitmaps[3]};
  g_core.upload_queue.items = upload_queue;
  g_core.upload_queue.count = 1;
  g_core.upload_queue.capacity = 1;

  static std::vector<std::string> free_locks;
  static std::vector<std::thread> probes;
  free_locks.clear();
  program_.OnEvent = [](ProgramEvent event) -> int32_t {
    if (event.type != KD_EVENT_REDRAW_TARGET) return 0;
    for (int id : {KD_MUTEX_GET_BITMAP, KD_MUTEX_GFX_HW, KD_MUTEX_RESOURCE_QUEUE}) {
      auto taken = std::make_shared<std::atomic<bool>>(false);
      probes.emplace_back([id, taken] {
        KDI_LockEngineMutex(id);
        *taken = true;
        KDI_UnlockEngineMutex(id);
      });
      for (int wait = 0; wait < 100 && !*taken; ++wait) Sleep(5);
      if (*taken) free_locks.push_back(KDI_EngineMutexName(id));
    }
    kalde_platform_test::ReceivedEvents().push_back(event);
    return 0;
  };

  Load("");
  Request(640, 480, true);
  EXPECT_TRUE(KDI_InitRenderer());
  for (std::thread& probe : probes) probe.join();
  probes.clear();

  EXPECT_EQ(Take("CreateRenderTarget"), (Inits{"CreateRenderTarget ui/target 64x32 texture 1"}));
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].ptr.args[0], &g_core.bitmaps[0]);
  EXPECT_EQ(free_locks, (Inits{"GET_BITMAP", "GFX_HW", "RESOURCE_QUEUE"}));
  EXPECT_EQ(g_core.bitmaps[0].hw.ready, 1);

  KDI_ShutdownRenderer();
  g_core.upload_queue = KdArray();
  KDI_DestroyMutexes();
}

TEST_F(RendererTest, ShutdownReleasesEachTextureOnceAndEveryCopyForgetsIt) {
  Load("");
  Request(640, 480, true);
  ASSERT_TRUE(KDI_InitRenderer());

  char plain_name[] = "plain", sequence_name[] = "walk", atlas_name[] = "walk.atlas";
  Bitmap& plain = g_core.bitmaps[0];
  plain.name = plain_name;
  plain.width = plain.height = 8;
  Bitmap& sequence = g_core.bitmaps[1];
  sequence.name = sequence_name;
  g_core.bitmap_count = 2;
  Bitmap atlas = {};
  atlas.name = atlas_name;
  atlas.width = atlas.height = 16;
  Bitmap frames[2] = {};
  sequence.atlas = &atlas;
  sequence.frames = frames;
  sequence.frame_count = 2;
  ASSERT_TRUE(g_rendimp->UploadBitmap(&plain));
  ASSERT_TRUE(g_rendimp->UploadBitmap(&atlas));
  for (Bitmap& frame : frames) {
    frame.hw = atlas.hw;
    frame.hw.u1 = 0.5f;  // each frame's own place in the atlas
  }
  sequence.hw = frames[0].hw;
  Take("");

  KDI_ShutdownRenderer();
  std::vector<std::string> releases = Take("ReleaseHardwareData");
  EXPECT_EQ(releases.size(), 2u) << "the plain bitmap's and the atlas's textures, once each";
  for (const std::string& line : releases) EXPECT_EQ(line.find("not-ready"), std::string::npos) << line;
  for (const Bitmap* bitmap : {&plain, &sequence, &atlas, &frames[0], &frames[1]}) {
    EXPECT_EQ(bitmap->hw.ready, 0);
    EXPECT_EQ(bitmap->hw.texture, nullptr);
  }
  EXPECT_FLOAT_EQ(frames[1].hw.u1, 0.5f) << "a frame keeps its place in the atlas";
  EXPECT_EQ(g_core.renderer_ready, 0);
  g_core.bitmaps[0] = Bitmap();
  g_core.bitmaps[1] = Bitmap();
  g_core.bitmap_count = 0;
}
