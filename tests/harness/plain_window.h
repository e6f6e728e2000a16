// A plain visible pop-up window for tests and benchmarks that start a render plug-in themselves
// (header only, so benchmarks use it without the test harness library).
#pragma once

#include <windows.h>

namespace kalde_test {

inline LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// Opens a width x height window at the top left of the screen and handles its first messages.
inline HWND OpenPlainWindow(const char* title, int width, int height) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = PlainWindowProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "kalde_plain_test_window";
  RegisterClassA(&window_class);  // fails harmlessly when already registered
  HWND window = CreateWindowA(window_class.lpszClassName, title, WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr, window_class.hInstance, nullptr);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  return window;
}

}  // namespace kalde_test
