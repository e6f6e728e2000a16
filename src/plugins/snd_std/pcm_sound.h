// A sound decoded whole into memory: what effects play from.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "snd_std/audio_decoder.h"

namespace snd_std {

struct PcmSound {
  int sample_rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Decodes what is left of `decoder` into `out`; false with `error` set when the data is damaged,
// holds no frames, or is longer than `max_frames`.
bool DecodeAll(AudioDecoder* decoder, int64_t max_frames, PcmSound* out, std::string* error);

}  // namespace snd_std
