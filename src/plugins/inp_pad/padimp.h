// PadImp: the input implementation of inp_pad.dll. Each frame it reads the connected pads (and,
// about once a second, the empty slots) from a PadSource and writes what changed into the input
// state table through the kd key and axis operations; connections are logged and sent to the
// program as named events. kalde/gamepad.h documents the codes, events and calls.
#pragma once

#include <stdint.h>

#include "inp_pad/pad_mapping.h"
#include "inp_pad/pad_source.h"
#include "kalde/kalde.h"

namespace inp_pad {

// Milliseconds between two readings of an empty slot.
constexpr uint32_t kEmptySlotInterval = 1000;

class PadImp final : public InputImp {
 public:
  using SourceOpener = PadSource* (*)();
  explicit PadImp(SourceOpener opener) : opener_(opener) {}

  bool IsSupported() override;
  void Reserved1() override {}
  bool Init(EngineCore* core) override;
  void Shutdown() override;
  void SetActive(bool active) override;
  void BeginFrame() override;
  void EndFrame() override {}
  void Reserved7() override {}
  int32_t ExtensionCall(const char* name, void* argument) override;

 private:
  struct Slot {
    bool read_once = false;
    bool connected = false;
    uint32_t last_read = 0;
    uint32_t last_error = 0;  // the last unexpected result, logged when it changes
    int kind = KD_PAD_KIND_GAMEPAD;
    PadValues shown;          // what the state table holds
    bool rumbling = false;
    bool rumble_timed = false;
    uint32_t rumble_end = 0;
  };

  void ReadSlot(int pad, uint32_t now);
  void Show(int pad, const PadValues& values);
  void SetConnected(int pad, bool connected);
  void StopRumble(int pad);
  void SendEvent(const char* name, int pad);
  int32_t SetRumble(int pad, float low, float high, float seconds);

  SourceOpener opener_;
  PadSource* source_ = nullptr;
  bool opened_ = false;
  KdTable* kd_ = nullptr;
  EngineCore* core_ = nullptr;
  bool active_ = false;
  Slot slots_[KD_PAD_COUNT];
};

}  // namespace inp_pad
