// Raw input from several mice, resolved from the user library at run time so that the host
// still starts on systems without it.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "log/print.h"
#include "platform/raw_mouse.h"
#include "platform/window.h"

namespace {

typedef BOOL(WINAPI* RegisterRawInputDevicesFn)(PCRAWINPUTDEVICE, UINT, UINT);
typedef UINT(WINAPI* GetRawInputDataFn)(HRAWINPUT, UINT, LPVOID, PUINT, UINT);
typedef UINT(WINAPI* GetRawInputDeviceListFn)(PRAWINPUTDEVICELIST, PUINT, UINT);

// What raw input keeps between calls. The handle in mice[i] belongs to pointer i + 1, and only the
// first mouse_count entries are in use. The buffer is heap memory, reused from one report to the
// next.
struct RawInputState {
  bool started = false;
  RegisterRawInputDevicesFn register_devices = nullptr;
  GetRawInputDataFn get_data = nullptr;
  GetRawInputDeviceListFn get_device_list = nullptr;
  HANDLE mice[kKdMaxRawMice] = {};
  int32_t mouse_count = 0;
  BYTE* buffer = nullptr;
  UINT buffer_capacity = 0;
};

RawInputState g_raw;

// The buffer is freed before the assignment, which overwrites the only pointer to it.
void ResetRawInput() {
  free(g_raw.buffer);
  g_raw = RawInputState();
}

// The system's pointer speed, held to 1 to 20; a failed query counts as 10.
int32_t MouseSpeed() {
  int speed = 10;
  if (!SystemParametersInfoA(SPI_GETMOUSESPEED, 0, &speed, 0)) speed = 10;
  return speed < 1 ? 1 : (speed > 20 ? 20 : speed);
}

// Fills the mouse list from the system's device list; false when it cannot be read.
bool ListMice() {
  UINT count = 0;
  // With a null list the call returns 0 and only stores the number of devices in count.
  if (g_raw.get_device_list(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0 || count == 0) return false;
  RAWINPUTDEVICELIST* list = static_cast<RAWINPUTDEVICELIST*>(calloc(count, sizeof(RAWINPUTDEVICELIST)));
  UINT listed = list ? g_raw.get_device_list(list, &count, sizeof(RAWINPUTDEVICELIST)) : static_cast<UINT>(-1);
  if (listed == static_cast<UINT>(-1)) {
    free(list);
    return false;
  }
  // Reset only once the new list has been read, so a failed refresh leaves the previous mice in
  // place.
  g_raw.mouse_count = 0;
  // Only the first ten devices of the list are considered.
  for (UINT i = 0; i < listed && i < static_cast<UINT>(kKdMaxRawMice); ++i) {
    // Mice are packed without gaps: a list of keyboard, mouse, mouse gives pointers 1 and 2.
    if (list[i].hDevice && list[i].dwType == RIM_TYPEMOUSE) g_raw.mice[g_raw.mouse_count++] = list[i].hDevice;
  }
  free(list);
  return true;
}

}  // namespace

void KDI_RefreshRawMouseInput() {
  if (g_raw.started) ListMice();
}

// Sets started last, after the functions are found, the mice listed and the device registered;
// until then KDI_HandleRawInput and KDI_RefreshRawMouseInput do nothing.
bool KDI_StartRawMouseInput() {
  if (g_raw.started) return true;
  HMODULE user = LoadLibraryA("user32.dll");
  if (user) {
    g_raw.register_devices =
        reinterpret_cast<RegisterRawInputDevicesFn>(reinterpret_cast<void*>(GetProcAddress(user, "RegisterRawInputDevices")));
    g_raw.get_data = reinterpret_cast<GetRawInputDataFn>(reinterpret_cast<void*>(GetProcAddress(user, "GetRawInputData")));
    g_raw.get_device_list =
        reinterpret_cast<GetRawInputDeviceListFn>(reinterpret_cast<void*>(GetProcAddress(user, "GetRawInputDeviceList")));
  }
  if (!g_raw.register_devices || !g_raw.get_data || !g_raw.get_device_list) {
    ResetRawInput();
    return false;
  }

  if (!ListMice()) {
    ResetRawInput();
    return false;
  }

  // The target window stays null, which makes the reports follow the keyboard focus.
  RAWINPUTDEVICE device = {};
  device.usUsagePage = 1;  // generic desktop
  device.usUsage = 2;      // mouse
  if (!g_raw.register_devices(&device, 1, sizeof device)) {
    KD_PrintEx(KD_LOG_WARNING, "RegisterRawInputDevices_f failed: 0x%08lx\n", static_cast<unsigned long>(GetLastError()));
    return false;
  }
  g_raw.started = true;
  KD_PrintEx(KD_LOG_SYSTEM, "Raw Input Register device successful: %d mice devices found.\n",
             static_cast<int>(g_raw.mouse_count));
  return true;
}

// Reads the report in two calls, first for its size and then for its data, and passes it on only
// when it comes from a listed mouse.
void KDI_HandleRawInput(void* raw_input) {
  if (!g_raw.started) return;
  HRAWINPUT input = static_cast<HRAWINPUT>(raw_input);
  UINT size = 0;
  if (g_raw.get_data(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0) return;
  // Grown with 64 bytes to spare: a first report of 48 bytes allocates 112, which serves until a
  // report reaches 112 bytes.
  if (size >= g_raw.buffer_capacity) {
    UINT capacity = size + 64;
    // A failed realloc leaves the old block valid, so the pointer and capacity change only after
    // success.
    BYTE* grown = static_cast<BYTE*>(realloc(g_raw.buffer, capacity));
    if (!grown) return;
    g_raw.buffer = grown;
    g_raw.buffer_capacity = capacity;
  }
  UINT read = size;
  // Success returns the number of bytes copied; any other result drops the report.
  if (g_raw.get_data(input, RID_INPUT, g_raw.buffer, &read, sizeof(RAWINPUTHEADER)) != size) return;
  const RAWINPUT* report = reinterpret_cast<const RAWINPUT*>(g_raw.buffer);
  if (report->header.dwType != RIM_TYPEMOUSE) return;

  int32_t pointer = 0;
  for (int32_t i = 0; i < g_raw.mouse_count; ++i) {
    // Pointers count from 1, which leaves 0 to mean that no handle matched.
    if (g_raw.mice[i] == report->header.hDevice) pointer = i + 1;
  }
  if (pointer == 0) return;  // a device that was not listed at the start

  RawMouseSample sample;
  sample.dx = report->data.mouse.lLastX;
  sample.dy = report->data.mouse.lLastY;
  sample.button_flags = report->data.mouse.usButtonFlags;
  KDI_ApplyRawMouseSample(pointer, sample, MouseSpeed());
}
