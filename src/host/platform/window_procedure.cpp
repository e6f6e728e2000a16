// The game window's procedure: window messages become key states and program events.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "core/boot.h"
#include "core/engine.h"
#include "log/print.h"
#include "platform/events.h"
#include "platform/input_state.h"
#include "platform/window.h"

namespace {

// Size in bytes with the terminator; DragQueryFileA cuts a longer path to fit.
constexpr size_t kDropTextSize = 512;

// The last window position of the window's own mouse, in window coordinates: the wheel message
// carries screen coordinates, and pointer 0's stored position is already in program coordinates.
float g_mouse_window_x = 0.0f;
float g_mouse_window_y = 0.0f;

LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // An external window never reaches DefWindowProcA from here; its caller gets -1 instead.
  if (g_core.external_window) return -1;
  return DefWindowProcA(window, message, wparam, lparam);
}

// Positions are the low and high words of lParam, read unsigned.
void RememberMousePosition(LPARAM lparam) {
  g_mouse_window_x = static_cast<float>(LOWORD(lparam));
  g_mouse_window_y = static_cast<float>(HIWORD(lparam));
}

// Asks for the program's current parameters with another windowed flag (kd entry 21), applied
// after the frame.
void RequestWindowedMode(bool windowed) {
  ProgramInterface* program = g_program;
  if (!program || !g_kd || !g_kd->RequestDisplayChange) return;
  // The flag is changed in a copy, so the program's own parameters stay as they are while the
  // request is pending.
  ProgramParameters parameters = program->parameters;
  parameters.windowed = windowed ? 1 : 0;
  g_kd->RequestDisplayChange(parameters);
}

// Clicks refresh the remembered position too, so a wheel turn right after a click is reported at
// the click. The event is posted for pointer 0 before the key state changes.
void ButtonMessage(int32_t type, int32_t code, LPARAM lparam) {
  RememberMousePosition(lparam);
  KDI_PostButtonEvent(type, 0, code, g_mouse_window_x, g_mouse_window_y);
  KD_SetKey(code, type == KD_EVENT_BUTTON_DOWN ? KD_KEY_STATE_DOWN : 0);
}

// Maximising is treated as a wish for fullscreen: the program first gets the new client size, then
// the display change is requested. The size is packed in lparam, so 0x04380780 means 1920x1080.
void HandleMaximised(LPARAM lparam) {
  if (!g_kd || g_core.external_window) return;
  int32_t width = LOWORD(lparam);
  int32_t height = HIWORD(lparam);
  ProgramEvent event = KDI_MakeEvent(KD_EVENT_MAXIMISED);
  event.resize.width = static_cast<uint16_t>(width);
  event.resize.height = static_cast<uint16_t>(height);
  event.resize.maximised = 1;
  KDI_DispatchEvent(event);
  KD_PrintEx(KD_LOG_SYSTEM, "Window maximized: size %dx%d..\n", static_cast<int>(width), static_cast<int>(height));
  RequestWindowedMode(false);
}

// Only the first dropped file is reported. The drop handle is the receiver's to free.
void HandleDroppedFiles(HDROP drop) {
  char point_text[kDropTextSize] = "";
  char path[kDropTextSize] = "";
  POINT point;
  // DragQueryPoint returns zero for a drop outside the client area, and the point text then stays
  // empty.
  if (DragQueryPoint(drop, &point))
    snprintf(point_text, sizeof point_text, "%d,%d", static_cast<int>(point.x), static_cast<int>(point.y));
  UINT length = DragQueryFileA(drop, 0, path, sizeof path);
  // Frees the drop's memory, so both queries must come before it; path is a copy and stays usable.
  DragFinish(drop);
  if (length == 0 || path[0] == '\0') return;

  KD_Print("Dropped file '%s'", path);
  for (char* c = path; *c; ++c)
    if (*c == '\\') *c = '/';
  // The event points at path and point_text on this stack frame, so they are valid only until
  // KDI_DispatchEvent returns.
  ProgramEvent event = KDI_MakeEvent(KD_EVENT_NAMED);
  event.ptr.args[0] = const_cast<char*>(KD_EVENT_NAME_FILE_DRAGGED);
  event.ptr.args[1] = path;
  event.ptr.args[2] = point_text;
  event.ptr.args[3] = nullptr;
  KDI_DispatchEvent(event);
}

}  // namespace

// Each case updates key states, posts events or makes requests, then either answers the message
// itself or passes it to DefaultProcedure. A fixed return value keeps the system's default
// handling from running, so changing one can bring back behaviour such as closing the window at
// once.
intptr_t KDI_WindowProcedure(void* window_handle, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  HWND window = static_cast<HWND>(window_handle);
  switch (message) {
    case WM_DESTROY:
      // PostQuitMessage would end the message loop of the thread, which must not happen for an
      // external window.
      if (g_core.external_window) return 1;
      PostQuitMessage(0);
      return 0;

    case WM_SIZE:
      if (wparam == SIZE_MAXIMIZED) {
        HandleMaximised(lparam);
        return g_core.external_window ? -1 : 0;
      }
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_ACTIVATE:
      // Active when activated and not minimised at the same time.
      if (g_kd) KDI_SetActiveState(LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0);
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_PAINT:
      // Nothing is drawn here, but the area must be marked as valid or Windows would go on sending
      // WM_PAINT.
      ValidateRect(window, nullptr);
      return 0;

    case WM_CLOSE:
      // The program may refuse, and then nothing happens. Otherwise KD_Quit is called, and
      // DefWindowProcA, which would destroy the window, is not.
      if (KDI_DispatchEvent(KDI_MakeEvent(KD_EVENT_CLOSE_REQUESTED)) == KD_EVENT_REFUSE_CLOSE) return 0;
      KD_Quit();
      return g_core.external_window ? 0 : 1;

    case WM_ERASEBKGND:
      // Nonzero says that the background is done, so Windows does not paint over the picture with
      // the class brush.
      return 1;

    case WM_INPUT:
      if (g_program && g_program->parameters.multi_input && g_core.raw_mouse_input)
        KDI_HandleRawInput(reinterpret_cast<void*>(lparam));
      // Windows expects WM_INPUT to reach DefWindowProcA for cleanup, even when the report was
      // used.
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_KEYDOWN:
      // A held key repeats this message, so each repeat sets the state again and posts another
      // key-down event.
      KD_SetKey(static_cast<int32_t>(wparam), KD_KEY_STATE_DOWN);
      KDI_PostKeyEvent(KD_EVENT_KEY_DOWN, static_cast<int32_t>(wparam));
      return 0;

    case WM_KEYUP:
      KD_SetKey(static_cast<int32_t>(wparam), 0);
      KDI_PostKeyEvent(KD_EVENT_KEY_UP, static_cast<int32_t>(wparam));
      return 0;

    case WM_CHAR:
      // Carries the typed character, not a key code; it is posted in addition to the key-down
      // event.
      KDI_PostCharEvent(static_cast<int32_t>(wparam));
      return 0;

    case WM_SYSKEYDOWN:
      // Keys pressed together with ALT arrive here instead of as WM_KEYDOWN. They set the key
      // state but post no key event.
      KD_SetKey(static_cast<int32_t>(wparam), KD_KEY_STATE_DOWN);
      if (wparam == VK_MENU) return 0;
      if (wparam == VK_RETURN) {  // ALT+ENTER switches between windowed and fullscreen
        ProgramInterface* program = g_program;
        if (program) RequestWindowedMode(!program->parameters.windowed);
        return 0;
      }
      // Keeps system shortcuts such as ALT+F4 working in the host's own window.
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_SYSKEYUP:
      KD_SetKey(static_cast<int32_t>(wparam), 0);
      // Default handling of a released ALT would activate the window menu, which takes the
      // keyboard away from the game.
      if (wparam == VK_MENU) return 0;
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_MOUSEMOVE: {
      RememberMousePosition(lparam);
      ProgramEvent event = KDI_MakeEvent(KD_EVENT_POINTER_MOVED);
      event.input.x = static_cast<int32_t>(g_mouse_window_x);
      event.input.y = static_cast<int32_t>(g_mouse_window_y);
      KDI_PostPointerEvent(event);
      return DefaultProcedure(window, message, wparam, lparam);
    }

    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      ButtonMessage(message == WM_LBUTTONDOWN ? KD_EVENT_BUTTON_DOWN : KD_EVENT_BUTTON_UP, KD_CODE_MOUSE_BUTTON_LEFT,
                    lparam);
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_RBUTTONDOWN:
      ButtonMessage(KD_EVENT_BUTTON_DOWN, KD_CODE_MOUSE_BUTTON_RIGHT, lparam);
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_RBUTTONUP:
      ButtonMessage(KD_EVENT_BUTTON_UP, KD_CODE_MOUSE_BUTTON_RIGHT, lparam);
      // Called for its effect, as it turns the release into WM_CONTEXTMENU; its result is replaced
      // by 1.
      DefaultProcedure(window, message, wparam, lparam);
      return 1;

    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      ButtonMessage(message == WM_MBUTTONDOWN ? KD_EVENT_BUTTON_DOWN : KD_EVENT_BUTTON_UP, KD_CODE_MOUSE_BUTTON_MIDDLE,
                    lparam);
      return DefaultProcedure(window, message, wparam, lparam);

    case WM_MOUSEWHEEL: {
      // The high word is signed: one notch towards the user is 0xFF88, which must become -120 and
      // not 65416.
      int32_t delta = static_cast<int16_t>(HIWORD(wparam));
      KDI_PostWheelEvent(KD_EVENT_WHEEL, 0, delta, g_mouse_window_x, g_mouse_window_y);
      // The wheel's key slot is a running sum: from 0, two notches up and one down leave 120.
      KD_SetKey(KD_CODE_MOUSE_WHEEL, g_core.keys[KD_CODE_MOUSE_WHEEL] + delta);
      return DefaultProcedure(window, message, wparam, lparam);
    }

    case WM_DROPFILES:
      // Takes over the drop handle, which is freed there on every path.
      HandleDroppedFiles(reinterpret_cast<HDROP>(wparam));
      return 0;

    default:
      return DefaultProcedure(window, message, wparam, lparam);
  }
}
