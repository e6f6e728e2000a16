#include "snd_std/limiter.h"

#include <emmintrin.h>
#include <math.h>

namespace snd_std {
namespace {

constexpr int kBlockFrames = 32;
constexpr float kKnee = 0.891f;    // -1 dBFS
constexpr float kCeiling = 0.99f;  // what the loudest peaks tend to; a margin for the device's conversion
constexpr double kHoldSeconds = 0.02;
constexpr double kRecoverySeconds = 0.1;
constexpr float kStillLoud = 1.02f;
// Closer to unity than this the gain goes back to exactly 1, and a quiet mix is left bit for bit.
constexpr float kUnitySnap = 1e-3f;

float Peak(const float* samples, int count) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 peaks = _mm_setzero_ps();
  int i = 0;
  for (; i + 4 <= count; i += 4) peaks = _mm_max_ps(peaks, _mm_and_ps(_mm_loadu_ps(samples + i), magnitude));
  float lanes[4];
  _mm_storeu_ps(lanes, peaks);
  float peak = 0;
  for (float lane : lanes) peak = lane > peak ? lane : peak;
  for (; i < count; ++i) peak = fabsf(samples[i]) > peak ? fabsf(samples[i]) : peak;
  return peak;
}

// The gain that puts a peak on the limiter's curve: unity up to the knee, then peaks rise ever
// more slowly towards the ceiling, with no corner where the curve leaves the straight line.
float GainFor(float peak) {
  if (!(peak > kKnee)) return 1.0f;
  const float room = kCeiling - kKnee;
  return (kCeiling - room * expf(-(peak - kKnee) / room)) / peak;
}

}  // namespace

void Limiter::SetRate(int rate) {
  if (rate <= 0) rate = 48000;
  hold_blocks_ = static_cast<int>(ceil(kHoldSeconds * rate / kBlockFrames));
  recovery_ = static_cast<float>(exp(-kBlockFrames / (kRecoverySeconds * rate)));
}

void Limiter::Process(float* mix, int frames) {
  if (frames <= 0) return;
  auto block_size = [frames](int start) { return frames - start < kBlockFrames ? frames - start : kBlockFrames; };
  // The gain may only go down by the start of a block whose peak calls for it, and inside the
  // block it moves in a straight line: so each block end is bounded by this block and the next.
  float need = GainFor(Peak(mix, 2 * block_size(0)));
  float gain = gain_;
  if (gain > need) gain = need;  // a loud block at the very start: nothing earlier to bring the gain down in
  for (int start = 0; start < frames; start += kBlockFrames) {
    const int size = block_size(start);
    float* block = mix + 2 * start;
    const int next = start + size;
    const float next_need = next < frames ? GainFor(Peak(mix + 2 * next, 2 * block_size(next))) : 1.0f;
    const float bound = need < next_need ? need : next_need;
    // Peaks about as high as those that set the gain: it holds (letting it rise between them
    // would ripple the level at the rate the peaks come).
    if (bound < 1.0f && bound < gain * kStillLoud) hold_left_ = hold_blocks_;
    float end_gain = gain;
    if (hold_left_ > 0) {
      --hold_left_;
    } else if (gain < 1.0f) {
      end_gain = 1.0f - (1.0f - gain) * recovery_;
      if (end_gain > 1.0f - kUnitySnap) end_gain = 1.0f;
    }
    if (end_gain > bound) end_gain = bound;
    if (gain != 1.0f || end_gain != 1.0f) {
      const float slope = (end_gain - gain) / size;
      for (int i = 0; i < size; ++i) {
        const float g = gain + slope * i;
        block[2 * i] *= g;
        block[2 * i + 1] *= g;
      }
    }
    gain = end_gain;
    need = next_need;
  }
  gain_ = gain;
}

}  // namespace snd_std
