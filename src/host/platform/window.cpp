// Creating and destroying the game window.
#include "platform/window.h"

#include <windows.h>
#include <shellapi.h>

#include "core/engine.h"
#include "log/print.h"

namespace {

constexpr const char* kWindowClassName = "KaldeWindowClass";
// Below this size a window gets no maximise box.
constexpr int32_t kMaximiseMinWidth = 640;
constexpr int32_t kMaximiseMinHeight = 480;

RECT g_fullscreen_rect;
HICON g_icon = nullptr;

LRESULT CALLBACK GameWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return static_cast<LRESULT>(KDI_WindowProcedure(window, message, wparam, lparam));
}

// Falls back to the module of the running executable when no instance handle was given.
HINSTANCE Instance() {
  return g_instance ? static_cast<HINSTANCE>(g_instance) : GetModuleHandleA(nullptr);
}

void RegisterWindowClass() {
  // The icon is made once and kept for later registrations.
  if (!g_icon) g_icon = static_cast<HICON>(KDI_CreateHostIcon());
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = GameWindowProcedure;
  window_class.hInstance = Instance();
  window_class.hIcon = g_icon;
  window_class.hIconSm = g_icon;
  window_class.hCursor = nullptr;  // SetCursor decides
  // A window class accepts a system colour in place of a brush, given as the colour's index plus
  // one.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
  window_class.lpszClassName = kWindowClassName;
  // Registering again after a reinitialisation fails harmlessly: the class is already there.
  RegisterClassExA(&window_class);
}

// Places a windowed window so that its client area is centred on the screen.
void CentreWindow(HWND window, DWORD style, int32_t width, int32_t height) {
  // AdjustWindowRect widens the client rectangle by the frame, which can make left and top
  // negative, so the outer size is taken from the differences. A WS_POPUP window has no frame and
  // keeps width by height.
  RECT outer = {0, 0, width, height};
  AdjustWindowRect(&outer, style, FALSE);
  int outer_width = outer.right - outer.left;
  int outer_height = outer.bottom - outer.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - outer_width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2;
  // Only a window taller than the screen gets here. With a screen height of 1080, an outer height
  // of 1120 and a caption of 23, y goes from -20 to -31, which pushes part of the caption out of
  // view.
  if (y < 0) y -= GetSystemMetrics(SM_CYCAPTION) / 2;
  MoveWindow(window, x, y, outer_width, outer_height, TRUE);
}

}  // namespace

// A window that is already set counts as success and is left as it is. Otherwise the class is
// registered first, because CreateWindowExA looks it up by name.
bool KDI_CreateGameWindow() {
  if (g_core.window) {
    KD_PrintEx(KD_LOG_SYSTEM, "Window already created.\n");
    return true;
  }
  RegisterWindowClass();

  int frame_width = GetSystemMetrics(SM_CXFRAME);
  int frame_height = GetSystemMetrics(SM_CYFRAME);
  int caption_height = GetSystemMetrics(SM_CYCAPTION);
  int32_t width = g_render_parameters.width;
  int32_t height = g_render_parameters.height;
  bool windowed = g_render_parameters.windowed != 0;

  DWORD windowed_style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // One dimension is enough: 640x400 gets the box, 639x479 does not.
  if (width >= kMaximiseMinWidth || height >= kMaximiseMinHeight) windowed_style |= WS_MAXIMIZEBOX;

  DWORD ex_style, style;
  int x, y, outer_width, outer_height;
  if (!windowed) {
    ex_style = WS_EX_APPWINDOW;
    style = WS_POPUP;
    x = 0;
    y = 0;
    outer_width = width;
    outer_height = height;
  } else {
    ex_style = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    // A window as tall as the screen loses its frame so that the whole picture shows.
    style = GetSystemMetrics(SM_CYSCREEN) > height ? windowed_style : WS_POPUP;
    // Place and size are provisional for a windowed window: CentreWindow sets both again once the
    // window exists, from the style actually chosen.
    x = CW_USEDEFAULT;
    y = CW_USEDEFAULT;
    outer_width = width + 2 * frame_width;
    outer_height = height + 2 * frame_height + caption_height;
  }

  const char* title = g_program ? g_program->title : "";
  HWND window = CreateWindowExA(ex_style, kWindowClassName, title, style, x, y, outer_width, outer_height, nullptr,
                                nullptr, Instance(), nullptr);
  if (!window) {
    KD_Print("! Kalde FAILED to Create Window.\n");
    return false;
  }
  // CreateWindowExA sends messages before it returns, so the window procedure already runs while
  // g_core.window is still null.
  g_core.window = window;

  if (windowed) CentreWindow(window, style, width, height);

  SetFocus(window);
  SetForegroundWindow(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetForegroundWindow(window);
  SetFocus(window);
  if (!windowed) GetWindowRect(window, &g_fullscreen_rect);

  KD_Print("= Kalde Created Window (%dx%d).\n", static_cast<int>(width), static_cast<int>(height));
  // Dropped files then arrive in the window procedure as WM_DROPFILES.
  if (g_core.developer_mode) DragAcceptFiles(window, TRUE);
  return true;
}

// An external window is only forgotten, never destroyed here.
void KDI_DestroyGameWindow() {
  if (g_core.external_window) {
    g_core.window = nullptr;
    return;
  }
  KD_PrintEx(KD_LOG_SYSTEM, "Kalde Destroying Window.\n");
  HWND window = static_cast<HWND>(g_core.window);
  // Cleared before the call, because DestroyWindow runs the window procedure before it returns,
  // and code reached from there must not find a handle that is going away.
  g_core.window = nullptr;
  if (window) DestroyWindow(window);
}
