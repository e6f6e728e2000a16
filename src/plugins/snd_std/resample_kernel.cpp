#include "snd_std/resample_kernel.h"

#include <math.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace snd_std {
namespace {

// Steps up to 1 share one kernel; above 1 they fall in quarter-octave ranges up to 32, each served
// by the kernel made for its top step (a little duller at the range's bottom, never aliasing).
constexpr int kStepsPerOctave = 4;
constexpr int kKernelCount = 1 + 5 * kStepsPerOctave;
// Taps per source frame the kernel spans at step 1. With sixteen, and the cutoff a little under
// the Nyquist frequency, tones up to 0.35 of the output's rate keep their level within a decibel
// and whatever would fold back stays about 60 dB down.
constexpr int kTapsAtStepOne = 16;
constexpr double kCutoffShare = 0.95;
constexpr int kPhaseBitsAtStepOne = 9;
constexpr double kKaiserBeta = 6.0;

struct BuiltKernel {
  ResampleKernel kernel;
  std::vector<int16_t> table;
};

std::mutex build_mutex;
std::unique_ptr<BuiltKernel> built[kKernelCount];
std::atomic<const ResampleKernel*> ready[kKernelCount];

// Zeroth-order modified Bessel function of the first kind, for the Kaiser window.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50 && term > sum * 1e-12; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

int KernelIndex(double step) {
  if (!(step > 1)) return 0;
  const int index = static_cast<int>(ceil(log2(step) * kStepsPerOctave - 1e-9));
  return index < 1 ? 1 : index >= kKernelCount ? kKernelCount - 1 : index;
}

// A Kaiser-windowed sinc with its cutoff just under the Nyquist frequency of the output when
// reading `stretch` source frames per output frame (at least 1: the source's own Nyquist).
void Build(double stretch, BuiltKernel* out) {
  ResampleKernel& k = out->kernel;
  k.taps = 8 * static_cast<int>(ceil(kTapsAtStepOne * stretch / 8 - 1e-9));
  k.phase_bits = kPhaseBitsAtStepOne - static_cast<int>(floor(log2(stretch) + 1e-9));
  const int phases = 1 << k.phase_bits;
  const int half = k.taps / 2;
  const double cutoff = kCutoffShare * 0.5 / stretch;  // cycles per source frame
  const double window_norm = 1 / BesselI0(kKaiserBeta);
  const int one = 1 << ResampleKernel::kCoefficientBits;
  out->table.assign(static_cast<size_t>(phases) * k.taps, 0);
  std::vector<double> row(k.taps);
  for (int p = 0; p < phases; ++p) {
    double sum = 0;
    for (int t = 0; t < k.taps; ++t) {
      const double x = t - (half - 1) - static_cast<double>(p) / phases;  // source frames from the position
      const double r = x / half;
      const double window = r * r < 1 ? BesselI0(kKaiserBeta * sqrt(1 - r * r)) * window_norm : 0;
      const double arg = 2 * M_PI * cutoff * x;
      row[t] = (arg == 0 ? 1 : sin(arg) / arg) * window;
      sum += row[t];
    }
    // Each row sums to exactly one: a steady level comes through unchanged at every phase.
    int16_t* q = &out->table[static_cast<size_t>(p) * k.taps];
    int total = 0, largest = 0;
    for (int t = 0; t < k.taps; ++t) {
      q[t] = static_cast<int16_t>(lround(row[t] / sum * one));
      total += q[t];
      if (q[t] > q[largest]) largest = t;
    }
    q[largest] = static_cast<int16_t>(q[largest] + one - total);
  }
  k.coefficients = out->table.data();
}

}  // namespace

const ResampleKernel& KernelForStep(double step) {
  const int index = KernelIndex(step);
  if (const ResampleKernel* kernel = ready[index].load(std::memory_order_acquire)) return *kernel;
  std::lock_guard<std::mutex> lock(build_mutex);
  if (!built[index]) {
    std::unique_ptr<BuiltKernel> kernel(new BuiltKernel);
    Build(index == 0 ? 1.0 : pow(2.0, static_cast<double>(index) / kStepsPerOctave), kernel.get());
    built[index] = std::move(kernel);
    ready[index].store(&built[index]->kernel, std::memory_order_release);
  }
  return built[index]->kernel;
}

}  // namespace snd_std
