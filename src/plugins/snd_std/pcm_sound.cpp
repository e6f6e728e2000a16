/*
 * Decodes in chunks straight into the growing sample vector, and on failure leaves in it whatever
 * had been decoded so far.
 */
#include "snd_std/pcm_sound.h"

namespace snd_std {

bool DecodeAll(AudioDecoder* decoder, int64_t max_frames, PcmSound* out, std::string* error) {
  const int channels = decoder->channels();
  out->sample_rate = decoder->sample_rate();
  out->channels = channels;
  out->samples.clear();
  // The header's length is a hint only: a damaged file may claim anything.
  int64_t expected = decoder->total_frames();
  if (expected > 0 && expected <= max_frames) out->samples.reserve(static_cast<size_t>(expected) * channels);
  constexpr int kChunk = 4096;
  int64_t frames = 0;
  for (;;) {
    // Tested before growing, so the buffer never passes max_frames by more than two chunks. With a
    // limit of 10000, full chunks reach 4096, 8192, then 12288, which is refused here.
    if (frames > max_frames) {
      *error = "too long to hold in memory";
      return false;
    }
    out->samples.resize(static_cast<size_t>(frames + kChunk) * channels);
    int got = decoder->Read(out->samples.data() + static_cast<size_t>(frames) * channels, kChunk);
    if (got < 0) {
      *error = decoder->error();
      return false;
    }
    frames += got;
    if (got == 0) break;
  }
  if (frames > max_frames) {
    *error = "too long to hold in memory";
    return false;
  }
  // Cuts off the unused tail of the last chunk.
  out->samples.resize(static_cast<size_t>(frames) * channels);
  out->samples.shrink_to_fit();
  if (frames == 0) {
    *error = "no sound data";
    return false;
  }
  return true;
}

}  // namespace snd_std
