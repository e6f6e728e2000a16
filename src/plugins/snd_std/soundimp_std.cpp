/*
 * Turns the host's sound calls into work for a mixer, a music streamer and an audio output.
 * Loading files a LoadedSound in loaded_ under the pointer that also goes into sound->imp_data,
 * and playing looks it up again. Effects reach the mixer as shared PCM, decoded at load or at
 * first play; music gets its own decoder in a MusicStream, which the streamer fills and the mixer
 * drains. Init creates these parts and Shutdown removes them; in between, EndFrame may swap the
 * output while the mixer keeps its state.
 */
#include "snd_std/soundimp_std.h"

#include <math.h>

#include <chrono>

#include "snd_std/kd_file_source.h"

namespace snd_std {
namespace {

// Gives the log lines something printable for a null record or one without a name.
const char* NameOf(const Sound* sound) { return sound && sound->name ? sound->name : "(unnamed)"; }

// Rounds to the nearest whole percent: 0.666 gives 67, where a bare cast would give 66.
int32_t Percent(float volume) { return static_cast<int32_t>(lroundf(volume * 100.0f)); }

// Wraps round after about 49.7 days, so two readings must be compared by their difference, as
// EndFrame does.
uint32_t SteadyMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

SoundImpStd::SoundImpStd(bool developer, OutputFactory output_factory)
    : developer_(developer), output_factory_(output_factory), clock_(SteadyMilliseconds) {}

SoundImpStd::~SoundImpStd() { Shutdown(); }

// Says nothing about the machine's audio: whether a device opens is found out by Init.
bool SoundImpStd::IsSupported() { return true; }

const char* SoundImpStd::GetName() { return developer_ ? "snd_dev" : "snd_std"; }

bool SoundImpStd::Init(EngineCore* core, ProgramParameters*) {
  // A repeated Init starts from nothing, with the old output closed and the old thread joined.
  Shutdown();
  core_ = core;
  kd_ = core ? core->kd : nullptr;
  Trace("%s Init\n", GetName());
  std::string error;
  output_ = output_factory_ ? output_factory_() : nullptr;
  if (!output_ || !output_->Open(&error)) {
    Log(KD_LOG_WARNING, "%s: no audio output: %s.\n", GetName(), output_ ? error.c_str() : "none available");
    output_.reset();
    return false;
  }
  reopening_ = false;
  // Made after Open, which settles the sample rate, and before StartMixing, whose callback needs
  // the mixer.
  mixer_.reset(new Mixer(output_->sample_rate()));
  const char* name = GetName();
  // The report runs on the streaming thread once that is started. The captured name points to a
  // string literal, so copying the pointer is enough.
  streamer_.reset(new MusicStreamer([this, name](const MusicStream& stream) {
    Log(KD_LOG_WARNING, "%s: music '%s' stopped: %s.\n", name, stream.name().c_str(), stream.error().c_str());
  }));
  if (!StartMixing(output_.get(), &error)) {
    Log(KD_LOG_WARNING, "%s: audio output does not start: %s.\n", GetName(), error.c_str());
    Shutdown();
    return false;
  }
  // With stream_thread_ false no thread runs, and the rings fill only when something calls Pump.
  if (stream_thread_) streamer_->Start();
  Log(KD_LOG_SYSTEM, "%s: playing through Windows audio (%s).\n", GetName(), output_->Describe().c_str());
  return true;
}

// Also runs from Init and the destructor, so each part may already be missing. Stopping the
// streamer joins its thread before the object is destroyed.
void SoundImpStd::Shutdown() {
  if (output_ || mixer_) Trace("%s Shutdown\n", GetName());
  // The output first: once it is closed nothing renders from the mixer any more.
  if (output_) output_->Close();
  if (streamer_) streamer_->Stop();
  output_.reset();
  streamer_.reset();
  mixer_.reset();
  reopening_ = false;
}

// The callback holds a bare pointer to the mixer, so the output must be closed before mixer_ is
// reset or replaced.
bool SoundImpStd::StartMixing(AudioOutput* output, std::string* error) {
  Mixer* mixer = mixer_.get();
  return output->Start([mixer](float* out, int frames) { mixer->Render(out, frames); }, error);
}

// Puts a new output under the existing mixer. The old one is closed first, so its callback is not
// rendering while SetOutputRate changes the mixer. On failure output_ stays empty and reopening_
// stays set, which makes EndFrame try again later.
bool SoundImpStd::Reopen() {
  if (output_) output_->Close();
  output_.reset();
  std::unique_ptr<AudioOutput> output = output_factory_ ? output_factory_() : nullptr;
  std::string error;
  if (!output || !output->Open(&error)) return false;
  mixer_->SetOutputRate(output->sample_rate());
  if (!StartMixing(output.get(), &error)) {
    output->Close();
    return false;
  }
  output_ = std::move(output);
  return true;
}

// imp_data serves only as a key here and is not dereferenced, so a pointer that is not in loaded_
// simply gives null. The returned reference keeps the record alive even if the sound is released
// while the caller still uses it.
std::shared_ptr<LoadedSound> SoundImpStd::LoadedOf(const Sound* sound) {
  if (!sound || !sound->imp_data) return nullptr;
  std::lock_guard<std::mutex> lock(loaded_mutex_);
  auto found = loaded_.find(sound->imp_data);
  return found == loaded_.end() ? nullptr : found->second;
}

// The new record is finished before the sound is touched, so a failed load leaves the sound's
// earlier data in place.
bool SoundImpStd::LoadSoundFile(Sound* sound, const char* path) {
  Trace("%s LoadSoundFile('%s', '%s')\n", GetName(), NameOf(sound), path ? path : "(null)");
  if (!sound || !path) return false;
  // A missing file is no news: the host tries several endings and reports when none is found.
  std::unique_ptr<KdFileSource> source = KdFileSource::Open(kd_, path);
  if (!source) return false;
  std::string error;
  // The decoder reads through a bare pointer to source, which is declared first and so destroyed
  // last.
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(source.get(), path, &error);
  std::shared_ptr<LoadedSound> loaded(new LoadedSound);
  if (decoder) {
    loaded->path = path;
    loaded->sample_rate = decoder->sample_rate();
    loaded->channels = decoder->channels();
    loaded->frames = decoder->total_frames();
    // Samples are 16-bit, so a stereo frame takes 4 bytes and 44100 of them take 176400.
    const int64_t frame_bytes = 2 * decoder->channels();
    // A file above the limit keeps only its path and format here, and is decoded when played. The
    // length comes from the decoder's claim, so DecodeAll gets the same limit in frames, in case
    // the data runs longer.
    if (loaded->frames * frame_bytes <= kDecodeOnLoadBytes) {
      std::shared_ptr<PcmSound> pcm(new PcmSound);
      if (DecodeAll(decoder.get(), kDecodeOnLoadBytes / frame_bytes, pcm.get(), &error)) {
        loaded->pcm = pcm;
      } else {
        // An empty decoder marks the failure for the test below, so opening and decoding errors
        // share one message.
        decoder.reset();
      }
    }
  }
  if (!decoder) {
    Log(KD_LOG_WARNING, "%s: cannot load sound '%s': %s.\n", GetName(), path, error.c_str());
    return false;
  }
  // Must come before imp_data is overwritten, or the old record would stay in loaded_ with no
  // sound leading to it. It must also come before the lock below, because DropData takes the same
  // non-recursive mutex.
  DropData(sound);
  int64_t bytes = static_cast<int64_t>(sizeof(LoadedSound)) + loaded->path.size();
  if (loaded->pcm) bytes += static_cast<int64_t>(loaded->pcm->samples.size() * sizeof(int16_t));
  sound->memory_size = static_cast<int32_t>(bytes);
  std::lock_guard<std::mutex> lock(loaded_mutex_);
  sound->imp_data = loaded.get();
  loaded_[loaded.get()] = loaded;
  return true;
}

void SoundImpStd::ReleaseSoundData(Sound* sound) {
  Trace("%s ReleaseSoundData('%s')\n", GetName(), NameOf(sound));
  if (!sound) return;
  // The host frees or reuses the record next: music playing it would be answered for another sound.
  if (mixer_) mixer_->StopMusicOf(sound);
  DropData(sound);
}

void SoundImpStd::DropData(Sound* sound) {
  // Nothing loaded, or already dropped: a second release ends here.
  if (!sound->imp_data) return;
  std::lock_guard<std::mutex> lock(loaded_mutex_);
  // Not ours (another implementation's data): leave it alone. Channels still playing the sound
  // keep their own reference to its frames.
  if (!loaded_.erase(sound->imp_data)) return;
  sound->imp_data = nullptr;
  sound->memory_size = 0;
}

// Decodes a long sound at its first play as an effect and keeps the result for later plays. The
// lock is held throughout, so two callers cannot decode the same record twice; other loads and
// lookups wait meanwhile.
std::shared_ptr<const PcmSound> SoundImpStd::PcmOf(Sound* sound, LoadedSound* loaded) {
  std::lock_guard<std::mutex> lock(loaded_mutex_);
  if (loaded->pcm) return loaded->pcm;
  const int64_t frame_bytes = 2 * loaded->channels;
  // This is the reason reported when the size test below fails; the later steps replace it with
  // their own.
  std::string error = "too long to play as an effect (play it as music)";
  if (loaded->frames * frame_bytes <= kEffectMaxBytes) {
    std::unique_ptr<KdFileSource> source = KdFileSource::Open(kd_, loaded->path.c_str());
    std::unique_ptr<AudioDecoder> decoder = source ? OpenDecoder(source.get(), loaded->path.c_str(), &error) : nullptr;
    if (!source) error = "file no longer opens";
    std::shared_ptr<PcmSound> pcm(new PcmSound);
    if (decoder && DecodeAll(decoder.get(), kEffectMaxBytes / frame_bytes, pcm.get(), &error)) {
      loaded->pcm = pcm;
      // The caller's reference keeps the record alive after a release, so only this comparison
      // tells whether the sound still owns it. The sound's size grows by the decoded bytes, on top
      // of what the load counted.
      if (sound->imp_data == loaded)  // not released meanwhile
        sound->memory_size = static_cast<int32_t>(sound->memory_size + pcm->samples.size() * sizeof(int16_t));
      return loaded->pcm;
    }
  }
  Log(KD_LOG_WARNING, "%s: cannot play sound '%s': %s.\n", GetName(), NameOf(sound), error.c_str());
  return nullptr;
}

void SoundImpStd::CheckRange(const char* operation, const char* what, float value, float low, float high) const {
  // Written as a negated test so that NaN, which fails both comparisons, is reported too. The
  // value itself is not changed here; callers pass on what they were given.
  if (!(value >= low && value <= high))
    Doubt("%s: %s %g is outside %g..%g; using the nearest.\n", operation, what, value, low, high);
}

// Only negative handles are reported. Zero, which KD_PlaySound returns when nothing plays, passes
// quietly.
void SoundImpStd::CheckChannel(const char* operation, KdSoundChannel channel) {
  if (developer_ && mixer_ && channel < 0) Doubt("%s: %d is not a channel handle.\n", operation, channel);
}

// A negative volume only asks for the current level and changes nothing. The answer is read back
// from the mixer as a percentage, so a level of 0.5 returns 50; without a mixer it is 0.
int32_t SoundImpStd::MasterVolume(Mixer::Bus bus, const char* operation, float volume) {
  if (volume >= 0) CheckRange(operation, "volume", volume, 0, 1);
  int32_t result = 0;
  if (mixer_) {
    if (volume >= 0) mixer_->SetMasterVolume(bus, volume);
    result = Percent(mixer_->MasterVolume(bus));
  }
  Trace("%s %s(%g) = %d\n", GetName(), operation, volume, result);
  return result;
}

int32_t SoundImpStd::Op6(float volume) { return MasterVolume(Mixer::kEffects, "EffectMasterVolume", volume); }

// Returns 0 whenever nothing starts: the sound is not loaded, there is no mixer, decoding fails,
// or no channel can be had. The first play of a sound not decoded at load reads its whole file
// inside this call.
KdSoundChannel SoundImpStd::KD_PlaySound(Sound* sound, float volume, float pan, float pitch) {
  KdSoundChannel channel = 0;
  if (developer_) {
    CheckRange("PlaySound", "volume", volume, 0, 1);
    CheckRange("PlaySound", "pan", pan, -1, 1);
    // A pitch of zero or below goes to the mixer without a range message.
    if (pitch > 0) CheckRange("PlaySound", "pitch", pitch, kMinPitch, kMaxPitch);
  }
  std::shared_ptr<LoadedSound> loaded = LoadedOf(sound);
  if (!loaded) {
    Doubt("PlaySound: sound '%s' is not loaded (file missing or damaged).\n", NameOf(sound));
  } else if (mixer_) {
    std::shared_ptr<const PcmSound> pcm = PcmOf(sound, loaded.get());
    if (pcm) {
      channel = mixer_->Play(pcm, sound, volume, pan, pitch);
      if (!channel) Doubt("PlaySound: all %d channels hold looping or paused sounds.\n", kChannelCount);
    }
  }
  Trace("%s PlaySound('%s', %g, %g, %g) = %d\n", GetName(), NameOf(sound), volume, pan, pitch, channel);
  return channel;
}

void SoundImpStd::Op8(KdSoundChannel channel) {
  Trace("%s Stop(%d)\n", GetName(), channel);
  CheckChannel("Stop", channel);
  if (mixer_) mixer_->Stop(channel);
}

void SoundImpStd::Op9(KdSoundChannel channel, float volume) {
  Trace("%s SetVolume(%d, %g)\n", GetName(), channel, volume);
  CheckChannel("SetVolume", channel);
  CheckRange("SetVolume", "volume", volume, 0, 1);
  if (mixer_) mixer_->SetVolume(channel, volume);
}

void SoundImpStd::Op10(KdSoundChannel channel, float pan) {
  Trace("%s SetPan(%d, %g)\n", GetName(), channel, pan);
  CheckChannel("SetPan", channel);
  CheckRange("SetPan", "pan", pan, -1, 1);
  if (mixer_) mixer_->SetPan(channel, pan);
}

void SoundImpStd::Op11(KdSoundChannel channel, float pitch) {
  Trace("%s SetPitch(%d, %g)\n", GetName(), channel, pitch);
  CheckChannel("SetPitch", channel);
  if (pitch > 0) CheckRange("SetPitch", "pitch", pitch, kMinPitch, kMaxPitch);
  if (mixer_) mixer_->SetPitch(channel, pitch);
}

void SoundImpStd::Op12(KdSoundChannel channel, float looping) {
  Trace("%s SetLooping(%d, %g)\n", GetName(), channel, looping);
  CheckChannel("SetLooping", channel);
  // The flag arrives as a float, and anything but zero turns looping on.
  if (mixer_) mixer_->SetLooping(channel, looping != 0);
}

void SoundImpStd::Op13(KdSoundChannel channel, float paused) {
  Trace("%s SetPaused(%d, %g)\n", GetName(), channel, paused);
  CheckChannel("SetPaused", channel);
  if (mixer_) mixer_->SetPaused(channel, paused != 0);
}

// A negative handle draws no message here, unlike in the calls that change a channel.
bool SoundImpStd::Op14(KdSoundChannel channel) {
  const bool playing = mixer_ && mixer_->IsPlaying(channel);
  Trace("%s IsPlaying(%d) = %d\n", GetName(), channel, playing);
  return playing;
}

int32_t SoundImpStd::Op15(KdSoundChannel channel) {
  const int32_t position = mixer_ ? mixer_->PositionMs(channel) : 0;
  Trace("%s Position(%d) = %d\n", GetName(), channel, position);
  return position;
}

void SoundImpStd::Op16(KdSoundChannel channel, float volume, float seconds) {
  Trace("%s Fade(%d, %g, %g)\n", GetName(), channel, volume, seconds);
  CheckChannel("Fade", channel);
  // A negative volume is passed on to the mixer without a range message, while the time is checked
  // in either case.
  if (volume >= 0) CheckRange("Fade", "volume", volume, 0, 1);
  CheckRange("Fade", "time", seconds, 0, 60);
  if (mixer_) mixer_->Fade(channel, volume, seconds);
}

// Opens the file again by its stored path for each call, so the same sound can be started
// repeatedly, each time with a fresh decoder. If anything fails before the stream exists, the
// mixer is not called and its current music is left alone.
void SoundImpStd::PlayMusic(Sound* music, float volume, float fade_in_seconds) {
  Trace("%s PlayMusic('%s', %g, %g)\n", GetName(), NameOf(music), volume, fade_in_seconds);
  if (!mixer_) return;
  std::shared_ptr<LoadedSound> loaded = LoadedOf(music);
  if (!loaded) {
    Log(KD_LOG_WARNING, "%s: music '%s' is not loaded (file missing or damaged).\n", GetName(), NameOf(music));
    return;
  }
  const std::string& path = loaded->path;  // fixed once loaded
  // The stream reads its own handle of the file: the sound's data may be released meanwhile.
  std::unique_ptr<KdFileSource> source = KdFileSource::Open(kd_, path.c_str());
  std::string error = "file no longer opens";
  std::unique_ptr<AudioDecoder> decoder = source ? OpenDecoder(source.get(), path.c_str(), &error) : nullptr;
  if (!decoder) {
    Log(KD_LOG_WARNING, "%s: cannot play music '%s': %s.\n", GetName(), path.c_str(), error.c_str());
    return;
  }
  // Moving the owning pointers does not move the objects, so the decoder's pointer to its source
  // stays valid.
  std::shared_ptr<MusicStream> stream(new MusicStream(std::move(source), std::move(decoder), path));
  // The streamer and the mixer share the stream. The streamer drops it once the mixer has released
  // it or decoding has failed.
  streamer_->Add(stream);
  mixer_->PlayMusic(stream, music, volume, fade_in_seconds);
}

bool SoundImpStd::StopMusic(float fade_out_seconds) {
  // Without a mixer the answer is false, as no music can be playing.
  const bool stopped = mixer_ && mixer_->StopMusic(fade_out_seconds);
  Trace("%s StopMusic(%g) = %d\n", GetName(), fade_out_seconds, stopped);
  return stopped;
}

int32_t SoundImpStd::Op19(float volume) { return MasterVolume(Mixer::kMusic, "MusicMasterVolume", volume); }

Sound* SoundImpStd::GetPlayingMusic() {
  // The tag is the host's own record, handed in by PlayMusic.
  Sound* music = mixer_ ? static_cast<Sound*>(const_cast<void*>(mixer_->PlayingMusic())) : nullptr;
  Trace("%s GetPlayingMusic = '%s'\n", GetName(), music ? NameOf(music) : "(none)");
  return music;
}

void SoundImpStd::SlideMusicVolume(float target_volume, float seconds) {
  Trace("%s SlideMusicVolume(%g, %g)\n", GetName(), target_volume, seconds);
  if (mixer_) mixer_->SlideMusicVolume(target_volume, seconds);
}

// Mixing runs on the output's thread and streaming on ours: the frame calls only watch the device.
void SoundImpStd::BeginFrame() {}

// A device that stops or stops being the default is replaced by the default one, at once and then
// once a second until one opens. Nothing renders meanwhile, so every channel and the music go on
// from where they were.
void SoundImpStd::EndFrame() {
  if (!mixer_) return;
  // Once reopening has begun the device is no longer asked: output_ may be empty after a failed
  // attempt, and the message above the retries is logged only once.
  if (!reopening_) {
    if (!output_) return;
    const bool lost = output_->Lost();
    if (!lost && !output_->DefaultChanged()) return;
    reopening_ = true;
    // Set to the present so that the first attempt happens in this same call.
    next_attempt_ = clock_();
    if (lost) {
      Log(KD_LOG_WARNING, "%s: the audio device stopped; sound comes back when a device is available.\n", GetName());
    } else {
      Log(KD_LOG_INFO, "%s: the default audio device changed; moving to it.\n", GetName());
    }
  }
  const uint32_t now = clock_();
  // The signed difference stays right when the clock wraps: with now at 5 and the attempt due at
  // 4294967290, it is 11, so the attempt is due.
  if (static_cast<int32_t>(now - next_attempt_) < 0) return;
  // Moved on before trying, so a failed attempt also waits the full interval.
  next_attempt_ = now + kReopenIntervalMs;
  if (!Reopen()) return;
  reopening_ = false;
  Log(KD_LOG_SYSTEM, "%s: playing through Windows audio again (%s).\n", GetName(), output_->Describe().c_str());
}

// Operations the host never calls: they answer as the null implementation does.
void SoundImpStd::Op22(float) {}
int32_t SoundImpStd::Op25(float, float) { return 0; }
void SoundImpStd::Op26(float) {}
bool SoundImpStd::Op27(float) { return true; }
int32_t SoundImpStd::Op28(float, float, float, float, float) { return 0; }

}  // namespace snd_std
