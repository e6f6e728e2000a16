// libFuzzer target for the sound plug-in's decoders (WAV and Ogg Vorbis, chosen from the bytes as
// the plug-in chooses them): any bytes must decode or be refused without a crash, an overread or a
// write past a buffer, and streaming them as music (ring, rewinds) must hold up too. Not part of
// the CMake build; build natively with clang and Debian's libvorbis-dev:
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc/plugins -Isrc/include \
//     tests/fuzz/sound_decoder_fuzz.cpp src/plugins/snd_std/{audio_decoder,byte_source,music_stream,pcm_sound,ogg_decoder,wav_decoder}.cpp \
//     -lvorbisfile -lvorbis -logg -o /tmp/sound_decoder_fuzz
//   /tmp/sound_decoder_fuzz -max_total_time=60 -max_len=65536
#include <stdint.h>

#include "snd_std/music_stream.h"
#include "snd_std/pcm_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace snd_std;
  std::string error;
  {
    MemorySource source(data, size);
    std::unique_ptr<AudioDecoder> decoder = OpenDecoder(&source, "fuzz", &error);
    PcmSound pcm;
    if (decoder) DecodeAll(decoder.get(), 1 << 22, &pcm, &error);
  }
  std::unique_ptr<ByteSource> source(new MemorySource(data, size));
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(source.get(), "fuzz", &error);
  if (!decoder) return 0;
  MusicStream stream(std::move(source), std::move(decoder), "fuzz", 0.1);
  int16_t frames[2 * 512];
  for (int round = 0; round < 8 && stream.Fill(); ++round) {
    while (stream.Available() > 0) {
      int got = stream.Peek(frames, 512);
      stream.Consume(got);
    }
  }
  return 0;
}
