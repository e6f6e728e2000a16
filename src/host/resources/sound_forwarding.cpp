// The playback operations the host only forwards to the sound implementation (kd entries 57 to 68
// and 71). Channel 0 means "no playing sound": calls about it stop here, so implementations never
// see it.
#include <math.h>

#include "draw/transform.h"
#include "resources/sound_loading.h"
#include "resources/sounds.h"

namespace {

// A sound started again within this many milliseconds is not started again: many triggers in one
// burst would only make it louder.
constexpr uint32_t kRestartGapMs = 50;

}  // namespace

int32_t KD_SoundOp6(float value) { return KDI_CurrentSoundImp()->Op6(value); }

KdSoundChannel KD_PlaySound(Sound* sound, float value1, float value2, float value3) {
  if (!sound || !sound->name || sound->name[0] == '!') return 0;
  uint32_t now = KD_GetTime();
  if (sound->last_start != 0 && now - sound->last_start < kRestartGapMs) return 0;
  sound->last_start = now;
  return KDI_CurrentSoundImp()->KD_PlaySound(sound, value1, value2, value3);
}

void KD_SoundOp8(KdSoundChannel channel) {
  if (channel) KDI_CurrentSoundImp()->Op8(channel);
}
void KD_SoundOp9(KdSoundChannel channel, float value) {
  if (channel) KDI_CurrentSoundImp()->Op9(channel, value);
}
void KD_SoundOp10(KdSoundChannel channel, float value) {
  if (channel) KDI_CurrentSoundImp()->Op10(channel, value);
}
void KD_SoundOp11(KdSoundChannel channel, float value) {
  if (channel) KDI_CurrentSoundImp()->Op11(channel, value);
}
void KD_SoundOp12(KdSoundChannel channel, float value) {
  if (channel) KDI_CurrentSoundImp()->Op12(channel, value);
}
void KD_SoundOp13(KdSoundChannel channel, float value) {
  if (channel) KDI_CurrentSoundImp()->Op13(channel, value);
}
kd_bool KD_SoundOp14(KdSoundChannel channel) { return channel && KDI_CurrentSoundImp()->Op14(channel) ? 1 : 0; }
int32_t KD_SoundOp15(KdSoundChannel channel) { return channel ? KDI_CurrentSoundImp()->Op15(channel) : 0; }
void KD_SoundOp16(KdSoundChannel channel, float value1, float value2) {
  if (channel) KDI_CurrentSoundImp()->Op16(channel, value1, value2);
}
// Always forwarded, channel 0 included: the implementation gives that combination its own meaning.
void KD_SoundOp16Default(KdSoundChannel channel, float value2) {
  KDI_CurrentSoundImp()->Op16(channel, KD_SOUND_OP16_DEFAULT_VALUE, value2);
}
int32_t KD_SoundOp19(float value) { return KDI_CurrentSoundImp()->Op19(value); }
