// Bitmap tests: a fresh bitmap table, pictures written into a temporary res:// folder, the log
// started, and the recording render plug-in (copied into the folder) started in this process.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/kd_table.h"
#include "image/image_loader.h"
#include "log_test_support.h"
#include "platform/plugin_loader.h"
#include "resources/bitmaps.h"

namespace kalde_resources_test {

using Lines = std::vector<std::string>;

// Polls until the condition holds or the time is up; true when it held. Tests that stage an
// interleaving of threads wait with this, so that a fault shows as a failure, never as a hang.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 5000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class BitmapTest : public kalde_log_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    saved_kd_ = g_kd;
    g_kd = &g_kd_table;
    KDI_BuildEngineInterface();
    g_core.kd = g_kd;
    g_core.screen = &g_screen;
    g_core.program = &program_;
    ClearTable();
    g_core.default_cache_mode = CACHE_GPUMEM;
    g_core.default_pack_mode = PAD_TRANSPARENT;
    program_.parameters.reference_counting = 1;
    KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
    ASSERT_TRUE(folder_.AddBinary("gfx_recording.dll", "res/gfx_recording.dll"));
    Start();
    g_core.ready = 1;  // popups are logged once the engine is up
  }

  void TearDown() override {
    KDI_ShowPendingPopups();  // popups other threads asked for are not left to later tests
    StopRenderer();
    EXPECT_EQ(PopupCount("Trying to unlock mutex"), 0) << "an engine mutex was taken twice by one thread";
    program_.parameters.reference_counting = 0;
    for (int32_t i = 0; i < g_core.bitmap_count; ++i)
      if (g_core.bitmaps[i].name && g_core.bitmaps[i].name[0] != '!') KD_ReleaseBitmap(&g_core.bitmaps[i]);
    ClearTable();
    g_core.ready = 0;
    g_kd = saved_kd_;
    LogTest::TearDown();
  }

  // Starts the recording renderer with the given directives (';' between them).
  void StartRenderer(const std::string& directives = "") {
    StopRenderer();
    _putenv(("GFX_RECORDING=record " + folder_.PathOf("gfx_record.txt") + ";" + directives).c_str());
    g_core.rendimp_library = const_cast<char*>("gfx_recording.dll");
    ASSERT_TRUE(KDI_LoadRenderer());
    g_core.requested.width = 640;
    g_core.requested.height = 480;
    g_core.requested.windowed = 1;
    ASSERT_TRUE(KDI_InitRenderer());
    seen_records_ = 0;
    Take("");
  }

  void StopRenderer() {
    if (g_core.renderer_ready) KDI_ShutdownRenderer();
    KDI_UnloadRenderer();
  }

  // The renderer's record lines that start with prefix, among those written since the last call.
  Lines Take(const std::string& prefix) {
    std::ifstream file(folder_.PathOf("gfx_record.txt"));
    std::string line;
    Lines found;
    size_t number = 0;
    while (std::getline(file, line)) {
      if (++number <= seen_records_) continue;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    seen_records_ = number;
    return found;
  }

  // A picture of one colour (0xAARRGGBB) in the format its ending names, under res://.
  void WritePicture(const std::string& relative, int32_t width, int32_t height, uint32_t colour = 0xFF336699) {
    Bitmap picture{};
    picture.width = width;
    picture.height = height;
    picture.flags = KD_BITMAP_HAS_ALPHA;
    picture.pixels = KDI_AllocatePixels(width, height);
    for (int64_t i = 0; i < int64_t(width) * height; ++i) picture.pixels[i] = colour;
    ByteBuffer bytes{};
    ImageFormat format = KDI_ImageFormatForReading(relative.c_str());
    ASSERT_TRUE(KDI_EncodeImageMemory(&picture, format, 95, 1, &bytes)) << relative;
    KDI_FreePixels(picture.pixels);
    WriteRes(relative, std::string(reinterpret_cast<char*>(bytes.data), bytes.size));
    KDI_ByteBufferFree(&bytes);
  }

  // Logged texts that contain the part.
  int LogCount(const std::string& part) const {
    int count = 0;
    for (const std::string& text : Texts()) count += text.find(part) != std::string::npos;
    return count;
  }
  // Popups asked for (each is logged; a text is shown only the first time in a run).
  int PopupCount(const std::string& part) const {
    int count = 0;
    for (const std::string& text : Texts()) count += text.rfind("[POPUP] ", 0) == 0 && text.find(part) != std::string::npos;
    return count;
  }
  // Popups shown and answered through the test mechanism.
  int ShownPopupCount(const std::string& part) const {
    int count = 0;
    for (const std::string& line : Popups()) count += line.find(part) != std::string::npos;
    return count;
  }

  static int32_t PositionOf(const Bitmap* bitmap) { return static_cast<int32_t>(bitmap - g_core.bitmaps); }

 private:
  // Frees whatever a test left in the queues and empties the table.
  static void ClearTable() {
    for (KdArray* queue : {&g_core.release_queue, &g_core.upload_queue, &g_core.font_upload_queue}) {
      if (queue == &g_core.release_queue)
        for (int32_t i = 0; i < queue->count; ++i) free(static_cast<void**>(queue->items)[i]);
      free(queue->items);
      *queue = KdArray();
    }
    memset(g_core.bitmaps, 0, sizeof g_core.bitmaps);
    g_core.bitmap_count = 0;
    g_core.render_target = nullptr;
  }

  KdTable* saved_kd_ = nullptr;
  size_t seen_records_ = 0;
};

}  // namespace kalde_resources_test
