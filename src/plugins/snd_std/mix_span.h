// Mixing a run of 16-bit source frames into the stereo float mix at another rate, through a
// band-limited kernel; a source read at exactly the output's rate is added as it is.
#pragma once

#include <stdint.h>

#include "snd_std/resample_kernel.h"

namespace snd_std {

// What lies past the source frames given.
enum class SpanEnd {
  kSilence,     // the sound ends there: mixing stops one frame before its last, the kernel reads silence past it
  kWrap,        // the sound loops: the kernel reads on from its start (and before the start, from its end)
  kMoreToCome,  // a stream that goes on: mixing stops where the kernel would reach past the frames given
};

struct SpanSource {
  const int16_t* samples;  // interleaved
  int64_t frames;
  int channels;  // 1 or 2
  SpanEnd end;
};

// Gains of each side, moving linearly from `left`/`right` by `dleft`/`dright` per output frame.
struct SpanGains {
  float left, right, dleft, dright;
};

// Mixes `frames` output frames from `source`, starting at *position (source frames, advanced by
// `step` per output frame and left where mixing stopped). Returns the frames mixed.
int MixSpan(const SpanSource& source, const ResampleKernel& kernel, double step, double* position,
            const SpanGains& gains, float* out, int frames);

}  // namespace snd_std
