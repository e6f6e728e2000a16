// WAV: a RIFF file with a "fmt " chunk (PCM, or the extensible form with a PCM sub-format) and a
// "data" chunk. Every size in the file is checked against the file itself before it is believed.
#include <string.h>

#include "snd_std/audio_decoder.h"

namespace snd_std {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class WavDecoder final : public AudioDecoder {
 public:
  explicit WavDecoder(ByteSource* source) : source_(source) {}

  bool Open(std::string* error) {
    uint8_t riff[12];
    if (source_->Read(riff, 12) != 12 || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
      return Fail(error, "not a RIFF WAVE file");
    const int64_t file_size = source_->Size();
    bool have_format = false;
    for (;;) {
      uint8_t header[8];
      if (source_->Read(header, 8) != 8)
        return Fail(error, have_format ? "no data chunk" : "no fmt chunk");
      const uint32_t chunk_size = Le32(header + 4);
      const int64_t body = source_->Tell();
      const bool data = memcmp(header, "data", 4) == 0;
      // A data chunk may claim more than the file holds (a recorder that never wrote the final
      // size, a file cut short): what is there plays. Any other chunk must fit.
      if (chunk_size > file_size - body && !data) return Fail(error, "chunk runs past the end of the file");
      if (memcmp(header, "fmt ", 4) == 0) {
        if (!ReadFormat(chunk_size, error)) return false;
        have_format = true;
      } else if (data) {
        if (!have_format) return Fail(error, "data chunk before the fmt chunk");
        data_offset_ = body;
        const int64_t there = file_size - body;
        total_frames_ = (chunk_size < there ? chunk_size : there) / block_align_;
        if (total_frames_ == 0) return Fail(error, "no sound data");
        return source_->Seek(data_offset_) || Fail(error, "cannot seek to the sound data");
      }
      // Chunks are padded to an even size.
      if (!source_->Seek(body + chunk_size + (chunk_size & 1))) return Fail(error, "chunk runs past the end of the file");
    }
  }

  int Read(int16_t* out, int frames) override {
    if (broken_) return -1;
    int done = 0;
    uint8_t raw[4096];
    const int frames_per_block = static_cast<int>(sizeof raw / block_align_);
    while (done < frames && position_ < total_frames_) {
      int64_t want = frames - done;
      if (want > frames_per_block) want = frames_per_block;
      if (want > total_frames_ - position_) want = total_frames_ - position_;
      const size_t bytes = static_cast<size_t>(want) * block_align_;
      if (source_->Read(raw, bytes) != bytes) {
        // The frames before the break still play; the next call reports it.
        error_ = "file ends inside its sound data";
        position_ = total_frames_;
        broken_ = true;
        return done > 0 ? done : -1;
      }
      const int samples = static_cast<int>(want) * channels_;
      int16_t* target = out + static_cast<size_t>(done) * channels_;
      if (bits_ == 8) {
        for (int i = 0; i < samples; ++i) target[i] = static_cast<int16_t>((raw[i] - 128) * 256);
      } else {
        for (int i = 0; i < samples; ++i) target[i] = static_cast<int16_t>(Le16(raw + 2 * i));
      }
      done += static_cast<int>(want);
      position_ += want;
    }
    return done;
  }

  bool Rewind() override {
    if (broken_) return false;
    position_ = 0;
    return source_->Seek(data_offset_);
  }

 private:
  bool Fail(std::string* error, const char* why) {
    *error = why;
    return false;
  }

  bool ReadFormat(uint32_t size, std::string* error) {
    uint8_t fmt[40] = {};
    if (size < 16) return Fail(error, "fmt chunk too short");
    const size_t take = size < sizeof fmt ? size : sizeof fmt;
    if (source_->Read(fmt, take) != take) return Fail(error, "fmt chunk runs past the end of the file");
    uint16_t tag = Le16(fmt);
    if (tag == kFormatExtensible) {
      // The sub-format GUID's first two bytes hold the plain format tag.
      if (size < 40) return Fail(error, "extensible fmt chunk too short");
      tag = Le16(fmt + 24);
    }
    channels_ = Le16(fmt + 2);
    sample_rate_ = static_cast<int>(Le32(fmt + 4));
    block_align_ = Le16(fmt + 12);
    bits_ = Le16(fmt + 14);
    if (tag != kFormatPcm) {
      *error = "WAV format " + std::to_string(tag) + " is not supported (PCM only)";
      return false;
    }
    if (bits_ != 8 && bits_ != 16) {
      *error = "WAV with " + std::to_string(bits_) + "-bit samples is not supported (8 or 16-bit PCM)";
      return false;
    }
    if (channels_ < 1 || channels_ > kMaxChannels) {
      *error = "WAV with " + std::to_string(channels_) + " channels is not supported (mono or stereo)";
      return false;
    }
    if (sample_rate_ < kMinSampleRate || sample_rate_ > kMaxSampleRate) {
      *error = "WAV sample rate " + std::to_string(Le32(fmt + 4)) + " Hz is not supported";
      return false;
    }
    if (block_align_ != channels_ * bits_ / 8) return Fail(error, "fmt chunk's block size does not match its samples");
    return true;
  }

  ByteSource* source_;
  int64_t data_offset_ = 0;
  int64_t position_ = 0;  // frames
  int block_align_ = 0;
  int bits_ = 0;
  bool broken_ = false;  // the file ended inside the data: it stays broken
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenWavDecoder(ByteSource* source, std::string* error) {
  std::unique_ptr<WavDecoder> decoder(new WavDecoder(source));
  if (!decoder->Open(error)) return nullptr;
  return decoder;
}

}  // namespace snd_std
