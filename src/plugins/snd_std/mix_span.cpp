#include "snd_std/mix_span.h"

#include <emmintrin.h>
#include <math.h>

namespace snd_std {
namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kFilteredScale = kSampleScale / (1 << ResampleKernel::kCoefficientBits);
constexpr double kFractionOne = 4294967296.0;  // positions are whole frames and 32-bit fractions

// Kernel-weighted sums of `taps` source frames from `window`: lane 0 holds the left (or only)
// channel, lane 1 the right. 16-bit products summed in pairs keep eight taps to an instruction.
inline __m128i DotMono(const int16_t* window, const int16_t* row, int taps) {
  __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int t = 0; t < taps; t += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + t));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + t));
    sum = _mm_add_epi32(sum, _mm_madd_epi16(s, c));
  }
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
}

inline __m128i DotStereo(const int16_t* window, const int16_t* row, int taps) {
  __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 8
  for (int t = 0; t < taps; t += 4) {
    // Four frames L0 R0 L1 R1 L2 R2 L3 R3 regrouped as L0 L1 L2 L3 R0 R1 R2 R3, against c0..c3 twice.
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 2 * t));
    s = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 1, 2, 0));
    s = _mm_shufflehi_epi16(s, _MM_SHUFFLE(3, 1, 2, 0));
    s = _mm_shuffle_epi32(s, _MM_SHUFFLE(3, 1, 2, 0));
    __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + t));
    c = _mm_unpacklo_epi64(c, c);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(s, c));
  }
  // L01 L23 R01 R23 -> L R in the two low lanes.
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0));
}

// The kernel's window where it reaches outside the source: silence there, or the loop's other end.
void Gather(const SpanSource& source, int64_t start, int taps, int16_t* window) {
  for (int t = 0; t < taps; ++t) {
    int64_t at = start + t;
    if (source.end == SpanEnd::kWrap) at = (at % source.frames + source.frames) % source.frames;
    const bool inside = at >= 0 && at < source.frames;
    for (int c = 0; c < source.channels; ++c)
      window[t * source.channels + c] = inside ? source.samples[at * source.channels + c] : 0;
  }
}

// A position as a whole frame and a fraction of 2^32.
struct Cursor {
  int64_t index;
  uint32_t fraction;
};

// Index of the first frame the mix may not stand on; `reach` is how far past its frame the kernel reads.
int64_t Limit(const SpanSource& source, int reach) {
  switch (source.end) {
    case SpanEnd::kSilence: return source.frames - 1;  // a sound is over once it reaches its last frame
    case SpanEnd::kWrap: return source.frames;
    case SpanEnd::kMoreToCome: break;
  }
  return source.frames - reach;
}

// Source read at the output's rate from a whole frame: added as it is.
template <int kChannels>
int MixDirect(const SpanSource& source, Cursor* cursor, const SpanGains& g, float* out, int frames) {
  const int64_t limit = Limit(source, 0);
  int64_t index = cursor->index;
  int i = 0;
  while (i < frames) {
    if (index >= limit) {
      if (source.end != SpanEnd::kWrap) break;
      index %= source.frames;
    }
    const int run = static_cast<int>(limit - index < frames - i ? limit - index : frames - i);
    const int16_t* s = source.samples + index * kChannels;
    for (int k = 0; k < run; ++k) {
      const int at = i + k;
      const float left = s[k * kChannels] * kSampleScale;
      const float right = kChannels == 1 ? left : s[k * kChannels + 1] * kSampleScale;
      out[2 * at] += left * (g.left + g.dleft * at);
      out[2 * at + 1] += right * (g.right + g.dright * at);
    }
    i += run;
    index += run;
  }
  cursor->index = index;
  return i;
}

// Any other step: each output frame is the kernel's row for its phase over the frames around it.
// kTaps is the kernel's width when known at compile time (the common kernels, unrolled), else 0.
template <int kChannels, int kTaps>
int MixFiltered(const SpanSource& source, const ResampleKernel& kernel, uint64_t step, Cursor* cursor,
                const SpanGains& g, float* out, int frames) {
  const int taps = kTaps ? kTaps : kernel.taps;
  const int64_t limit = Limit(source, taps / 2);
  const uint32_t step_fraction = static_cast<uint32_t>(step);
  const int64_t step_whole = static_cast<int64_t>(step >> 32);
  int64_t index = cursor->index;
  uint32_t fraction = cursor->fraction;
  // Both sides' gains, with the sample scale and the kernel's fixed point folded in.
  __m128 gain = _mm_mul_ps(_mm_setr_ps(g.left, g.right, 0, 0), _mm_set1_ps(kFilteredScale));
  const __m128 slope = _mm_mul_ps(_mm_setr_ps(g.dleft, g.dright, 0, 0), _mm_set1_ps(kFilteredScale));
  int16_t gathered[kMaxKernelTaps * 2];
  int i = 0;
  for (; i < frames; ++i) {
    if (index >= limit) {
      if (source.end != SpanEnd::kWrap) break;
      index %= source.frames;
    }
    const int64_t start = index - (taps / 2 - 1);
    const int16_t* window = gathered;
    if (start >= 0 && start + taps <= source.frames)
      window = source.samples + start * kChannels;
    else
      Gather(source, start, taps, gathered);
    const int16_t* row = kernel.Row(fraction);
    __m128i sum = kChannels == 1 ? DotMono(window, row, taps) : DotStereo(window, row, taps);
    if (kChannels == 1) sum = _mm_unpacklo_epi32(sum, sum);
    float* frame = out + 2 * i;
    const __m128 mixed = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(frame))),
                                    _mm_mul_ps(_mm_cvtepi32_ps(sum), gain));
    _mm_store_sd(reinterpret_cast<double*>(frame), _mm_castps_pd(mixed));
    gain = _mm_add_ps(gain, slope);
    const uint64_t next = static_cast<uint64_t>(fraction) + step_fraction;
    fraction = static_cast<uint32_t>(next);
    index += step_whole + static_cast<int64_t>(next >> 32);
  }
  cursor->index = index;
  cursor->fraction = fraction;
  return i;
}

template <int kChannels>
int MixFiltered(const SpanSource& source, const ResampleKernel& kernel, uint64_t step, Cursor* cursor,
                const SpanGains& g, float* out, int frames) {
  switch (kernel.taps) {
    case 16: return MixFiltered<kChannels, 16>(source, kernel, step, cursor, g, out, frames);
    case 24: return MixFiltered<kChannels, 24>(source, kernel, step, cursor, g, out, frames);
    case 32: return MixFiltered<kChannels, 32>(source, kernel, step, cursor, g, out, frames);
    default: return MixFiltered<kChannels, 0>(source, kernel, step, cursor, g, out, frames);
  }
}

}  // namespace

int MixSpan(const SpanSource& source, const ResampleKernel& kernel, double step, double* position,
            const SpanGains& gains, float* out, int frames) {
  if (source.frames <= 0 || frames <= 0) return 0;
  const double whole = floor(*position);
  Cursor cursor = {static_cast<int64_t>(whole), 0};
  const uint64_t fraction = static_cast<uint64_t>((*position - whole) * kFractionOne);
  if (fraction >> 32) {
    ++cursor.index;
  } else {
    cursor.fraction = static_cast<uint32_t>(fraction);
  }
  const uint64_t fixed_step = static_cast<uint64_t>(llround(step * kFractionOne));
  const bool direct = fixed_step == (uint64_t{1} << 32) && cursor.fraction == 0;
  const bool mono = source.channels == 1;
  const int mixed = direct ? (mono ? MixDirect<1>(source, &cursor, gains, out, frames)
                                   : MixDirect<2>(source, &cursor, gains, out, frames))
                           : (mono ? MixFiltered<1>(source, kernel, fixed_step, &cursor, gains, out, frames)
                                   : MixFiltered<2>(source, kernel, fixed_step, &cursor, gains, out, frames));
  *position = static_cast<double>(cursor.index) + cursor.fraction / kFractionOne;
  return mixed;
}

}  // namespace snd_std
