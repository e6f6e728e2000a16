/*
 * Plays the engine's side towards a render plug-in and keeps what the plug-in does for a test to
 * inspect. The table entries are plain functions with no context argument, so they reach their
 * object through g_host, which the constructor sets. Calls are stored in the messages, sleeps and
 * events vectors or passed on to the renderer that Init remembers. A test constructs the object,
 * opens the window and then calls Init, because the plug-in receives the window through the core
 * record. The callbacks use g_host without a check, so the object has to outlive the plug-in's use
 * of the table.
 */
#include "host_standin.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace gfx_test {

namespace {

HostStandIn* g_host = nullptr;

// Formats before storing, because the arguments live only as long as the caller's va_list. Text
// beyond 2047 characters is cut off.
void Record(LoggedMessage::Kind kind, int32_t level, const char* format, va_list args) {
  char text[2048];
  vsnprintf(text, sizeof text, format, args);
  g_host->messages.push_back({kind, level, text});
}

int32_t RecordPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Print has no level parameter, so its messages are filed under KD_LOG_INFO.
  Record(LoggedMessage::kPrint, KD_LOG_INFO, format, args);
  va_end(args);
  return 0;
}

// PrintEx and PrintPopup share one shape; only the recorded kind differs.
template <LoggedMessage::Kind kKind>
int32_t RecordLeveled(int32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Record(kKind, level, format, args);
  va_end(args);
  return 0;
}

void RecordSleep(int32_t milliseconds) { g_host->sleeps.push_back(milliseconds); }

// The host's blend and filter operations forward to the renderer.
void ForwardBlendMode(int32_t mode) {
  if (g_host->renderer) g_host->renderer->SetBlendMode(mode);
}

void ForwardFilterMode(int32_t mode) {
  if (g_host->renderer) g_host->renderer->SetFilterMode(mode);
}

float CurrentDepth() { return g_host->depth; }

int32_t RecordEvent(ProgramEvent event) {
  g_host->events.push_back(event);
  // The type is tested first because args[0] is not text in other events: a redraw event carries a
  // Bitmap pointer there, which strcmp would read as characters.
  if (event.type == KD_EVENT_NAMED && event.ptr.args[0] &&
      strcmp(static_cast<const char*>(event.ptr.args[0]), KD_EVENT_NAME_RESOLUTION_CHANGE) == 0) {
    return g_host->resolution_change_answer;
  }
  return 0;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

HostStandIn* CurrentHost() { return g_host; }

HostStandIn::HostStandIn() {
  // calloc runs no constructor, so the destructor pairs it with free rather than delete.
  core = static_cast<EngineCore*>(calloc(1, sizeof(EngineCore)));
  core->kd = &kd;
  core->screen = &screen;
  core->program = &program;
  core->color_word = 0xFFFFFFFFu;
  program.interface_version = KD_INTERFACE_VERSION;
  program.kd = &kd;
  program.OnEvent = RecordEvent;
  kd.Print = RecordPrint;
  kd.PrintEx = RecordLeveled<LoggedMessage::kPrintEx>;
  kd.PrintPopup = RecordLeveled<LoggedMessage::kPrintPopup>;
  kd.Sleep = RecordSleep;
  kd.SetBlendMode = ForwardBlendMode;
  kd.SetFilterMode = ForwardFilterMode;
  kd.GetDepth = CurrentDepth;
  // The newest object takes over the callbacks; an earlier one is not restored when this one goes.
  g_host = this;
}

HostStandIn::~HostStandIn() {
  if (window) DestroyWindow(window);
  free(core);
  // Destroying an older object must not disconnect a newer one that has taken over.
  if (g_host == this) g_host = nullptr;
}

HWND HostStandIn::OpenWindow(int width, int height) {
  if (window) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return window;
  }
  // A window class outlasts its windows, and registering the same name twice fails, so this
  // happens once per process.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "kalde_gfx_test";
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&window_class);
    registered = true;
  }
  window = CreateWindowA("kalde_gfx_test", "gfx_d3d8 test", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  core->window = window;
  // Handles the messages that creating the window queued, so that they do not linger into the
  // test.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  return window;
}

bool HostStandIn::Init(RendImp* r, int width, int height, bool windowed) {
  // Stored before the renderer is called, so that blend and filter calls made during its Init
  // already find their way back.
  renderer = r;
  parameters.width = width;
  parameters.height = height;
  parameters.windowed = windowed ? 1 : 0;
  r->SetEngineInterface(&kd);
  const bool ok = r->Init(&kd, core, &parameters);
  if (ok) {
    core->pixel_order = r->GetPixelOrder();
    r->SetPerspective(0.1f, 0.5f, 1.0f);  // the host's defaults, re-applied after every Init
  }
  return ok;
}

Bitmap* HostStandIn::AddBitmap(const char* name, int width, int height, uint8_t flags, int16_t pack_mode) {
  if (core->bitmap_count >= KD_MAX_BITMAPS) return nullptr;
  Bitmap* bitmap = &core->bitmaps[core->bitmap_count++];
  // A test may set bitmap_count back to 0, so the slot can hold an earlier bitmap's data.
  memset(bitmap, 0, sizeof *bitmap);
  names_.push_back(name);
  bitmap->name = const_cast<char*>(names_.back().c_str());
  bitmap->width = width;
  bitmap->height = height;
  bitmap->flags = flags;
  bitmap->pack_mode = pack_mode;
  bitmap->load_state = KD_LOAD_READY;
  // A negative or zero side gives an empty buffer; 10 x 6 gives 60 words, all 0.
  pixel_buffers_.emplace_back(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0), 0u);
  bitmap->pixels = pixel_buffers_.back().data();
  pixels_of_[bitmap] = &pixel_buffers_.back();
  return bitmap;
}

// Throws std::out_of_range for a bitmap that AddBitmap did not make.
std::vector<uint32_t>& HostStandIn::PixelsOf(Bitmap* bitmap) { return *pixels_of_.at(bitmap); }

bool HostStandIn::Logged(const std::string& text) const { return CountLogged(text) > 0; }

int HostStandIn::CountLogged(const std::string& text) const {
  int count = 0;
  for (const LoggedMessage& message : messages) count += message.text == text;
  return count;
}

bool HostStandIn::LoggedContaining(const std::string& part) const {
  for (const LoggedMessage& message : messages) {
    if (message.text.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string HostStandIn::LogText() const {
  std::string text;
  for (const LoggedMessage& message : messages) text += "[" + std::to_string(message.level) + "] " + message.text + "|";
  return text;
}

}  // namespace gfx_test
