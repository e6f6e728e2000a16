/*
 * Sums effect voices and music voices into one stereo block and passes the sum through the
 * limiter. Control methods take the mutex and change only a voice's settings, gain target or place
 * in the tables; sound is produced in Render, which holds the same mutex for the whole block.
 * Volume changes are therefore heard as ramps that start with the next block. A fade-out only
 * marks its voice, and the Render call that finishes the slide removes it. Music leaves
 * current_stream_ as soon as it is stopped or replaced, while its voice stays in music_ until
 * silent.
 */
#include "snd_std/mixer.h"

#include <math.h>
#include <string.h>

#include "snd_std/mix_span.h"

namespace snd_std {
namespace {

// A handle is generation * kChannelCount + index: a stale handle names an old generation.
constexpr uint32_t kGenerationLimit = (1u << 25) - 1;
// The shortest change of a sounding volume: a jump would click.
constexpr float kMinSlideSeconds = 0.005f;

// Balance: the side away from the pan loses gain, the other keeps full gain.
void PanGains(float pan, float gain, float* left, float* right) {
  *left = gain * (pan > 0 ? 1 - pan : 1);
  *right = gain * (pan < 0 ? 1 + pan : 1);
}

}  // namespace

float Clamp(float value, float low, float high, float fallback) {
  // Only not-a-number differs from itself. Both range tests below are false for it, so it would
  // otherwise come out unchanged.
  if (value != value) return fallback;
  return value < low ? low : value > high ? high : value;
}

// Clears stop_at_end, so a caller that wants the voice to end must set the flag after this call,
// and a plain volume change cancels a pending stop. With seconds 0 at 48000 Hz the slide lasts
// 0.005 * 48000 = 240 frames, so going from 1 to 0 gives a step of -1/240. The negated test also
// turns a not-a-number duration into the minimum.
void Gain::SlideTo(float to, float seconds, int rate) {
  target = to;
  stop_at_end = false;
  if (!(seconds > kMinSlideSeconds)) seconds = kMinSlideSeconds;
  step = (to - value) / (seconds * rate);
}

float Gain::Advance(int frames) {
  if (value != target) {
    float next = value + step * frames;
    // Within rounding of the target counts as there: a fade-out must end in true silence.
    const bool arrived = step > 0 ? next >= target - 1e-6f : next <= target + 1e-6f;
    // Landing exactly on the target is what makes Sliding() false, which the mixing methods wait
    // for before ending a voice.
    value = arrived ? target : next;
  }
  return value;
}

Mixer::Mixer(int output_rate) : output_rate_(output_rate), limiter_(output_rate) {}

void Mixer::SetOutputRate(int output_rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  output_rate_ = output_rate;
  limiter_.SetRate(output_rate);
  // Retune reads the voice's pcm, which is null in an inactive voice.
  for (Voice& voice : voices_)
    if (voice.active) Retune(voice);
  for (MusicVoice& voice : music_) Retune(voice);
}

void Mixer::Retune(Voice& voice) {
  // A 44100 Hz sound at pitch 2 on a 48000 Hz output advances 1.8375 source frames per output
  // frame.
  voice.step = static_cast<double>(voice.pcm->sample_rate) * voice.pitch / output_rate_;
  voice.kernel = &KernelForStep(voice.step);
}

void Mixer::Retune(MusicVoice& voice) {
  voice.step = static_cast<double>(voice.stream->sample_rate()) / output_rate_;
  voice.kernel = &KernelForStep(voice.step);
}

KdSoundChannel Mixer::HandleOf(int index) const {
  // Index 5 in generation 3 gives 3 * 64 + 5 = 197, which Find splits back into 197 % 64 and 197 /
  // 64. Generations in use start at 1, so 0 is never a handle, and the limit keeps the largest one
  // at 2^31 - 1.
  return static_cast<KdSoundChannel>(voices_[index].generation * kChannelCount + index);
}

// The caller holds the lock, and the pointer is good only while it does. Zero, negative, ended and
// taken-over handles give null.
Mixer::Voice* Mixer::Find(KdSoundChannel channel) {
  if (channel <= 0) return nullptr;
  Voice& voice = voices_[channel % kChannelCount];
  if (!voice.active || voice.generation != static_cast<uint32_t>(channel / kChannelCount)) return nullptr;
  return &voice;
}

// The generation stays in place, because Play derives the next one from it to tell old handles
// from new.
void Mixer::FreeVoice(Voice& voice) {
  voice.active = false;
  voice.pcm.reset();
  voice.tag = nullptr;
}

KdSoundChannel Mixer::Play(std::shared_ptr<const PcmSound> pcm, const void* tag, float volume, float pan, float pitch) {
  if (!pcm || pcm->frames() == 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  int chosen = -1;
  for (int i = 0; i < kChannelCount && chosen < 0; ++i)
    if (!voices_[i].active) chosen = i;
  if (chosen < 0) {
    // Every channel busy: take over the oldest one-shot; looping and paused sounds are kept.
    for (int i = 0; i < kChannelCount; ++i) {
      const Voice& v = voices_[i];
      if (!v.looping && !v.paused && (chosen < 0 || v.order < voices_[chosen].order)) chosen = i;
    }
    if (chosen < 0) return 0;
  }
  Voice& voice = voices_[chosen];
  // Read before the voice is reset below, which would zero it. The result runs from 1 to
  // kGenerationLimit and then returns to 1, skipping 0.
  const uint32_t generation = voice.generation % kGenerationLimit + 1;
  voice = Voice();
  voice.active = true;
  voice.generation = generation;
  voice.pcm = std::move(pcm);
  voice.tag = tag;
  voice.pan = Clamp(pan, -1, 1, 0);
  // Zero, negative and not-a-number pitches play at normal speed instead of being clamped to the
  // slowest.
  voice.pitch = pitch > 0 ? Clamp(pitch, kMinPitch, kMaxPitch, 1) : 1;
  voice.order = next_order_++;
  // Value and target are set together, so the sound starts at its volume with no slide.
  voice.gain.value = voice.gain.target = Clamp(volume, 0, 1, 0);
  Retune(voice);
  return HandleOf(chosen);
}

void Mixer::Stop(KdSoundChannel channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(channel)) FreeVoice(*voice);
}

void Mixer::SetVolume(KdSoundChannel channel, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(channel)) voice->gain.SlideTo(Clamp(volume, 0, 1, 0), 0, output_rate_);
}

void Mixer::SetPan(KdSoundChannel channel, float pan) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(channel)) voice->pan = Clamp(pan, -1, 1, 0);
}

void Mixer::SetPitch(KdSoundChannel channel, float pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(channel)) {
    voice->pitch = pitch > 0 ? Clamp(pitch, kMinPitch, kMaxPitch, 1) : 1;
    Retune(*voice);
  }
}

void Mixer::SetLooping(KdSoundChannel channel, bool looping) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(channel)) voice->looping = looping;
}

void Mixer::SetPaused(KdSoundChannel channel, bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(channel)) voice->paused = paused;
}

bool Mixer::IsPlaying(KdSoundChannel channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A paused voice is still active and counts as playing.
  return Find(channel) != nullptr;
}

int32_t Mixer::PositionMs(KdSoundChannel channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* voice = Find(channel);
  if (!voice) return 0;
  // The position is in source frames, so pitch and output rate don't enter: frame 22050 of a 44100
  // Hz sound is 500 ms.
  return static_cast<int32_t>(voice->position * 1000.0 / voice->pcm->sample_rate);
}

void Mixer::Fade(KdSoundChannel channel, float volume, float seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool stop = volume < 0;
  const float to = stop ? 0 : Clamp(volume, 0, 1, 0);
  seconds = Clamp(seconds, 0, 3600, 0);
  for (int i = 0; i < kChannelCount; ++i) {
    Voice& voice = voices_[i];
    if (!voice.active || (channel != 0 && HandleOf(i) != channel)) continue;
    voice.gain.SlideTo(to, seconds, output_rate_);
    voice.gain.stop_at_end = stop;
  }
}

int Mixer::ActiveChannels() {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const Voice& voice : voices_) count += voice.active;
  return count;
}

void Mixer::SetMasterVolume(Bus bus, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A not-a-number volume leaves the present one in place.
  master_[bus] = Clamp(volume, 0, 1, master_[bus]);
}

float Mixer::MasterVolume(Bus bus) {
  std::lock_guard<std::mutex> lock(mutex_);
  return master_[bus];
}

void Mixer::PlayMusic(std::shared_ptr<MusicStream> stream, const void* tag, float volume, float fade_in) {
  if (!stream) return;
  std::lock_guard<std::mutex> lock(mutex_);
  fade_in = Clamp(fade_in, 0, 3600, 0);
  for (MusicVoice& old : music_) {
    // Voices already on their way out keep their own fade time.
    if (old.gain.stop_at_end) continue;
    old.gain.SlideTo(0, fade_in, output_rate_);
    old.gain.stop_at_end = true;
  }
  if (static_cast<int>(music_.size()) >= kMusicVoiceCount) {
    // Too many still fading: the oldest goes at once.
    music_.front().stream->Release();
    music_.erase(music_.begin());
  }
  MusicVoice voice;
  voice.stream = stream;
  voice.tag = tag;
  voice.gain.value = 0;
  voice.gain.SlideTo(Clamp(volume, 0, 1, 0), fade_in, output_rate_);
  Retune(voice);
  music_.push_back(voice);
  current_music_ = tag;
  current_stream_ = std::move(stream);
}

void Mixer::StopCurrentMusic(float fade_out) {
  for (MusicVoice& voice : music_) {
    // Matched by stream, not tag, so an earlier voice with the same tag keeps its own fade.
    if (voice.stream != current_stream_) continue;
    voice.gain.SlideTo(0, Clamp(fade_out, 0, 3600, 0), output_rate_);
    voice.gain.stop_at_end = true;
  }
  current_stream_.reset();
  current_music_ = nullptr;
}

bool Mixer::StopMusic(float fade_out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!current_stream_) return false;
  StopCurrentMusic(fade_out);
  return true;
}

bool Mixer::StopMusicOf(const void* tag) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!current_stream_ || !tag || current_music_ != tag) return false;
  StopCurrentMusic(0);
  return true;
}

void Mixer::SlideMusicVolume(float volume, float seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (MusicVoice& voice : music_)
    if (voice.stream == current_stream_) voice.gain.SlideTo(Clamp(volume, 0, 1, 0), Clamp(seconds, 0, 3600, 0), output_rate_);
}

const void* Mixer::PlayingMusic() {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_music_;
}

void Mixer::MixEffect(Voice& voice, float* out, int frames) {
  const PcmSound& pcm = *voice.pcm;
  // Taken before Advance moves the value. The block ramps from the previous block's gain and
  // master to the new ones: a steady 0.5 with the master going from 1 to 0.5 runs from 0.5 to
  // 0.25.
  const float g0 = voice.gain.value * master_mixed_[kEffects];
  const float g1 = voice.gain.Advance(frames) * master_[kEffects];
  float l0, r0, l1, r1;
  PanGains(voice.pan, g0, &l0, &r0);
  PanGains(voice.pan, g1, &l1, &r1);
  const SpanSource source = {pcm.samples.data(), pcm.frames(), pcm.channels,
                             voice.looping ? SpanEnd::kWrap : SpanEnd::kSilence};
  const SpanGains gains = {l0, r0, (l1 - l0) / frames, (r1 - r0) / frames};
  const int mixed = MixSpan(source, *voice.kernel, voice.step, &voice.position, gains, out, frames);
  // Mixing can stop past the last frame, so the position is brought back into the loop.
  if (voice.looping) voice.position = fmod(voice.position, static_cast<double>(pcm.frames()));
  const bool faded_out = voice.gain.stop_at_end && !voice.gain.Sliding();
  // A short count means a one-shot has run out: 1000 frames at step 1 from position 900 yield 99
  // frames, since mixing stops at frame 999.
  if (mixed < frames || faded_out) FreeVoice(voice);
}

bool Mixer::MixMusic(MusicVoice& voice, float* out, int frames) {
  MusicStream& stream = *voice.stream;
  const int channels = stream.channels();
  // A stream that has failed gets nothing more: it plays out to its last frame.
  const bool final_frames = stream.Failed();
  const float g0 = voice.gain.value * master_mixed_[kMusic];
  const float g1 = voice.gain.Advance(frames) * master_[kMusic];
  // The voice's history, then the ring's frames this block reaches, with the kernel's reach past the last.
  const int history = kMusicHistoryFrames;
  // At position 0.5, step 0.91875 and 512 frames the block ends at 470.9. That rounds up to 471,
  // and a 16-tap kernel adds 8 + 1, so 480 frames are asked for.
  const int need = static_cast<int>(ceil(voice.position + voice.step * frames)) + voice.kernel->taps / 2 + 1;
  staging_.resize(static_cast<size_t>(history + need) * channels);
  memcpy(staging_.data(), voice.history, sizeof(int16_t) * history * channels);
  const int have = stream.Peek(staging_.data() + history * channels, need);
  // A ring run dry (the file stalled) leaves a gap of silence; the music goes on when it refills.
  const SpanSource source = {staging_.data(), history + have, channels,
                             final_frames ? SpanEnd::kSilence : SpanEnd::kMoreToCome};
  const SpanGains gains = {g0, g0, (g1 - g0) / frames, (g1 - g0) / frames};
  double position = history + voice.position;
  MixSpan(source, *voice.kernel, voice.step, &position, gains, out, frames);
  int used = static_cast<int>(position) - history;
  // A large step can land beyond the frames peeked; the excess stays in voice.position and is
  // skipped in a later block.
  used = used < 0 ? 0 : used > have ? have : used;
  // History comes first in staging_, so offset `used` is where the frames just before the ring's
  // new first frame begin. This must be saved before another voice reuses staging_.
  memcpy(voice.history, staging_.data() + static_cast<size_t>(used) * channels, sizeof(int16_t) * history * channels);
  stream.Consume(used);
  voice.position = position - history - used;
  return !(voice.gain.stop_at_end && !voice.gain.Sliding()) && !stream.Drained();
}

void Mixer::Render(float* out, int frames) {
  // Cleared first because the voices add to what is there.
  for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
  if (frames <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& voice : voices_)
    if (voice.active && !voice.paused) MixEffect(voice, out, frames);
  // The index moves on only when a voice is kept, since erasing shifts the next one into its
  // place.
  for (size_t i = 0; i < music_.size();) {
    if (MixMusic(music_[i], out, frames)) {
      ++i;
      continue;
    }
    std::shared_ptr<MusicStream> stream = music_[i].stream;
    // Music whose file failed is over: nothing is playing any more.
    if (stream == current_stream_) {
      current_stream_.reset();
      current_music_ = nullptr;
    }
    stream->Release();
    music_.erase(music_.begin() + i);
  }
  // Updated only after all voices are mixed, as each ramps from the old value.
  master_mixed_[kEffects] = master_[kEffects];
  master_mixed_[kMusic] = master_[kMusic];
  limiter_.Process(out, frames);
}

}  // namespace snd_std
