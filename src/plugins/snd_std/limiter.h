// The master limiter: keeps the summed mix under full scale without clipping it. Below the knee
// (-1 dBFS) the mix passes untouched; above it the gain comes down smoothly so that the peaks
// approach, and never reach, full scale: a single full-scale sound loses under half a decibel,
// eight of them at once come out as loud as one, undistorted. The gain is worked out per block of
// 32 frames from that block's peak and the next one's, so it is already down when a loud block
// begins; it then holds for 20 ms and recovers over about 100 ms.
#pragma once

namespace snd_std {

class Limiter {
 public:
  explicit Limiter(int rate) { SetRate(rate); }
  void SetRate(int rate);
  // Limits `frames` stereo frames in place.
  void Process(float* mix, int frames);
  // The gain the last frame was given (1 when the mix is under the knee).
  float gain() const { return gain_; }

 private:
  float gain_ = 1.0f;
  int hold_left_ = 0;  // blocks to go before the gain may recover
  int hold_blocks_ = 0;
  float recovery_ = 0.0f;  // share of the way back to unity left after each block
};

}  // namespace snd_std
