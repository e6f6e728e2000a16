#include "inp_pad/padimp.h"

#include "inp_pad/pad_calls.h"

namespace inp_pad {

bool PadImp::IsSupported() {
  if (!opened_) {
    opened_ = true;
    source_ = opener_ ? opener_() : nullptr;
  }
  return source_ != nullptr;
}

bool PadImp::Init(EngineCore* core) {
  if (!core || !core->kd || !IsSupported()) return false;
  core_ = core;
  kd_ = core->kd;
  // The window may have gained the focus before the host bound us.
  active_ = core->window_active != 0;
  for (Slot& slot : slots_) slot = Slot();
  kd_->PrintEx(KD_LOG_SYSTEM, "inp_pad: reading gamepads through %s.\n", source_->Name());
  return true;
}

void PadImp::Shutdown() {
  if (!kd_) return;
  for (int pad = 0; pad < KD_PAD_COUNT; ++pad) StopRumble(pad);
  delete source_;
  source_ = nullptr;
  kd_ = nullptr;
  core_ = nullptr;
}

void PadImp::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active || !kd_) return;
  // In the background a game must not see a button that is still held, nor shake the player's hands.
  for (int pad = 0; pad < KD_PAD_COUNT; ++pad) {
    StopRumble(pad);
    Show(pad, PadValues());
  }
}

void PadImp::BeginFrame() {
  if (!kd_ || !source_) return;
  uint32_t now = kd_->GetTime();
  for (int pad = 0; pad < KD_PAD_COUNT; ++pad) {
    Slot& slot = slots_[pad];
    if (slot.rumbling && slot.rumble_timed && static_cast<int32_t>(now - slot.rumble_end) >= 0) StopRumble(pad);
  }
  if (!active_) return;
  for (int pad = 0; pad < KD_PAD_COUNT; ++pad) {
    const Slot& slot = slots_[pad];
    if (slot.connected || !slot.read_once || now - slot.last_read >= kEmptySlotInterval) ReadSlot(pad, now);
  }
}

void PadImp::ReadSlot(int pad, uint32_t now) {
  Slot& slot = slots_[pad];
  RawPad raw;
  uint32_t result = source_->GetState(pad, &raw);
  slot.read_once = true;
  slot.last_read = now;
  if (result == 0) {
    slot.last_error = 0;
    if (!slot.connected) SetConnected(pad, true);
    Show(pad, MapPad(raw));
    return;
  }
  if (result != kPadNotConnected && result != slot.last_error)
    kd_->PrintEx(KD_LOG_WARNING, "Gamepad %d: the XInput library answered error %u; the pad counts as disconnected.\n",
                 pad + 1, static_cast<unsigned>(result));
  slot.last_error = result == kPadNotConnected ? 0 : result;
  if (slot.connected) SetConnected(pad, false);
}

void PadImp::Show(int pad, const PadValues& values) {
  PadValues& shown = slots_[pad].shown;
  for (int item = 0; item < KD_PAD_CONNECTED; ++item) {
    int32_t code = KD_PAD_CODE(pad, item);
    if (values.held[item] != shown.held[item]) kd_->SetKey(code, values.held[item] ? 3 : 0);
    if (values.value[item] != shown.value[item]) kd_->SetAxis(code, values.value[item]);
  }
  shown = values;
}

void PadImp::SetConnected(int pad, bool connected) {
  Slot& slot = slots_[pad];
  slot.connected = connected;
  if (connected) {
    slot.kind = source_->Kind(pad);
  } else {
    Show(pad, PadValues());
    slot.rumbling = false;  // the controller took its motors with it
  }
  int32_t code = KD_PAD_CODE(pad, KD_PAD_CONNECTED);
  kd_->SetKey(code, connected ? 3 : 0);
  kd_->SetAxis(code, connected ? 1.0f : 0.0f);
  kd_->Print(connected ? "Gamepad %d connected\n" : "Gamepad %d disconnected\n", pad + 1);
  SendEvent(connected ? KD_PAD_EVENT_CONNECTED : KD_PAD_EVENT_DISCONNECTED, pad);
}

void PadImp::StopRumble(int pad) {
  Slot& slot = slots_[pad];
  if (!slot.rumbling) return;
  slot.rumbling = false;
  if (source_) source_->SetRumble(pad, 0, 0);
}

void PadImp::SendEvent(const char* name, int pad) {
  if (!core_ || !core_->ready) return;
  ProgramInterface* program = core_->program;
  if (!program || !program->OnEvent) return;
  ProgramEvent event = {};
  event.ptr.type = KD_EVENT_NAMED;
  event.ptr.args[0] = const_cast<char*>(name);
  event.ptr.args[1] = reinterpret_cast<void*>(static_cast<intptr_t>(pad));
  program->OnEvent(event);
}

int32_t PadImp::SetRumble(int pad, float low, float high, float seconds) {
  Slot& slot = slots_[pad];
  if (!active_ || !slot.connected) return -1;
  uint16_t low_speed = static_cast<uint16_t>(low * 65535.0f + 0.5f);
  uint16_t high_speed = static_cast<uint16_t>(high * 65535.0f + 0.5f);
  if (!source_->SetRumble(pad, low_speed, high_speed)) return -1;
  slot.rumbling = low_speed != 0 || high_speed != 0;
  slot.rumble_timed = slot.rumbling && seconds > 0;
  slot.rumble_end = kd_->GetTime() + static_cast<uint32_t>(seconds * 1000.0f);
  return 1;
}

int32_t PadImp::ExtensionCall(const char* name, void*) {
  if (!kd_ || !source_) return 0;
  PadCall call = ParsePadCall(name);
  switch (call.kind) {
    case PadCall::kNone:
      return 0;
    case PadCall::kMalformed:
      kd_->PrintEx(KD_LOG_WARNING, "inp_pad: cannot read the extension call '%s'.\n", name);
      return -1;
    case PadCall::kSetRumble:
      return SetRumble(call.pad, call.low, call.high, call.seconds);
    case PadCall::kGetPadName:
      return slots_[call.pad].connected ? slots_[call.pad].kind : -1;
  }
  return 0;
}

}  // namespace inp_pad
