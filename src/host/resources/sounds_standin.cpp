// Stand-in until the sound registry lands: no sound is ever made or played.
#include "resources/sounds.h"

// Null is the answer for every name, as it is from the two functions below, so callers must check
// before using the record.
Sound* KD_GetSound(const char*) { return nullptr; }
Sound* KD_LoadSound(const char*) { return nullptr; }
Sound* KD_GetSoundEx(const char*, int32_t) { return nullptr; }
void KD_ReleaseSound(Sound*) {}
void KD_SetSoundCacheMode(Sound*, int32_t) {}
int32_t KD_SoundOp6(float) { return 0; }
// Channel 0 stands for "no playing sound", so callers can hand the result on to the channel
// operations below.
KdSoundChannel KD_PlaySound(Sound*, float, float, float) { return 0; }
void KD_SoundOp8(KdSoundChannel) {}
void KD_SoundOp9(KdSoundChannel, float) {}
void KD_SoundOp10(KdSoundChannel, float) {}
void KD_SoundOp11(KdSoundChannel, float) {}
void KD_SoundOp12(KdSoundChannel, float) {}
void KD_SoundOp13(KdSoundChannel, float) {}
// Zero reads as false here, and likewise from KD_StopMusic.
kd_bool KD_SoundOp14(KdSoundChannel) { return 0; }
int32_t KD_SoundOp15(KdSoundChannel) { return 0; }
void KD_SoundOp16(KdSoundChannel, float, float) {}
void KD_SoundOp16Default(KdSoundChannel, float) {}
void KD_PlayMusic(Sound*, float, float) {}
kd_bool KD_StopMusic(float) { return 0; }
int32_t KD_SoundOp19(float) { return 0; }
void KD_SetMusicLooping(...) {}
// Null fits KD_PlayMusic above, which starts nothing.
Sound* KD_GetPlayingMusic() { return nullptr; }
void KD_SlideMusicVolume(float, float) {}
