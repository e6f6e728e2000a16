/*
 * Builds small sound files in memory and measures how strongly one tone sounds in samples. Sine
 * makes the interleaved 16-bit frames that MakeWav and MakeOgg take as input. The WAV side grows a
 * byte string chunk by chunk and corrects the RIFF size after each append, so the string is well
 * formed at every step. The Ogg side feeds libvorbis and collects finished pages. ToneLevel then
 * works on plain sample arrays. Nothing is shared between calls.
 */
#include "sound_samples.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <vorbis/vorbisenc.h>

namespace snd_test {

std::vector<int16_t> Sine(double frequency, int rate, int channels, int frames, double amplitude) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    // The amplitude must stay within 0..1 to fit int16_t: 1 peaks at 32767, and 0.5 at 16383.5,
    // which lround takes to 16384.
    const int16_t value = static_cast<int16_t>(lround(amplitude * 32767.0 * sin(2 * M_PI * frequency * i / rate)));
    for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i) * channels + c] = value;
  }
  return samples;
}

Bytes Le16(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }
Bytes Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// `file` must already begin with the RIFF header, because its size field at offset 4 is rewritten
// here, and `id` must supply four characters.
void AppendChunk(Bytes* file, const char* id, const Bytes& payload) {
  file->insert(file->end(), id, id + 4);
  Bytes size = Le32(static_cast<uint32_t>(payload.size()));
  file->insert(file->end(), size.begin(), size.end());
  file->insert(file->end(), payload.begin(), payload.end());
  // The pad byte counts in the RIFF size but not in the chunk's own: a 3-byte payload records 3
  // yet occupies 8 + 4 bytes.
  if (payload.size() & 1) file->push_back(0);
  // The RIFF size covers everything after its own field.
  Bytes riff = Le32(static_cast<uint32_t>(file->size() - 8));
  memcpy(file->data() + 4, riff.data(), 4);
}

Bytes MakeWav(int rate, int channels, int bits, const std::vector<int16_t>& samples) {
  Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes format;
  auto put = [&format](const Bytes& b) { format.insert(format.end(), b.begin(), b.end()); };
  // Bytes per frame: 2 channels at 16 bits give 4, so 48000 Hz makes 192000 bytes per second.
  const int block = channels * bits / 8;
  put(Le16(1));
  put(Le16(static_cast<uint16_t>(channels)));
  put(Le32(static_cast<uint32_t>(rate)));
  put(Le32(static_cast<uint32_t>(rate * block)));
  put(Le16(static_cast<uint16_t>(block)));
  put(Le16(static_cast<uint16_t>(bits)));
  AppendChunk(&file, "fmt ", format);
  Bytes data;
  for (int16_t sample : samples) {
    if (bits == 8) {
      // The shift leaves -128..127 and the offset moves it to 0..255, with silence at 128.
      data.push_back(static_cast<uint8_t>((sample >> 8) + 128));
    } else {
      Bytes b = Le16(static_cast<uint16_t>(sample));
      data.insert(data.end(), b.begin(), b.end());
    }
  }
  AppendChunk(&file, "data", data);
  return file;
}

Bytes MakeOgg(int rate, int channels, const std::vector<int16_t>& samples, bool audio_on_header_page) {
  Bytes out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) abort();
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1234);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  ogg_page page;
  auto write_page = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  // Flushing forces out part-filled pages, so audio begins on a fresh one. Skipped, the remaining
  // headers stay queued and leave with the audio.
  if (!audio_on_header_page)
    while (ogg_stream_flush(&stream, &page)) write_page(page);
  const int frames = static_cast<int>(samples.size() / channels);
  bool fed_end = false;
  for (int done = 0; !fed_end;) {
    const int chunk = frames - done < 1024 ? frames - done : 1024;
    // 2500 frames go in as 1024, 1024 and 452. The final zero tells libvorbis the input has ended,
    // which releases its last blocks.
    if (chunk == 0) {
      vorbis_analysis_wrote(&dsp, 0);
      fed_end = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, chunk);
      for (int i = 0; i < chunk; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[static_cast<size_t>(done + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&dsp, chunk);
      done += chunk;
    }
    // Blocks overlap, so one submission may complete none or several.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) write_page(page);
      }
    }
  }
  while (ogg_stream_flush(&stream, &page)) write_page(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  // The info goes last because the dsp state points to it.
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

template <typename T>
double ToneLevel(const T* samples, int stride, int count, double frequency, int rate, double scale) {
  const double coefficient = 2 * cos(2 * M_PI * frequency / rate);
  double s1 = 0, s2 = 0;
  for (int i = 0; i < count; ++i) {
    const double s0 = samples[static_cast<size_t>(i) * stride] * scale + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // A sine of amplitude A gives a magnitude near A * count / 2, hence the scaling. Rounding can
  // push the power just below zero, which sqrt must not see.
  return 2 * sqrt(power > 0 ? power : 0) / count;
}

// The template body is visible only here, so another sample type needs its own line to link.
template double ToneLevel<int16_t>(const int16_t*, int, int, double, int, double);
template double ToneLevel<float>(const float*, int, int, double, int, double);

}  // namespace snd_test
