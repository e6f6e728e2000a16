// One piece of music streaming from its file: a decoder that one thread (the streamer) runs ahead
// of playback into a ring of frames, which the mixer drains on the output thread. The ring is the
// only thing the two threads share; each side moves its own index.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "snd_std/audio_decoder.h"

namespace snd_std {

class MusicStream {
 public:
  // Takes the source and the decoder reading it; `seconds` of frames are kept decoded ahead.
  MusicStream(std::unique_ptr<ByteSource> source, std::unique_ptr<AudioDecoder> decoder, std::string name,
              double seconds = 1.0);

  int sample_rate() const { return sample_rate_; }
  int channels() const { return channels_; }
  const std::string& name() const { return name_; }

  // Producer side. Decodes into the free part of the ring, going back to the start at the end of
  // the file (music always loops). False once the stream has failed; error() then says why.
  bool Fill();
  const std::string& error() const { return error_; }

  // Consumer side. Frames ready to play; Peek copies up to `frames` of them without using them up.
  int64_t Available() const;
  int Peek(int16_t* out, int frames) const;
  void Consume(int frames);
  // Nothing more will be decoded: what is in the ring is all there is.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // The stream failed and everything it decoded has been played (the mixer leaves the last frame,
  // which it would interpolate towards the next).
  bool Drained() const { return failed_.load(std::memory_order_acquire) && Available() <= 1; }

  // The mixer has let go of the stream; the streamer then drops it.
  void Release() { released_.store(true, std::memory_order_release); }
  bool released() const { return released_.load(std::memory_order_acquire); }

 private:
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<AudioDecoder> decoder_;
  std::string name_;
  std::string error_;
  int sample_rate_;
  int channels_;
  int64_t capacity_;  // frames
  std::vector<int16_t> ring_;
  std::atomic<int64_t> written_{0};  // frames ever written (producer)
  std::atomic<int64_t> read_{0};     // frames ever consumed (consumer)
  std::atomic<bool> failed_{false};
  std::atomic<bool> released_{false};
};

}  // namespace snd_std
