// Music: one sound of the registry at a time, played through the implementation's music
// operations. The host's music flag says music was started and not stopped through the host.
#include <math.h>

#include "core/engine.h"
#include "log/print.h"
#include "resources/sound_loading.h"
#include "resources/sounds.h"

namespace {

// Volumes below this are silence: fading in from silence to silence only delays the start.
constexpr float kSilentVolume = 1e-6f;
// Seconds the implementation takes to slide or fade when the host changes the music itself.
constexpr float kHostFadeSeconds = 1.0f;

// Not a number counts as silence.
float ClampVolume(float volume) {
  if (!(volume >= 0.0f)) return 0.0f;
  return volume > 1.0f ? 1.0f : volume;
}

bool OutOfRange(float volume) { return volume < 0.0f || volume > 1.0f; }

// The record of the last music handed to the implementation and not stopped through the host.
const Sound* g_music_record = nullptr;

}  // namespace

// The doubtful-argument warnings are developer popups: PrintPopup drops them outside developer mode.
void KD_PlayMusic(Sound* music, float volume, float fade_in_seconds) {
  if (!music) return;
  if (fade_in_seconds > 10.0f)
    KD_PrintPopup(KD_LOG_WARNING, "KD_PlayMusic: Fade in time is suspiciously high (%g)",
                  static_cast<double>(fade_in_seconds));
  if (OutOfRange(volume))
    KD_PrintPopup(KD_LOG_WARNING, "KD_PlayMusic: Volume parameter out of range 0..1 (%g)", static_cast<double>(volume));
  float clamped = ClampVolume(volume);
  SoundImp* imp = KDI_CurrentSoundImp();
  Sound* current = imp->GetPlayingMusic();
  if (g_core.music_playing && current == music) {
    imp->SlideMusicVolume(clamped, kHostFadeSeconds);
    g_core.music_playing = 1;
    return;
  }
  if (current && current != music) KD_StopMusic(kHostFadeSeconds);
  if (music->name && music->name[0] == '!') return;
  float fade = fabsf(clamped) < kSilentVolume ? 0.0f : fade_in_seconds;
  imp->PlayMusic(music, clamped, fade);
  g_music_record = music;
  g_core.music_playing = 1;
}

kd_bool KD_StopMusic(float fade_out_seconds) {
  if (!g_core.music_playing) return 0;
  g_core.music_playing = 0;
  g_music_record = nullptr;
  if (fade_out_seconds > 7.0f)
    KD_PrintPopup(KD_LOG_WARNING, "Fade out time in KD_StopMusic suspiciously high (%g)",
                  static_cast<double>(fade_out_seconds));
  return KDI_CurrentSoundImp()->StopMusic(fade_out_seconds) ? 1 : 0;
}

// A record without a name is a freed position: whatever an implementation still says about it,
// it is no music of the program's.
Sound* KD_GetPlayingMusic() {
  Sound* music = KDI_CurrentSoundImp()->GetPlayingMusic();
  return music && music->name ? music : nullptr;
}

void KDI_StopMusicOf(const Sound* sound) {
  if (!sound || sound != g_music_record) return;
  g_music_record = nullptr;
  g_core.music_playing = 0;
  KDI_CurrentSoundImp()->StopMusic(0.0f);
}

void KD_SlideMusicVolume(float target_volume, float seconds) {
  if (seconds > 10.0f)
    KD_PrintPopup(KD_LOG_WARNING, "KD_SlideMusicVolume: slide_time is suspiciously high (%g)",
                  static_cast<double>(seconds));
  if (OutOfRange(target_volume))
    KD_PrintPopup(KD_LOG_WARNING, "KD_SlideMusicVolume: target_volume parameter out of range 0..1 (%g)",
                  static_cast<double>(target_volume));
  KDI_CurrentSoundImp()->SlideMusicVolume(ClampVolume(target_volume), seconds);
}

void KD_SetMusicLooping(...) {
  KD_PrintPopup(KD_LOG_WARNING, "SetMusicLooping is deprecated: music is always looping.");
}
