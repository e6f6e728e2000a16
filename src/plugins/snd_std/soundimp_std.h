// SoundImpStd: the sound implementation the host binds from snd_std.dll and snd_dev.dll. It loads
// sound files through the host, plays effects and music through a Mixer and an AudioOutput, and
// gives the forwarded operations the meanings that kalde/sound_std.h documents. The developer
// build (snd_dev) also checks parameters and logs every call but the two frame calls.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "kalde/kalde.h"
#include "snd_std/audio_output.h"
#include "snd_std/mixer.h"
#include "snd_std/music_streamer.h"

namespace snd_std {

// Sounds whose decoded frames take at most this many bytes are decoded when loaded; longer ones
// on their first play as an effect (music streams from the file and never needs them).
constexpr int64_t kDecodeOnLoadBytes = 4 << 20;
// Effects longer than this are refused as effects; they play as music.
constexpr int64_t kEffectMaxBytes = 64 << 20;

using OutputFactory = std::unique_ptr<AudioOutput> (*)();
// Milliseconds from any start: paces the attempts to reopen a lost device.
using Clock = uint32_t (*)();
// A lost device is looked for again at most this often.
constexpr uint32_t kReopenIntervalMs = 1000;

// What a Sound's imp_data points to while its file is loaded.
struct LoadedSound {
  std::string path;
  int sample_rate = 0;
  int channels = 0;
  int64_t frames = 0;  // as the header tells them
  std::shared_ptr<const PcmSound> pcm;
};

class SoundImpStd final : public SoundImp {
 public:
  SoundImpStd(bool developer, OutputFactory output_factory);
  ~SoundImpStd();

  bool IsSupported() override;
  const char* GetName() override;
  bool Init(EngineCore* core, ProgramParameters* parameters) override;
  void Shutdown() override;
  bool LoadSoundFile(Sound* sound, const char* path) override;
  void ReleaseSoundData(Sound* sound) override;
  int32_t Op6(float volume) override;
  KdSoundChannel KD_PlaySound(Sound* sound, float volume, float pan, float pitch) override;
  void Op8(KdSoundChannel channel) override;
  void Op9(KdSoundChannel channel, float volume) override;
  void Op10(KdSoundChannel channel, float pan) override;
  void Op11(KdSoundChannel channel, float pitch) override;
  void Op12(KdSoundChannel channel, float looping) override;
  void Op13(KdSoundChannel channel, float paused) override;
  bool Op14(KdSoundChannel channel) override;
  int32_t Op15(KdSoundChannel channel) override;
  void Op16(KdSoundChannel channel, float volume, float seconds) override;
  void PlayMusic(Sound* music, float volume, float fade_in_seconds) override;
  bool StopMusic(float fade_out_seconds) override;
  int32_t Op19(float volume) override;
  Sound* GetPlayingMusic() override;
  void SlideMusicVolume(float target_volume, float seconds) override;
  void Op22(float value) override;
  void BeginFrame() override;
  void EndFrame() override;
  int32_t Op25(float value1, float value2) override;
  void Op26(float value) override;
  bool Op27(float value) override;
  int32_t Op28(float value1, float value2, float value3, float value4, float value5) override;

  // For tests: the mixer while Init holds (null otherwise) and the streamer.
  Mixer* mixer() { return mixer_.get(); }
  MusicStreamer* streamer() { return streamer_.get(); }
  // Tests pump the streamer themselves instead of its thread.
  void set_stream_thread(bool on) { stream_thread_ = on; }
  // Tests set the clock that paces reopening.
  void set_clock(Clock clock) { clock_ = clock; }

 private:
  template <typename... Args>
  void Log(int32_t level, const char* format, Args... args) const {
    if (kd_ && kd_->PrintEx) kd_->PrintEx(level, format, args...);
  }
  // snd_dev only: one line per call.
  template <typename... Args>
  void Trace(const char* format, Args... args) const {
    if (developer_ && kd_ && kd_->Print) kd_->Print(format, args...);
  }
  // snd_dev only: a doubtful argument, shown to the developer once per text.
  template <typename... Args>
  void Doubt(const char* format, Args... args) const {
    if (developer_ && kd_ && kd_->PrintPopup) kd_->PrintPopup(KD_LOG_WARNING, format, args...);
  }
  void CheckRange(const char* operation, const char* what, float value, float low, float high) const;
  void CheckChannel(const char* operation, KdSoundChannel channel);
  // Sets (volume 0 or more) and reports a master volume in percent.
  int32_t MasterVolume(Mixer::Bus bus, const char* operation, float volume);
  // The sound's data when this plug-in loaded it; the reference keeps it alive through a release
  // from another thread.
  std::shared_ptr<LoadedSound> LoadedOf(const Sound* sound);
  // Starts `output` rendering from the mixer.
  bool StartMixing(AudioOutput* output, std::string* error);
  // Plays the mixer through the default device, opened anew; false while there is none.
  bool Reopen();
  // Forgets what this plug-in put into the sound's imp_data.
  void DropData(Sound* sound);
  // The decoded frames of a loaded sound, decoding them now when they were left for later.
  std::shared_ptr<const PcmSound> PcmOf(Sound* sound, LoadedSound* loaded);

  const bool developer_;
  const OutputFactory output_factory_;
  KdTable* kd_ = nullptr;
  EngineCore* core_ = nullptr;
  bool stream_thread_ = true;
  Clock clock_;
  bool reopening_ = false;     // the device was lost or changed and no new one plays yet
  uint32_t next_attempt_ = 0;  // clock_ time of the next try
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<MusicStreamer> streamer_;
  std::mutex loaded_mutex_;
  // What this plug-in put into imp_data, by that pointer.
  std::unordered_map<const void*, std::shared_ptr<LoadedSound>> loaded_;
};

}  // namespace snd_std
