// What the host gives a render plug-in, made in the test: a zeroed EngineCore with its screen
// record, the render parameters, a program whose OnEvent records events, a game window and a kd
// table whose entries 0-3, 95, 96 and 119 record messages or call back into the renderer.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kalde/kalde.h"

namespace gfx_test {

struct LoggedMessage {
  enum Kind { kPrint, kPrintEx, kPrintPopup } kind;
  int32_t level;
  std::string text;
};

class HostStandIn {
 public:
  HostStandIn();
  ~HostStandIn();
  HostStandIn(const HostStandIn&) = delete;
  HostStandIn& operator=(const HostStandIn&) = delete;

  // A borderless window whose client area is exactly width x height, shown at the screen origin.
  HWND OpenWindow(int width, int height);

  // Init as the host calls it (after SetEngineInterface); the renderer's blend and filter calls
  // come back through kd entries 95 and 96.
  bool Init(RendImp* renderer, int width, int height, bool windowed = true);

  // A bitmap in the core's table (so that a reset finds render targets); pixels stay owned here.
  Bitmap* AddBitmap(const char* name, int width, int height, uint8_t flags = KD_BITMAP_HAS_ALPHA,
                    int16_t pack_mode = PAD_TRANSPARENT);
  std::vector<uint32_t>& PixelsOf(Bitmap* bitmap);

  bool Logged(const std::string& text) const;                 // any message with exactly this text
  int CountLogged(const std::string& text) const;
  bool LoggedContaining(const std::string& part) const;
  std::string LogText() const;                                // all messages, for failure output

  EngineCore* core = nullptr;  // 200+ KiB: on the heap, zero-filled
  KdTable kd = {};
  ScreenInfo screen = {};
  ProgramParameters parameters = {};
  ProgramInterface program = {};
  HWND window = nullptr;
  RendImp* renderer = nullptr;

  std::vector<LoggedMessage> messages;
  std::vector<ProgramEvent> events;
  std::vector<int32_t> sleeps;
  int32_t resolution_change_answer = 0;  // OnEvent's answer to RESOLUTION_CHANGE
  float depth = 0.5f;                    // kd entry 119

 private:
  // Deques: what is added never moves, so the pointers handed to the renderer stay valid.
  std::deque<std::vector<uint32_t>> pixel_buffers_;
  std::deque<std::string> names_;
  std::map<const Bitmap*, std::vector<uint32_t>*> pixels_of_;
};

// The stand-in whose kd table and program are being called (one at a time).
HostStandIn* CurrentHost();

}  // namespace gfx_test
