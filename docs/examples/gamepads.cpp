// Gamepads through the plug-in inp_pad.dll, as the guide shows them: polling the codes of
// kalde/gamepad.h, the connection events, rumble and the controller's name.
#include <kalde/gamepad.h>

#include "guide_examples.h"

namespace guide {

void PadPolling(float elapsed_seconds, float* x, float* y) {
  // guide:begin gamepad_read
  // Pad 0 is the first controller; KD_PAD_CODE(pad, item) is its input code for an item.
  const int pad = 0;
  if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_CONNECTED))) {
    // Sticks: -1..1, 0 inside the dead zone, y positive upwards (the screen's y runs down).
    *x += kd->GetAxis(KD_PAD_CODE(pad, KD_PAD_LEFT_X)) * 300.0f * elapsed_seconds;
    *y -= kd->GetAxis(KD_PAD_CODE(pad, KD_PAD_LEFT_Y)) * 300.0f * elapsed_seconds;
    // Buttons read like keys: 3 when pressed since the last read, 2 held, 0 up.
    if (kd->GetKey(KD_PAD_CODE(pad, KD_PAD_A)) & 1) kd->Print("Jump!");
    bool running = kd->GetKey(KD_PAD_CODE(pad, KD_PAD_X)) != 0;  // held
    // Triggers: 0..1, and held past their threshold like a button.
    float throttle = kd->GetAxis(KD_PAD_CODE(pad, KD_PAD_RIGHT_TRIGGER));
    if (running && throttle > 0.5f) kd->Print("Full speed");
  }
  // guide:end
}

int32_t PadEvents(ProgramEvent event) {
  // guide:begin gamepad_events
  // In OnEvent: a pad was plugged in or pulled out.
  int connected = 0;
  int pad = KdPadEventPad(&event, &connected);
  if (pad >= 0 && connected) {
    const char* name = KdPadName(kd, pad);  // "Gamepad", "Wheel", ... (null when gone again)
    kd->Print("Player %d joined with a %s", pad + 1, name ? name : "controller");
    KdPadSetRumble(kd, pad, 0.2f, 0.8f, 0.3f);  // low and high motor 0..1, for 0.3 seconds
  } else if (pad >= 0) {
    kd->Print("Player %d left: pausing", pad + 1);
  }
  // guide:end
  return 0;
}

}  // namespace guide
