// The sound registry, music, and the operations forwarded to the sound implementation
// (kd entries 52 to 74).
#pragma once

#include <stdint.h>

#include "kalde/kalde.h"

Sound* KD_GetSound(const char* name);
Sound* KD_LoadSound(const char* name);
Sound* KD_GetSoundEx(const char* name, int32_t cache_mode);
void KD_ReleaseSound(Sound* sound);
void KD_SetSoundCacheMode(Sound* sound, int32_t mode);
int32_t KD_SoundOp6(float value);
KdSoundChannel KD_PlaySound(Sound* sound, float value1, float value2, float value3);
void KD_SoundOp8(KdSoundChannel channel);
void KD_SoundOp9(KdSoundChannel channel, float value);
void KD_SoundOp10(KdSoundChannel channel, float value);
void KD_SoundOp11(KdSoundChannel channel, float value);
void KD_SoundOp12(KdSoundChannel channel, float value);
void KD_SoundOp13(KdSoundChannel channel, float value);
kd_bool KD_SoundOp14(KdSoundChannel channel);
int32_t KD_SoundOp15(KdSoundChannel channel);
void KD_SoundOp16(KdSoundChannel channel, float value1, float value2);
void KD_SoundOp16Default(KdSoundChannel channel, float value2);
void KD_PlayMusic(Sound* music, float volume, float fade_in_seconds);
kd_bool KD_StopMusic(float fade_out_seconds);
int32_t KD_SoundOp19(float value);
// Deprecated: only warns.
void KD_SetMusicLooping(...);
Sound* KD_GetPlayingMusic();
void KD_SlideMusicVolume(float target_volume, float seconds);
// Stops the music at once, on both sides, when `sound` is what the host started as music: a record
// that loses its data (hibernated, or freed for its position to be reused) must not play on.
void KDI_StopMusicOf(const Sound* sound);
