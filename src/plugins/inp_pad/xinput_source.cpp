// The system's XInput library, loaded at run time: a machine without it still runs the game (the
// host then drops the plug-in), and nothing needs it at load time.
#include <windows.h>
#include <xinput.h>

#include <string.h>

#include "inp_pad/pad_source.h"

namespace inp_pad {

namespace {

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using SetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_VIBRATION*);
using GetCapabilitiesFn = DWORD(WINAPI*)(DWORD, DWORD, XINPUT_CAPABILITIES*);

// Newest first: 1.4 ships with Windows 8 and later, 1.3 with the DirectX runtime, 9.1.0 with Vista.
const char* const kLibraries[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};

int KindOfSubType(BYTE sub_type) {
  switch (sub_type) {
    case XINPUT_DEVSUBTYPE_GAMEPAD: return KD_PAD_KIND_GAMEPAD;
    case XINPUT_DEVSUBTYPE_WHEEL: return KD_PAD_KIND_WHEEL;
    case XINPUT_DEVSUBTYPE_ARCADE_STICK: return KD_PAD_KIND_ARCADE_STICK;
    case XINPUT_DEVSUBTYPE_FLIGHT_SICK: return KD_PAD_KIND_FLIGHT_STICK;
    case XINPUT_DEVSUBTYPE_DANCE_PAD: return KD_PAD_KIND_DANCE_PAD;
    case XINPUT_DEVSUBTYPE_GUITAR:
    case XINPUT_DEVSUBTYPE_GUITAR_ALTERNATE:
    case XINPUT_DEVSUBTYPE_GUITAR_BASS: return KD_PAD_KIND_GUITAR;
    case XINPUT_DEVSUBTYPE_DRUM_KIT: return KD_PAD_KIND_DRUM_KIT;
    case XINPUT_DEVSUBTYPE_ARCADE_PAD: return KD_PAD_KIND_ARCADE_PAD;
    default: return KD_PAD_KIND_OTHER;
  }
}

class XInputSource final : public PadSource {
 public:
  XInputSource(HMODULE library, const char* name, GetStateFn get_state)
      : name_(name), get_state_(get_state) {
    set_state_ = reinterpret_cast<SetStateFn>(reinterpret_cast<void*>(GetProcAddress(library, "XInputSetState")));
    get_capabilities_ = reinterpret_cast<GetCapabilitiesFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "XInputGetCapabilities")));
  }
  // The library stays loaded until the process ends: XInput may watch its devices on a thread of
  // its own that outlives our last call, and unloading the code under that thread would take the
  // game down as it quits. Input plug-ins are never unloaded either, so nothing is leaked twice.
  ~XInputSource() override = default;

  const char* Name() const override { return name_; }

  uint32_t GetState(int pad, RawPad* out) override {
    XINPUT_STATE state;
    memset(&state, 0, sizeof state);
    DWORD result = get_state_(static_cast<DWORD>(pad), &state);
    if (result != ERROR_SUCCESS) return result == ERROR_DEVICE_NOT_CONNECTED ? kPadNotConnected : (result ? result : 1);
    out->buttons = state.Gamepad.wButtons;
    out->left_trigger = state.Gamepad.bLeftTrigger;
    out->right_trigger = state.Gamepad.bRightTrigger;
    out->left_x = state.Gamepad.sThumbLX;
    out->left_y = state.Gamepad.sThumbLY;
    out->right_x = state.Gamepad.sThumbRX;
    out->right_y = state.Gamepad.sThumbRY;
    return 0;
  }

  bool SetRumble(int pad, uint16_t low, uint16_t high) override {
    if (!set_state_) return false;
    XINPUT_VIBRATION vibration;
    vibration.wLeftMotorSpeed = low;
    vibration.wRightMotorSpeed = high;
    return set_state_(static_cast<DWORD>(pad), &vibration) == ERROR_SUCCESS;
  }

  int Kind(int pad) override {
    if (!get_capabilities_) return KD_PAD_KIND_GAMEPAD;
    XINPUT_CAPABILITIES capabilities;
    memset(&capabilities, 0, sizeof capabilities);
    if (get_capabilities_(static_cast<DWORD>(pad), 0, &capabilities) != ERROR_SUCCESS) return KD_PAD_KIND_GAMEPAD;
    return KindOfSubType(capabilities.SubType);
  }

 private:
  const char* name_;
  GetStateFn get_state_;
  SetStateFn set_state_ = nullptr;
  GetCapabilitiesFn get_capabilities_ = nullptr;
};

}  // namespace

PadSource* OpenXInput() {
  for (const char* name : kLibraries) {
    HMODULE library = LoadLibraryA(name);
    if (!library) continue;
    auto get_state = reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
    if (get_state) return new XInputSource(library, name, get_state);
    FreeLibrary(library);
  }
  return nullptr;
}

}  // namespace inp_pad
