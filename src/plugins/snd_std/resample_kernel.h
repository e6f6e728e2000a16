// Interpolation kernels for playing a sound at another rate: band-limited (windowed sinc), in
// polyphase tables of 16-bit coefficients built once per process. When the source is read faster
// than the output's rate (step above 1: a raised pitch or a higher source rate), the kernel's cutoff
// follows the output's Nyquist frequency and its taps grow with the step, so that what cannot be
// played is filtered out instead of folding back as an alias.
#pragma once

#include <stdint.h>

namespace snd_std {

struct ResampleKernel {
  static constexpr int kCoefficientBits = 14;  // each phase's coefficients sum to 1 << 14
  int taps = 0;                           // a multiple of 8; tap k weighs frame index - (taps / 2 - 1) + k
  int phase_bits = 0;                     // 1 << phase_bits phases between two source frames
  const int16_t* coefficients = nullptr;  // (1 << phase_bits) rows of `taps`
  // The row for a position `fraction` (of 2^32) past a source frame.
  const int16_t* Row(uint32_t fraction) const { return coefficients + (fraction >> (32 - phase_bits)) * taps; }
};

// The kernel for reading `step` source frames per output frame. Built on first use (about a
// millisecond, once per process per step range), so control calls fetch it before the mixer needs it.
const ResampleKernel& KernelForStep(double step);

// The widest kernel there is, in taps.
constexpr int kMaxKernelTaps = 512;

}  // namespace snd_std
