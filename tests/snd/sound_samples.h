// Sound files made by the tests: WAV bytes written here, Ogg Vorbis encoded with libvorbisenc,
// and a tone meter for what comes out of a decoder or the mixer.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace snd_test {

using Bytes = std::vector<uint8_t>;

// Interleaved 16-bit frames of a sine at `frequency` (every channel alike).
std::vector<int16_t> Sine(double frequency, int rate, int channels, int frames, double amplitude = 0.5);

// A WAV file; `bits` 8 stores the samples' high bytes as unsigned.
Bytes MakeWav(int rate, int channels, int bits, const std::vector<int16_t>& samples);
// Appends a chunk to a byte string (id and payload, padded to an even size).
void AppendChunk(Bytes* file, const char* id, const Bytes& payload);
Bytes Le16(uint16_t value);
Bytes Le32(uint32_t value);

// An Ogg Vorbis file of the samples. `audio_on_header_page` lets the first audio packets share the
// page of the last header, as some encoders write them, so the first audio page starts past granule 0.
Bytes MakeOgg(int rate, int channels, const std::vector<int16_t>& samples, bool audio_on_header_page = false);

// Amplitude of the `frequency` component in samples[offset], samples[offset + stride], ...
// (count values), by the Goertzel filter: a full-scale sine measures 1.
template <typename T>
double ToneLevel(const T* samples, int stride, int count, double frequency, int rate, double scale);

}  // namespace snd_test
