// Display and frame tests: the engine's shared state set up in the test process with a fake
// renderer, fake input and sound implementations and a test program, all writing one journal, so
// that a test sees the order of everything one frame does. The core record and the host's
// globals are given back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/kd_table.h"
#include "core_reset.h"
#include "log_test_support.h"
#include "resources/null_sound.h"

namespace kalde_display_test {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

inline void Note(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
inline void Note(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  Journal().push_back(line);
}

// A renderer with a configurable full-screen mode list; it notes the calls a frame makes.
class FakeRenderer final : public RendImp {
 public:
  std::set<std::pair<int32_t, int32_t>> modes;
  bool change_in_place = true;
  int resolution_queries = 0;
  const char* extension_answer = nullptr;  // what ExtensionCall answers
  int color_quads = 0;                      // DrawColorQuad calls

  bool IsSupported() override { return true; }
  bool IsThreadSafe() override { return false; }
  const char* GetName() override { return "fake"; }
  bool IsResolutionSupported(int32_t width, int32_t height) override {
    ++resolution_queries;
    return modes.count({width, height}) != 0;
  }
  int32_t GetPixelOrder() override { return KD_PIXEL_ORDER_BGRA; }
  bool Init(KdTable*, EngineCore*, ProgramParameters*) override { return true; }
  bool ChangeDisplayMode(int32_t width, int32_t height, bool windowed) override {
    Note("ChangeDisplayMode %d %d %d", static_cast<int>(width), static_cast<int>(height), windowed ? 1 : 0);
    if (change_in_place) {
      g_screen.native_width = width;
      g_screen.native_height = height;
    }
    return change_in_place;
  }
  void Shutdown() override { Note("Shutdown"); }
  void SetActive(bool) override {}
  bool SetRenderTarget(Bitmap*) override { return true; }
  bool Reserved10(void*) override { return false; }
  bool CreateRenderTarget(Bitmap*) override { return true; }
  bool UploadBitmap(Bitmap*) override { return true; }
  void ReleaseHardwareData(BitmapHardwareData*) override {}
  bool PrepareShader(Shader*) override { return true; }
  void ReleaseShader(Shader*) override {}
  void SetShader(Shader*) override {}
  void SetShaderParameter(Shader*, int32_t, const void*) override {}
  void SetShaderTexture(int32_t, Bitmap*) override {}
  void DrawShaderQuad(Bitmap*, const RenderVertex*) override {}
  void BeginFrame(int32_t eye) override { Note("BeginFrame %d", static_cast<int>(eye)); }
  void EndFrame() override { Note("EndFrame"); }
  void Flush() override {}
  void Clear(float r, float g, float b) override { Note("Clear %g %g %g", r, g, b); }
  void ClearDepth(float) override {}
  void SetTransform(const float* m) override {
    Note("SetTransform %g %g %g %g / %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
  }
  bool SetClipRect(int32_t, int32_t, int32_t, int32_t) override { return true; }
  void SetBlendMode(int32_t) override {}
  void SetFilterMode(int32_t) override {}
  void DrawQuad(Bitmap*, const RenderVertex*) override {}
  void DrawColorQuad(const RenderVertex*) override { ++color_quads; }
  void DrawLine(float, float, float, float) override {}
  bool SetEngineInterface(KdTable*) override { return true; }
  const char* ExtensionCall(const char*, const char*) override { return extension_answer; }
  void Reserved34() override {}
  void Reserved35() override {}
  void SetPerspective(float, float, float) override {}
  void DrawIndexedTriangles(Bitmap*, const RenderVertex*, int32_t, const uint16_t*, int32_t) override {}
  void SetRenderStateb(int32_t, bool) override {}
  void SetRenderStatef(int32_t, float) override {}
  void SetRenderStatei(int32_t, int32_t) override {}
  void ResetRenderStates() override {}
  void ResetViewport() override {}
  void ApplyShaderConstants(Shader*) override {}
};

class FakeInput final : public InputImp {
 public:
  int32_t extension_answer = 0;  // what ExtensionCall answers
  bool IsSupported() override { return true; }
  void Reserved1() override {}
  bool Init(EngineCore*) override { return true; }
  void Shutdown() override {}
  void SetActive(bool) override {}
  void BeginFrame() override { Note("input BeginFrame"); }
  void EndFrame() override { Note("input EndFrame"); }
  void Reserved7() override {}
  int32_t ExtensionCall(const char*, void*) override { return extension_answer; }
};

// Notes the calls the frame order depends on; everything else does nothing.
class FakeSound final : public NullSoundImp {
 public:
  const char* GetName() override { return "fake"; }
  void Shutdown() override { Note("sound Shutdown"); }
  void BeginFrame() override { Note("sound BeginFrame"); }
  void EndFrame() override { Note("sound EndFrame"); }
};

// What the test program does besides noting its calls.
struct ProgramScript {
  void (*on_update)(float seconds) = nullptr;
  void (*on_draw)(float seconds) = nullptr;
  void (*on_event)(const ProgramEvent& event) = nullptr;
};

inline ProgramScript& Script() {
  static ProgramScript script;
  return script;
}

inline void ProgramUpdate(float seconds) {
  Note("update %.3f", seconds);
  if (Script().on_update) Script().on_update(seconds);
}
inline void ProgramDraw(float seconds) {
  Note("draw %.3f eye %d", seconds, static_cast<int>(g_core.eye));
  if (Script().on_draw) Script().on_draw(seconds);
}
inline int32_t ProgramEventCallback(ProgramEvent event) {
  Note("event %d %d", static_cast<int>(event.type), static_cast<int>(event.input.index & 0xFF));
  if (Script().on_event) Script().on_event(event);
  return 0;
}

// A running engine as CoreInit leaves it: ready, a ready renderer, one input and one sound
// implementation, a program of 640x480 windowed on a 1280x1024 desktop. Log lines are kept
// (Texts()) and developer popups recorded (Popups()).
class DisplayTest : public kalde_log_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    saved_core_.reset(new EngineCore(g_core));
    saved_screen_ = g_screen;
    saved_render_parameters_ = g_render_parameters;
    saved_rendimp_ = g_rendimp;
    saved_kd_ = g_kd;
    kalde_core_test::ResetCoreKeepingThreads();
    Journal().clear();
    Script() = ProgramScript();

    memset(&g_screen, 0, sizeof g_screen);
    g_screen.desktop_width = 1280;
    g_screen.desktop_height = 1024;
    g_screen.native_width = 640;
    g_screen.native_height = 480;
    g_screen.native_orientation = KD_ORIENTATION_LANDSCAPE_LEFT;

    ProgramParameters& parameters = program_.parameters;
    parameters.width = 640;
    parameters.height = 480;
    parameters.windowed = 1;
    parameters.reference_width = 640;
    parameters.reference_height = 480;
    program_.OnUpdate = ProgramUpdate;
    program_.OnDraw = ProgramDraw;
    program_.OnEvent = ProgramEventCallback;
    g_render_parameters = parameters;
    g_core.requested = parameters;
    g_core.program = &program_;
    g_core.developer_mode = 1;
    g_core.current_orientation = g_core.target_orientation = KD_ORIENTATION_LANDSCAPE_RIGHT;
    g_core.transform_top = -1;
    g_core.inputimps[0] = &input_;
    g_core.inputimp_count = 1;
    g_core.soundimp = &sound_;
    g_rendimp = &renderer_;
    g_core.rendimp = &renderer_;
    g_core.renderer_ready = 1;
    g_core.ready = 1;
    Start();
  }

  void TearDown() override {
    g_rendimp = saved_rendimp_;
    g_kd = saved_kd_;
    g_render_parameters = saved_render_parameters_;
    g_screen = saved_screen_;
    g_core = *saved_core_;
    LogTest::TearDown();
  }

  // Autoscaling on: the program asks for one size and draws at its reference size, on a back
  // buffer of the given size.
  void UseAutoscale(int32_t width, int32_t height, int32_t reference_width, int32_t reference_height,
                    int32_t buffer_width, int32_t buffer_height) {
    g_core.autoscale = 1;
    program_.parameters.width = width;
    program_.parameters.height = height;
    program_.parameters.reference_width = reference_width;
    program_.parameters.reference_height = reference_height;
    g_render_parameters = program_.parameters;
    g_screen.native_width = buffer_width;
    g_screen.native_height = buffer_height;
  }

  // The log lines that contain text.
  std::vector<std::string> LogWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : Texts())
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

  FakeRenderer renderer_;
  FakeInput input_;
  FakeSound sound_;

 private:
  std::unique_ptr<EngineCore> saved_core_;
  ScreenInfo saved_screen_{};
  ProgramParameters saved_render_parameters_{};
  RendImp* saved_rendimp_ = nullptr;
  KdTable* saved_kd_ = nullptr;
};

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

}  // namespace kalde_display_test
