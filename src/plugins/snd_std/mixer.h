// The mixer: up to KD_SND_CHANNEL_COUNT effect channels playing decoded sounds and a few music
// streams, summed into stereo float frames at the output's rate. Control calls come from any
// thread; Render runs on the output's thread. One lock guards all state and is held only for
// bookkeeping and for one Render call (a few hundred microseconds at most).
#pragma once

#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "kalde/sound.h"
#include "snd_std/limiter.h"
#include "snd_std/music_stream.h"
#include "snd_std/pcm_sound.h"
#include "snd_std/resample_kernel.h"

namespace snd_std {

constexpr int kChannelCount = 64;
// Music streams sounding at once: the current one and those still fading out.
constexpr int kMusicVoiceCount = 4;
constexpr float kMinPitch = 1.0f / 16;
constexpr float kMaxPitch = 16.0f;

// A volume that can slide to a target over time, moved on by the frames mixed.
struct Gain {
  float value = 1.0f;
  float target = 1.0f;
  float step = 0.0f;          // per frame, towards target
  bool stop_at_end = false;   // the voice ends when the slide reaches its target
  void SlideTo(float to, float seconds, int rate);
  // Moves the slide on by `frames` and returns the value after them.
  float Advance(int frames);
  bool Sliding() const { return value != target; }
};

class Mixer {
 public:
  explicit Mixer(int output_rate);
  int output_rate() const { return output_rate_; }
  // A new device may run at another rate: what plays goes on from where it was.
  void SetOutputRate(int output_rate);

  // Starts an effect; its channel, or 0 when every channel is busy with looping or paused sounds.
  // `tag` names the sound for the caller (the host's Sound record).
  KdSoundChannel Play(std::shared_ptr<const PcmSound> pcm, const void* tag, float volume, float pan, float pitch);
  void Stop(KdSoundChannel channel);
  void SetVolume(KdSoundChannel channel, float volume);
  void SetPan(KdSoundChannel channel, float pan);
  void SetPitch(KdSoundChannel channel, float pitch);
  void SetLooping(KdSoundChannel channel, bool looping);
  void SetPaused(KdSoundChannel channel, bool paused);
  bool IsPlaying(KdSoundChannel channel);
  int32_t PositionMs(KdSoundChannel channel);
  // Slides the channel's volume to `volume` over `seconds`; a negative volume fades out and stops.
  // Channel 0 means every effect channel.
  void Fade(KdSoundChannel channel, float volume, float seconds);
  int ActiveChannels();

  // Master volumes, 0..1: one over every effect channel, one over the music.
  enum Bus { kEffects = 0, kMusic = 1 };
  void SetMasterVolume(Bus bus, float volume);
  float MasterVolume(Bus bus);

  // Music: the stream must be kept filled by a MusicStreamer. Any current music fades out over
  // the new one's fade-in (at least a few milliseconds, so that nothing clicks).
  void PlayMusic(std::shared_ptr<MusicStream> stream, const void* tag, float volume, float fade_in);
  // Fades the current music out and lets it go; false when there was none.
  bool StopMusic(float fade_out);
  // Stops the current music at once when it is the one tagged `tag`; false otherwise.
  bool StopMusicOf(const void* tag);
  void SlideMusicVolume(float volume, float seconds);
  // The tag of the current music, null when none is playing or it was stopped.
  const void* PlayingMusic();

  // Mixes `frames` stereo frames into `out` (2 floats per frame, overwritten), brought under full
  // scale by the master limiter.
  void Render(float* out, int frames);

 private:
  struct Voice {
    bool active = false;
    uint32_t generation = 0;
    std::shared_ptr<const PcmSound> pcm;
    const void* tag = nullptr;
    double position = 0;  // in source frames
    float pan = 0;
    float pitch = 1;
    double step = 1;  // source frames per output frame
    const ResampleKernel* kernel = nullptr;
    bool looping = false;
    bool paused = false;
    uint64_t order = 0;  // start order: the oldest one-shot is taken over first
    Gain gain;
  };
  // The frames of a music stream before the ring's first, which the kernel still reaches back to.
  static constexpr int kMusicHistoryFrames = kMaxKernelTaps / 2;
  struct MusicVoice {
    std::shared_ptr<MusicStream> stream;
    const void* tag = nullptr;
    double position = 0;  // frames past the ring's first
    double step = 1;
    const ResampleKernel* kernel = nullptr;
    int16_t history[kMusicHistoryFrames * 2] = {};
    Gain gain;
  };

  Voice* Find(KdSoundChannel channel);
  KdSoundChannel HandleOf(int index) const;
  void MixEffect(Voice& voice, float* out, int frames);
  // Mixes a music voice; false once it has ended.
  bool MixMusic(MusicVoice& voice, float* out, int frames);
  void FreeVoice(Voice& voice);
  // Under the lock: the step and kernel for the voice's rate, pitch and the output's rate.
  void Retune(Voice& voice);
  void Retune(MusicVoice& voice);
  // Under the lock.
  void StopCurrentMusic(float fade_out);

  std::mutex mutex_;
  int output_rate_;
  Voice voices_[kChannelCount];
  uint64_t next_order_ = 1;
  std::vector<MusicVoice> music_;
  const void* current_music_ = nullptr;
  std::shared_ptr<MusicStream> current_stream_;
  float master_[2] = {1.0f, 1.0f};
  float master_mixed_[2] = {1.0f, 1.0f};  // the values the last block ended with, for a smooth change
  std::vector<int16_t> staging_;  // a music voice's history and the frames peeked from its ring
  Limiter limiter_;
};

// Keeps a float inside [low, high]; not-a-number becomes `fallback`.
float Clamp(float value, float low, float high, float fallback);

}  // namespace snd_std
