// Decoders turn a sound file into interleaved 16-bit frames, a piece at a time, so that music can
// stream from its file and effects decode once into memory through the same code.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "snd_std/byte_source.h"

namespace snd_std {

// The rates and channel counts the mixer takes; files outside them are refused.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 192000;
constexpr int kMaxChannels = 2;

class AudioDecoder {
 public:
  virtual ~AudioDecoder() {}
  int sample_rate() const { return sample_rate_; }
  int channels() const { return channels_; }
  // Frames in the whole file as its header tells them (0 when it does not say).
  int64_t total_frames() const { return total_frames_; }
  // Fills up to `frames` frames; the count filled, 0 at the end, -1 when the data is damaged
  // (`error` then says why).
  virtual int Read(int16_t* out, int frames) = 0;
  // Back to the first frame (music loops); false when the source cannot go back.
  virtual bool Rewind() = 0;
  const std::string& error() const { return error_; }

 protected:
  int sample_rate_ = 0;
  int channels_ = 0;
  int64_t total_frames_ = 0;
  std::string error_;
};

enum class SoundFormat { kUnknown, kWav, kOggVorbis, kMp3 };

// Tells the format from the first bytes, or from the name's extension when they say nothing.
SoundFormat DetectFormat(const uint8_t* head, size_t head_size, const char* name);

// Opens a decoder over `source` (which must outlive it); null with `error` set when the file is
// not a sound this plug-in plays or its header is damaged.
std::unique_ptr<AudioDecoder> OpenWavDecoder(ByteSource* source, std::string* error);
std::unique_ptr<AudioDecoder> OpenOggDecoder(ByteSource* source, std::string* error);
std::unique_ptr<AudioDecoder> OpenDecoder(ByteSource* source, const char* name, std::string* error);

}  // namespace snd_std
