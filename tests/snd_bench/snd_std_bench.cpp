// The sound plug-in's costs, printed as figures (run on demand, not by CTest):
//  - mixing 32 effect channels plus one streamed Ogg Vorbis music, decoding included, as a share of
//    one core for the audio it makes (goal: under 2%); then the same with every third effect at
//    pitch 2 instead of 1.25, where the resampling kernels are twice as wide;
//  - Ogg Vorbis decoding through the plug-in's decoder against libvorbisfile called directly on the
//    same file, alternating rounds and keeping the best of each (goal: ratio at least 0.95).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vorbis/vorbisfile.h>
#include <windows.h>

#include <algorithm>

#include "snd_std/mixer.h"
#include "snd_std/music_streamer.h"
#include "sound_samples.h"

using namespace snd_std;

namespace {

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / frequency.QuadPart;
}

// Chords of tones with a little noise: something like music for the encoder to work on.
std::vector<int16_t> Music(int rate, int seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(rate) * seconds * 2);
  uint32_t seed = 7;
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    double t = static_cast<double>(i) / rate;
    double v = 0.2 * sin(2 * M_PI * 220 * t) + 0.15 * sin(2 * M_PI * 277.2 * t) + 0.1 * sin(2 * M_PI * 329.6 * t);
    seed = seed * 1103515245 + 12345;
    v += 0.02 * ((seed >> 16) / 32768.0 - 1);
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(v * 32767);
  }
  return samples;
}

// ---- decode -------------------------------------------------------------------------------

struct Memory {
  const snd_test::Bytes* bytes;
  size_t position;
};
size_t MemoryRead(void* buffer, size_t size, size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  size_t n = std::min(size * count, m->bytes->size() - m->position);
  memcpy(buffer, m->bytes->data() + m->position, n);
  m->position += n;
  return n / size;
}
int MemorySeek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->position : m->bytes->size();
  if (base + offset < 0 || base + offset > static_cast<int64_t>(m->bytes->size())) return -1;
  m->position = static_cast<size_t>(base + offset);
  return 0;
}
long MemoryTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->position); }

// libvorbisfile on its own, reading the same 4096-frame pieces the plug-in asks for.
int64_t DecodeRaw(const snd_test::Bytes& file) {
  Memory memory = {&file, 0};
  OggVorbis_File vf;
  ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
  if (ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) < 0) return -1;
  std::vector<char> buffer(4096 * 4);
  int64_t frames = 0;
  int section;
  for (;;) {
    int done = 0;
    while (done < static_cast<int>(buffer.size())) {
      long got = ov_read(&vf, buffer.data() + done, static_cast<int>(buffer.size()) - done, 0, 2, 1, &section);
      if (got <= 0) break;
      done += got;
    }
    if (done == 0) break;
    frames += done / 4;
  }
  ov_clear(&vf);
  return frames;
}

int64_t DecodePlugin(const snd_test::Bytes& file) {
  MemorySource source(file.data(), file.size());
  std::string error;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(&source, "bench.ogg", &error);
  if (!decoder) return -1;
  std::vector<int16_t> buffer(4096 * 2);
  int64_t frames = 0;
  int got;
  while ((got = decoder->Read(buffer.data(), 4096)) > 0) frames += got;
  return frames;
}

void BenchDecode(const snd_test::Bytes& file, double audio_seconds) {
  double best_raw = 1e9, best_plugin = 1e9;
  int64_t raw_frames = 0, plugin_frames = 0;
  for (int round = 0; round < 5; ++round) {
    double start = Now();
    raw_frames = DecodeRaw(file);
    best_raw = std::min(best_raw, Now() - start);
    start = Now();
    plugin_frames = DecodePlugin(file);
    best_plugin = std::min(best_plugin, Now() - start);
  }
  printf("Ogg Vorbis decode, %.0f s of 44100 Hz stereo (%zu bytes):\n", audio_seconds, file.size());
  printf("  libvorbisfile directly: %.1f ms (%.0fx real time), %lld frames\n", best_raw * 1000,
         audio_seconds / best_raw, static_cast<long long>(raw_frames));
  printf("  plug-in decoder:        %.1f ms (%.0fx real time), %lld frames\n", best_plugin * 1000,
         audio_seconds / best_plugin, static_cast<long long>(plugin_frames));
  printf("  throughput ratio plug-in / direct: %.3f (goal >= 0.95)\n", best_raw / best_plugin);
}

// ---- mix ----------------------------------------------------------------------------------

void BenchMix(const snd_test::Bytes& music_file, float raised_pitch) {
  const int rate = 48000, block = 480, seconds = 20;
  Mixer mixer(rate);
  // Effects of the usual kinds: mono 22050 Hz and stereo 44100 Hz, some pitched, all looping.
  auto mono = std::make_shared<PcmSound>();
  mono->sample_rate = 22050;
  mono->channels = 1;
  mono->samples = snd_test::Sine(523, 22050, 1, 22050);
  auto stereo = std::make_shared<PcmSound>();
  stereo->sample_rate = 44100;
  stereo->channels = 2;
  stereo->samples = snd_test::Sine(330, 44100, 2, 44100);
  for (int i = 0; i < 32; ++i) {
    KdSoundChannel channel = mixer.Play(i % 2 ? std::shared_ptr<const PcmSound>(mono) : stereo, nullptr, 0.03f,
                                        (i % 5 - 2) / 2.0f, i % 3 ? 1.0f : raised_pitch);
    mixer.SetLooping(channel, true);
  }
  MusicStreamer streamer(nullptr);
  auto source = std::unique_ptr<ByteSource>(new MemorySource(music_file.data(), music_file.size()));
  std::string error;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(source.get(), "music.ogg", &error);
  auto stream = std::make_shared<MusicStream>(std::move(source), std::move(decoder), "music.ogg");
  streamer.Add(stream);
  mixer.PlayMusic(stream, &streamer, 0.5f, 0);

  std::vector<float> out(2 * block);
  double mixing = 0, streaming = 0;
  for (int i = 0; i < seconds * rate / block; ++i) {
    double start = Now();
    streamer.Pump();
    double middle = Now();
    mixer.Render(out.data(), block);
    double end = Now();
    streaming += middle - start;
    mixing += end - middle;
  }
  printf("Mixing %d s at %d Hz: 32 effect channels, a third at pitch %g, and one streamed Ogg Vorbis music (%d active "
         "channels)\n",
         seconds, rate, raised_pitch, mixer.ActiveChannels());
  printf("  mixing:            %.1f ms, %.2f%% of one core\n", mixing * 1000, mixing / seconds * 100);
  printf("  music decoding:    %.1f ms, %.2f%% of one core\n", streaming * 1000, streaming / seconds * 100);
  printf("  together:          %.2f%% of one core (goal < 2%%)\n", (mixing + streaming) / seconds * 100);
}

}  // namespace

int main() {
  const int seconds = 20;
  printf("Encoding %d s of music for the benchmark...\n", seconds);
  snd_test::Bytes music = snd_test::MakeOgg(44100, 2, Music(44100, seconds));
  BenchDecode(music, seconds);
  BenchMix(music, 1.25f);
  BenchMix(music, 2.0f);
  return 0;
}
