// Sound files through the sound plug-in's decoders as effects and music use them: decoded whole into
// memory, then streamed into a small music ring that loops through several rewinds. Any bytes must
// decode or be refused without a crash, an overread or a write past a buffer.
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
