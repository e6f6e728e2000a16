// Choosing the decoder: the file's first bytes decide, its extension only when they say nothing.
#include "snd_std/audio_decoder.h"

#include <string.h>
#include <strings.h>

namespace snd_std {

SoundFormat DetectFormat(const uint8_t* head, size_t size, const char* name) {
  if (size >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0) return SoundFormat::kWav;
  if (size >= 4 && memcmp(head, "OggS", 4) == 0) return SoundFormat::kOggVorbis;
  // An ID3 tag, or an MPEG audio frame sync (11 set bits).
  if ((size >= 3 && memcmp(head, "ID3", 3) == 0) || (size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
    return SoundFormat::kMp3;
  const char* dot = name ? strrchr(name, '.') : nullptr;
  if (dot && !strchr(dot, '/')) {
    if (strcasecmp(dot, ".wav") == 0) return SoundFormat::kWav;
    if (strcasecmp(dot, ".ogg") == 0) return SoundFormat::kOggVorbis;
    if (strcasecmp(dot, ".mp3") == 0) return SoundFormat::kMp3;
  }
  return SoundFormat::kUnknown;
}

std::unique_ptr<AudioDecoder> OpenDecoder(ByteSource* source, const char* name, std::string* error) {
  uint8_t head[12] = {};
  const size_t got = source->Read(head, sizeof head);
  if (!source->Seek(0)) {
    *error = "cannot read the file";
    return nullptr;
  }
  if (got == 0) {
    *error = "empty file";
    return nullptr;
  }
  switch (DetectFormat(head, got, name)) {
    case SoundFormat::kWav: return OpenWavDecoder(source, error);
    case SoundFormat::kOggVorbis: return OpenOggDecoder(source, error);
    case SoundFormat::kMp3:
      *error = "MP3 is not supported: convert the sound to Ogg Vorbis or WAV";
      return nullptr;
    case SoundFormat::kUnknown: break;
  }
  *error = "not a WAV or Ogg Vorbis file";
  return nullptr;
}

}  // namespace snd_std
