/*
 * What the standard sound plug-ins (snd_std.dll, snd_dev.dll) make of the sound operations that the
 * host only forwards (kd entries 57 to 68 and 71), and helpers that call them by meaning.
 *
 * Channels. PlaySound (kd 58) starts one playing of a loaded sound and returns its channel, a
 * handle that stays valid until the playing ends or is stopped; a stale handle is ignored by every
 * operation (and IsPlaying reports false), never confused with a later playing. 0 means refused:
 * sound not loaded, no audio device, or all KD_SND_CHANNEL_COUNT channels busy with looping or
 * paused sounds (a playing one-shot is taken over when every channel is busy, the oldest first).
 *
 * Values. Volumes are linear gains 0..1 (a master volume multiplies every channel's). Pan runs from
 * -1 (left only) through 0 (both sides at full gain) to 1 (right only). Pitch multiplies the
 * playback rate (2 is an octave up); 0 or less means 1. Out-of-range values are clamped (the
 * developer build warns about them). Times are seconds.
 *
 * Music. PlayMusic streams the file of the sound from a thread of the plug-in, always looping; a
 * second PlayMusic while music fades out lets both sound for the length of the fades. Effects are
 * decoded once into memory when loaded (long ones on their first play).
 *
 * Files: WAV (PCM 8 or 16 bit, mono or stereo, 8000 to 192000 Hz) and Ogg Vorbis (mono or stereo).
 * MP3 files are refused with a warning.
 */
#ifndef KALDE_SOUND_STD_H
#define KALDE_SOUND_STD_H

#include "kd_table.h"

/* Channels that can play at once (effects; music streams besides). */
#define KD_SND_CHANNEL_COUNT 64
/* The master-volume operations only report when given a negative value. */
#define KD_SND_QUERY (-1.0f)

/* kd 57: sets the effect master volume (0..1, negative: unchanged); the result is the master
 * volume now in percent (0..100). */
static inline int32_t KdSndEffectMasterVolume(KdTable* kd, float volume) { return kd->SetSoundMasterVolume(volume); }

/* kd 58: plays a loaded sound; the channel, or 0 when refused. */
static inline KdSoundChannel KdSndPlay(KdTable* kd, Sound* sound, float volume, float pan, float pitch) {
  return kd->KD_PlaySound(sound, volume, pan, pitch);
}

/* kd 59: stops a channel at once. */
static inline void KdSndStop(KdTable* kd, KdSoundChannel channel) { kd->StopSound(channel); }

/* kd 60 to 62: a channel's volume, pan and pitch, taking effect within a few milliseconds. */
static inline void KdSndSetVolume(KdTable* kd, KdSoundChannel channel, float volume) { kd->SetSoundVolume(channel, volume); }
static inline void KdSndSetPan(KdTable* kd, KdSoundChannel channel, float pan) { kd->SetSoundPan(channel, pan); }
static inline void KdSndSetPitch(KdTable* kd, KdSoundChannel channel, float pitch) { kd->SetSoundPitch(channel, pitch); }

/* kd 63: non-zero loops the channel's sound until stopped; 0 lets it end at its end. */
static inline void KdSndSetLooping(KdTable* kd, KdSoundChannel channel, float looping) { kd->SetSoundLooping(channel, looping); }

/* kd 64: non-zero pauses the channel (it keeps its place), 0 resumes it. */
static inline void KdSndSetPaused(KdTable* kd, KdSoundChannel channel, float paused) { kd->SetSoundPaused(channel, paused); }

/* kd 65: true while the channel plays or is paused. */
static inline kd_bool KdSndIsPlaying(KdTable* kd, KdSoundChannel channel) { return kd->IsSoundPlaying(channel); }

/* kd 66: the channel's place in its sound in milliseconds (within the current round when looping). */
static inline int32_t KdSndPosition(KdTable* kd, KdSoundChannel channel) { return kd->GetSoundPosition(channel); }

/* kd 67: slides the channel's volume to `volume` over `seconds`; a negative volume fades to silence
 * and then stops the channel. */
static inline void KdSndFade(KdTable* kd, KdSoundChannel channel, float volume, float seconds) {
  kd->FadeSound(channel, volume, seconds);
}

/* kd 68: fades the channel out over `seconds` and stops it (the host passes -0.1 as the volume).
 * Channel 0 fades out every effect channel. */
static inline void KdSndFadeOut(KdTable* kd, KdSoundChannel channel, float seconds) { kd->FadeOutSound(channel, seconds); }

/* kd 71: sets the music master volume (0..1, negative: unchanged); the result is the master volume
 * now in percent (0..100). */
static inline int32_t KdSndMusicMasterVolume(KdTable* kd, float volume) { return kd->SetMusicMasterVolume(volume); }

#endif
