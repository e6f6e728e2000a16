// Sound files (WAV and Ogg Vorbis) through the sound plug-in's decoders: detection, the header,
// every frame to the end, a rewind and a second read.
#include <stdint.h>

#include <memory>
#include <string>

#include "snd_std/audio_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  snd_std::MemorySource source(data, size);
  std::string error;
  std::unique_ptr<snd_std::AudioDecoder> decoder = snd_std::OpenDecoder(&source, "fuzz.wav", &error);
  if (!decoder) return 0;
  int16_t frames[2 * 1024];
  // A bound on the work: a hostile header may claim hours of sound.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 512 && decoder->Read(frames, 1024) > 0; ++i) {
    }
    if (!decoder->Rewind()) break;
  }
  return 0;
}
