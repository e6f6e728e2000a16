/*
 * Keeps decoded frames in a ring between the thread that calls Fill and the one that calls Peek
 * and Consume. written_ and read_ only grow: their difference is the number of frames ready, and
 * each modulo capacity_ is a place in the ring.
 */
#include "snd_std/music_stream.h"

#include <string.h>

namespace snd_std {

MusicStream::MusicStream(std::unique_ptr<ByteSource> source, std::unique_ptr<AudioDecoder> decoder, std::string name,
                         double seconds)
    : source_(std::move(source)),
      decoder_(std::move(decoder)),
      name_(std::move(name)),
      sample_rate_(decoder_->sample_rate()),
      channels_(decoder_->channels()) {
  capacity_ = static_cast<int64_t>(sample_rate_ * seconds);
  if (capacity_ < 4096) capacity_ = 4096;
  ring_.resize(static_cast<size_t>(capacity_) * channels_);
}

bool MusicStream::Fill() {
  if (failed_.load(std::memory_order_relaxed)) return false;
  bool rewound = false;  // a file that gives nothing straight after a rewind would spin forever
  for (;;) {
    const int64_t written = written_.load(std::memory_order_relaxed);
    // The acquire pairs with the release in Consume, so Peek has finished copying from slots
    // before they are overwritten. With capacity 44100, written 50000 and read 10000, 4100 frames
    // are free from slot 5900.
    const int64_t free_frames = capacity_ - (written - read_.load(std::memory_order_acquire));
    if (free_frames <= 0) return true;
    const int64_t at = written % capacity_;
    int64_t want = capacity_ - at;  // up to the ring's end, then round again
    if (want > free_frames) want = free_frames;
    if (want > 4096) want = 4096;
    int got = decoder_->Read(ring_.data() + at * channels_, static_cast<int>(want));
    if (got < 0) {
      // The text must be set before failed_: the release store lets a thread that sees Failed()
      // read it.
      error_ = decoder_->error();
      failed_.store(true, std::memory_order_release);
      return false;
    }
    if (got == 0) {
      if (rewound || !decoder_->Rewind()) {
        error_ = rewound ? "no sound data" : "cannot go back to the start of the file";
        failed_.store(true, std::memory_order_release);
        return false;
      }
      rewound = true;
      continue;
    }
    rewound = false;
    // Stored after the samples are in place, so Available never counts frames still being decoded.
    written_.store(written + got, std::memory_order_release);
  }
}

int64_t MusicStream::Available() const {
  return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
}

int MusicStream::Peek(int16_t* out, int frames) const {
  int64_t available = Available();
  if (frames > available) frames = static_cast<int>(available);
  int64_t at = read_.load(std::memory_order_relaxed) % capacity_;
  // With capacity 44100, at 44000 and 300 frames asked for, 100 come from the end and 200 from the
  // start.
  int first = static_cast<int>(capacity_ - at < frames ? capacity_ - at : frames);
  memcpy(out, ring_.data() + at * channels_, sizeof(int16_t) * first * channels_);
  if (first < frames) memcpy(out + first * channels_, ring_.data(), sizeof(int16_t) * (frames - first) * channels_);
  return frames;
}

void MusicStream::Consume(int frames) {
  int64_t available = Available();
  if (frames > available) frames = static_cast<int>(available);
  read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
}

}  // namespace snd_std
