// Drawing tests: the recording render plug-in loaded into the test process as the host's
// renderer, a clean core record with the start-up drawing state, and the plug-in's record read
// back as parsed calls. The core record and the host's globals are given back after each test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/kd_table.h"
#include "core_reset.h"
#include "draw/draw.h"
#include "draw/transform.h"
#include "harness/game_folder.h"
#include "image/image_loader.h"
#include "log_test_support.h"

namespace kalde_draw_test {

// One recorded call: its operation, its words, and for draw calls the vertices they carried.
struct Call {
  std::string op;
  std::vector<std::string> words;  // after the operation name
  std::vector<RenderVertex> vertices;
  std::string line;
};

// Reads "x,y,z,AARRGGBB,u,v"; false when the word is not a vertex.
inline bool ParseVertex(const std::string& word, RenderVertex* vertex) {
  unsigned colour = 0;
  if (sscanf(word.c_str(), "%f,%f,%f,%x,%f,%f", &vertex->x, &vertex->y, &vertex->z, &colour, &vertex->u,
             &vertex->v) != 6)
    return false;
  vertex->color = colour;
  return true;
}

inline Call ParseCall(const std::string& line) {
  Call call;
  call.line = line;
  std::istringstream words(line);
  words >> call.op;
  std::string word;
  while (words >> word) {
    call.words.push_back(word);
    RenderVertex vertex;
    if (ParseVertex(word, &vertex)) call.vertices.push_back(vertex);
  }
  return call;
}

// Expected corner: position and texture coordinate (z and colour are checked on their own).
struct Corner {
  float x, y, u, v;
};

inline ::testing::AssertionResult CornersAre(const std::vector<RenderVertex>& actual,
                                             const std::vector<Corner>& expected, float tolerance = 1e-4f) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " vertices, expected " << expected.size();
  for (size_t i = 0; i < actual.size(); ++i) {
    const RenderVertex& a = actual[i];
    const Corner& e = expected[i];
    if (fabsf(a.x - e.x) > tolerance || fabsf(a.y - e.y) > tolerance || fabsf(a.u - e.u) > tolerance ||
        fabsf(a.v - e.v) > tolerance)
      return ::testing::AssertionFailure() << "corner " << i << " is (" << a.x << ", " << a.y << ") uv (" << a.u
                                           << ", " << a.v << "), expected (" << e.x << ", " << e.y << ") uv ("
                                           << e.u << ", " << e.v << ")";
  }
  return ::testing::AssertionSuccess();
}

inline std::vector<uint32_t> ColoursOf(const Call& call) {
  std::vector<uint32_t> colours;
  for (const RenderVertex& vertex : call.vertices) colours.push_back(vertex.color);
  return colours;
}

// A bitmap as the registry leaves it once uploaded: loaded, its texture ready, its pixels at
// the top left of a larger texture.
inline Bitmap ReadyBitmap(const char* name, int32_t width, int32_t height, float u1, float v1) {
  Bitmap bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.name = const_cast<char*>(name);
  bitmap.width = width;
  bitmap.height = height;
  bitmap.load_state = KD_LOAD_READY;
  bitmap.hw.ready = 1;
  bitmap.hw.u1 = u1;
  bitmap.hw.v1 = v1;
  return bitmap;
}

class DrawTest : public kalde_log_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    saved_core_.reset(new EngineCore(g_core));
    saved_screen_ = g_screen;
    saved_rendimp_ = g_rendimp;
    saved_image_pixel_order_ = KDI_GetImagePixelOrder();
    saved_kd_ = g_kd;
    kalde_core_test::ResetCoreKeepingThreads();
    memset(&g_screen, 0, sizeof g_screen);
    // The program of the folder test (developer mode, so popups are shown and recorded).
    program_.parameters.width = 640;
    program_.parameters.height = 480;
    program_.parameters.windowed = 1;
    g_core.program = &program_;
    g_core.developer_mode = 1;
    g_core.ready = 1;
    KDI_SetDrawingDefaults();
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    record_path_ = std::string(folder) + "kalde_draw_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
    Start();
  }

  void TearDown() override {
    Unload();
    remove(record_path_.c_str());
    g_rendimp = saved_rendimp_;
    KDI_SetImagePixelOrder(saved_image_pixel_order_);
    g_kd = saved_kd_;
    g_screen = saved_screen_;
    g_core = *saved_core_;
    LogTest::TearDown();
  }

  // Loads the recording renderer with the given directives and makes it the host's ready renderer.
  void Load(const std::string& directives = "") {
    Unload();
    remove(record_path_.c_str());
    _putenv(("GFX_RECORDING=record " + record_path_ + ";" + directives).c_str());
    ASSERT_TRUE(LoadRenderer("gfx_recording.dll", program_.parameters.width, program_.parameters.height));
    Take();
  }

  // Loads a render plug-in from beside the tests and starts it as InitRenderer would: the host's
  // renderer from the start, then Init with a windowed display of the given size, the pixel order,
  // and the ready flag. False (with a test failure) when any step fails.
  bool LoadRenderer(const std::string& dll, int32_t width, int32_t height) {
    library_ = LoadLibraryA((kalde_test::BinaryDir() + "\\" + dll).c_str());
    auto get = library_ ? reinterpret_cast<KdRendImpGetInterfaceFn>(reinterpret_cast<void*>(
                              GetProcAddress(static_cast<HMODULE>(library_), KD_RENDIMP_EXPORT_NAME)))
                        : nullptr;
    RendImp* renderer = get ? get() : nullptr;
    if (!renderer) {
      ADD_FAILURE() << dll << " beside the tests, with its export";
      return false;
    }
    g_rendimp = renderer;
    g_core.rendimp = renderer;
    renderer->SetEngineInterface(g_kd);
    render_parameters_ = program_.parameters;
    render_parameters_.width = width;
    render_parameters_.height = height;
    render_parameters_.windowed = 1;
    if (!renderer->Init(g_kd, &g_core, &render_parameters_)) {
      ADD_FAILURE() << dll << " did not start: " << LogJoined();
      return false;
    }
    g_core.pixel_order = renderer->GetPixelOrder();
    KDI_SetImagePixelOrder(g_core.pixel_order);  // pictures are decoded in the renderer's order
    KD_SetPerspective(g_core.perspective_near, g_core.eye_depth, g_core.perspective_far);
    g_core.renderer_ready = 1;
    return true;
  }

  void Unload() {
    if (g_rendimp && g_core.renderer_ready) g_rendimp->Shutdown();
    g_rendimp = nullptr;
    g_core.rendimp = nullptr;
    g_core.renderer_ready = 0;
    if (library_) FreeLibrary(static_cast<HMODULE>(library_));
    library_ = nullptr;
  }

  // The calls recorded since the last Take whose operation starts with prefix (all for "").
  std::vector<Call> Take(const std::string& prefix = "") {
    std::vector<Call> calls;
    std::istringstream lines(kalde_test::ReadFileText(record_path_));
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      if (line.compare(0, prefix.size(), prefix) == 0) calls.push_back(ParseCall(line));
    }
    FILE* file = fopen(record_path_.c_str(), "wb");  // the plug-in appends; start afresh
    if (file) fclose(file);
    return calls;
  }

  std::string LogJoined() const {
    std::string text;
    for (const std::string& line : Texts()) text += line + "\n";
    return text;
  }

  // The recorded operations since the last Take, one text line each (for order checks).
  std::string TakeLines(const std::string& prefix = "") {
    std::string text;
    for (const Call& call : Take(prefix)) text += call.line + "\n";
    return text;
  }

  ProgramParameters render_parameters_{};
  std::string record_path_;

 private:
  void* library_ = nullptr;
  std::unique_ptr<EngineCore> saved_core_;
  ScreenInfo saved_screen_{};
  RendImp* saved_rendimp_ = nullptr;
  int32_t saved_image_pixel_order_ = 0;
  KdTable* saved_kd_ = nullptr;
};

}  // namespace kalde_draw_test
