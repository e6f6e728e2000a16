// Ogg Vorbis through libvorbisfile, reading from a ByteSource. A file whose chained streams change
// rate or channel count part-way is refused when the change is reached.
#include <stdio.h>
#include <string.h>
#include <vorbis/vorbisfile.h>

#include "snd_std/audio_decoder.h"

namespace snd_std {
namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  return static_cast<ByteSource*>(source)->Read(buffer, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<ByteSource*>(source);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->Tell() : s->Size();
  return s->Seek(base + offset) ? 0 : -1;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<ByteSource*>(source)->Tell()); }

const char* Describe(int code) {
  switch (code) {
    case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
    case OV_EBADHEADER: return "damaged Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EREAD: return "read error";
    case OV_EFAULT: return "decoder fault";
    case OV_EBADLINK: return "damaged Ogg stream";
    case OV_ENOSEEK: return "stream cannot seek";
    default: return "damaged Ogg Vorbis data";
  }
}

class OggDecoder final : public AudioDecoder {
 public:
  ~OggDecoder() override {
    if (open_) ov_clear(&file_);
  }

  bool Open(ByteSource* source, std::string* error) {
    ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
    int result = ov_open_callbacks(source, &file_, nullptr, 0, callbacks);
    if (result < 0) {
      *error = Describe(result);
      return false;
    }
    open_ = true;
    vorbis_info* info = ov_info(&file_, -1);
    if (!info) {
      *error = "damaged Vorbis header";
      return false;
    }
    channels_ = info->channels;
    sample_rate_ = static_cast<int>(info->rate);
    if (channels_ < 1 || channels_ > kMaxChannels) {
      *error = "Ogg Vorbis with " + std::to_string(channels_) + " channels is not supported (mono or stereo)";
      return false;
    }
    if (info->rate < kMinSampleRate || info->rate > kMaxSampleRate) {
      *error = "Ogg Vorbis sample rate " + std::to_string(info->rate) + " Hz is not supported";
      return false;
    }
    ogg_int64_t total = ov_pcm_total(&file_, -1);
    total_frames_ = total > 0 ? total : 0;
    return true;
  }

  int Read(int16_t* out, int frames) override {
    int done = 0;
    while (done < frames) {
      int section = 0;
      const int bytes_wanted = (frames - done) * channels_ * 2;
      long got = ov_read(&file_, reinterpret_cast<char*>(out + static_cast<size_t>(done) * channels_), bytes_wanted,
                         0, 2, 1, &section);
      if (got == 0) break;
      if (got == OV_HOLE) continue;  // a gap in the pages: the decoder resynchronises
      if (got < 0) {
        error_ = Describe(static_cast<int>(got));
        return -1;
      }
      vorbis_info* info = ov_info(&file_, section);
      if (!info || info->channels != channels_ || info->rate != sample_rate_) {
        error_ = "chained Ogg stream changes rate or channels";
        return -1;
      }
      done += static_cast<int>(got / (channels_ * 2));
    }
    return done;
  }

  // To the first sample, as a fresh open plays it: a raw seek to byte 0 would also decode the
  // audio packets that share the last header page, which an open trims, and every loop would
  // replay them.
  bool Rewind() override { return ov_pcm_seek(&file_, 0) == 0; }

 private:
  OggVorbis_File file_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> OpenOggDecoder(ByteSource* source, std::string* error) {
  std::unique_ptr<OggDecoder> decoder(new OggDecoder);
  if (!decoder->Open(source, error)) return nullptr;
  return decoder;
}

}  // namespace snd_std
