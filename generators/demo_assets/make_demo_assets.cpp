// Makes the demo game's generated resources on the build machine: the frames of an animated gem
// (numbered PNG files the host packs into one sequence atlas when the demo first asks for them),
// a riveted plate as a normal map and its colours for the lighting shader, and the demo's sounds and music, synthesised as 16-bit mono WAV files. Everything is computed
// here; no outside art or recording goes in.
//   make_demo_assets OUTPUT_FOLDER
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrameSize = 64;
constexpr int kFrames = 16;
constexpr int kRate = 22050;

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

double Clamp01(double value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

// Smooth step from 1 inside `edge - soft` to 0 beyond `edge`.
double Inside(double distance, double edge, double soft) { return Clamp01((edge - distance) / soft); }

// One frame of the gem: a six-pointed crystal that turns and breathes inside a ring on which a
// bright spark runs round, leaving a fading tail. Near white, so the program can tint it.
std::vector<uint8_t> GemFrame(int frame) {
  std::vector<uint8_t> rgba(kFrameSize * kFrameSize * 4, 0);
  const double phase = double(frame) / kFrames;
  const double spark = phase * 2 * kPi;
  const double turn = phase * 2 * kPi / 6;  // the crystal repeats after a sixth of a turn
  const double breathe = 1.0 + 0.12 * std::sin(phase * 2 * kPi);
  const double centre = (kFrameSize - 1) * 0.5;
  for (int y = 0; y < kFrameSize; ++y) {
    for (int x = 0; x < kFrameSize; ++x) {
      const double dx = x - centre, dy = y - centre;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double a = std::atan2(dy, dx);
      // The crystal: a star whose radius swings between 8 and 17 pixels with the angle.
      const double star_radius = (8.0 + 9.0 * std::pow(std::fabs(std::cos(3 * (a - turn))), 3)) * breathe;
      const double crystal = Inside(r, star_radius, 1.5);
      const double facet = 0.65 + 0.35 * std::cos(6 * (a - turn));
      // The ring and its running spark with a tail behind it.
      const double ring = Inside(std::fabs(r - 25.0), 2.0, 1.2);
      double behind = std::fmod(spark - a + 4 * kPi, 2 * kPi);
      const double tail = std::exp(-behind * 1.6);
      const double glow = Inside(r, 31.0, 6.0) * 0.18;
      const double light = crystal * facet + ring * (0.35 + 0.65 * tail);
      const double alpha = Clamp01(std::max(crystal, ring * (0.45 + 0.55 * tail)) + glow * (1 - crystal));
      uint8_t* pixel = &rgba[(y * kFrameSize + x) * 4];
      pixel[0] = uint8_t(255 * Clamp01(0.80 + 0.20 * light));
      pixel[1] = uint8_t(255 * Clamp01(0.88 + 0.12 * light));
      pixel[2] = 255;
      pixel[3] = uint8_t(255 * alpha);
    }
  }
  return rgba;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  auto u32 = [&](uint32_t v) { fwrite(&v, 4, 1, file); };
  auto u16 = [&](uint16_t v) { fwrite(&v, 2, 1, file); };
  const uint32_t data_bytes = uint32_t(samples.size() * 2);
  fwrite("RIFF", 1, 4, file);
  u32(36 + data_bytes);
  fwrite("WAVEfmt ", 1, 8, file);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  fwrite("data", 1, 4, file);
  u32(data_bytes);
  for (float sample : samples) {
    const double clamped = sample < -1 ? -1 : (sample > 1 ? 1 : sample);
    u16(uint16_t(int16_t(std::lround(clamped * 32000))));
  }
  return fclose(file) == 0;
}

std::vector<float> Blip() {
  const int count = kRate * 12 / 100;
  std::vector<float> out(count);
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / count;
    phase += 2 * kPi * (880.0 * std::pow(2.0, t)) / kRate;
    out[i] = float(0.6 * std::sin(phase) * std::exp(-4 * t) * Clamp01(i / 40.0));
  }
  return out;
}

// A bell-like major chord: each note with a bright upper partial that dies away first.
std::vector<float> Chime() {
  const int count = kRate * 12 / 10;
  const double notes[] = {523.25, 659.25, 783.99};
  std::vector<float> out(count);
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / kRate;
    double value = 0;
    for (double f : notes) value += std::sin(2 * kPi * f * t) * std::exp(-3 * t) + 0.3 * std::sin(2 * kPi * f * 2.76 * t) * std::exp(-9 * t);
    out[i] = float(0.22 * value * Clamp01(i / 60.0));
  }
  return out;
}

// A burst of noise through a low-pass filter that closes as it fades: a soft "whoosh".
std::vector<float> Noise() {
  const int count = kRate * 4 / 10;
  std::vector<float> out(count);
  uint32_t state = 12345;
  double filtered = 0;
  for (int i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const double white = double(state >> 8) / double(1u << 24) * 2 - 1;
    const double t = double(i) / count;
    const double cutoff = 0.5 * (1 - t) + 0.02;
    filtered += (white - filtered) * cutoff;
    out[i] = float(0.9 * filtered * (1 - t) * (1 - t) * Clamp01(i / 30.0));
  }
  return out;
}

double NoteFrequency(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// Eight seconds that loop seamlessly: A minor, F, C, G, two seconds each; a soft bass on the root
// and a triangle-wave arpeggio in eighth notes above it. Every note starts and ends at silence.
std::vector<float> Music() {
  const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};  // from A4, in semitones
  const int count = kRate * 8;
  const int eighth = kRate / 4;
  std::vector<float> out(count, 0.0f);
  for (int step = 0; step < 32; ++step) {
    const int* chord = chords[step / 8];
    const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    const double f = NoteFrequency(chord[pattern[step % 8]] + (step % 8 >= 4 ? 12 : 0));
    for (int i = 0; i < eighth; ++i) {
      const double t = double(i) / kRate;
      const double cycle = std::fmod(f * t, 1.0);
      const double triangle = 4 * std::fabs(cycle - 0.5) - 1;
      const double envelope = Clamp01(i / 80.0) * std::exp(-6 * t) * Clamp01((eighth - i) / 200.0);
      out[step * eighth + i] += float(0.18 * triangle * envelope);
    }
  }
  for (int bar = 0; bar < 4; ++bar) {
    const double f = NoteFrequency(chords[bar][0] - 24);
    const int length = kRate * 2;
    for (int i = 0; i < length; ++i) {
      const double t = double(i) / kRate;
      const double envelope = Clamp01(i / 300.0) * Clamp01((length - i) / 600.0) * (0.7 + 0.3 * std::exp(-2 * t));
      out[bar * length + i] += float(0.25 * std::sin(2 * kPi * f * t) * envelope);
    }
  }
  return out;
}

constexpr int kPlateSize = 96;

// The plate's height at (x, y): a raised border bevel and a 3 x 3 grid of round rivets.
double PlateHeight(double x, double y) {
  const double edge = std::min(std::min(x, y), std::min(kPlateSize - 1 - x, kPlateSize - 1 - y));
  double height = Clamp01(edge / 6.0) * 0.5;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const double dx = x - (18.0 + column * 30.0), dy = y - (18.0 + row * 30.0);
      const double r2 = (dx * dx + dy * dy) / (9.0 * 9.0);
      if (r2 < 1.0) height = std::max(height, 0.5 + 0.9 * std::sqrt(1.0 - r2));
    }
  }
  return height;
}

// The plate's normals as colours (x, y, z from -1..1 mapped to 0..255), as the lighting shader reads them.
std::vector<uint8_t> PlateNormals() {
  std::vector<uint8_t> rgba(kPlateSize * kPlateSize * 4, 255);
  for (int y = 0; y < kPlateSize; ++y) {
    for (int x = 0; x < kPlateSize; ++x) {
      const double strength = 3.0;
      double nx = (PlateHeight(x - 1, y) - PlateHeight(x + 1, y)) * strength;
      double ny = (PlateHeight(x, y - 1) - PlateHeight(x, y + 1)) * strength;
      double nz = 1.0;
      const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
      uint8_t* pixel = &rgba[(y * kPlateSize + x) * 4];
      pixel[0] = uint8_t(std::lround(127.5 + 127.5 * nx / length));
      pixel[1] = uint8_t(std::lround(127.5 + 127.5 * ny / length));
      pixel[2] = uint8_t(std::lround(127.5 + 127.5 * nz / length));
    }
  }
  return rgba;
}

// The plate's colours: warm brass with faint brushed streaks.
std::vector<uint8_t> PlateColours() {
  std::vector<uint8_t> rgba(kPlateSize * kPlateSize * 4, 255);
  for (int y = 0; y < kPlateSize; ++y) {
    for (int x = 0; x < kPlateSize; ++x) {
      const double streak = 0.92 + 0.08 * std::sin(y * 1.7 + std::sin(x * 0.21) * 2.0);
      uint8_t* pixel = &rgba[(y * kPlateSize + x) * 4];
      pixel[0] = uint8_t(std::lround(235 * streak));
      pixel[1] = uint8_t(std::lround(190 * streak));
      pixel[2] = uint8_t(std::lround(110 * streak));
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_demo_assets OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  bool ok = MakeFolder(root) && MakeFolder(root + "/anim") && MakeFolder(root + "/shaded") && MakeFolder(root + "/sounds") &&
            MakeFolder(root + "/music");
  for (int frame = 0; ok && frame < kFrames; ++frame) {
    char name[64];
    snprintf(name, sizeof name, "/anim/gem-%04d.png", frame);
    ok = WritePng(root + name, GemFrame(frame), kFrameSize, kFrameSize);
  }
  ok = ok && WritePng(root + "/shaded/plate-normals.png", PlateNormals(), kPlateSize, kPlateSize) &&
       WritePng(root + "/shaded/plate-colours.png", PlateColours(), kPlateSize, kPlateSize);
  ok = ok && WriteWav(root + "/sounds/blip.wav", Blip()) && WriteWav(root + "/sounds/chime.wav", Chime()) &&
       WriteWav(root + "/sounds/whoosh.wav", Noise()) && WriteWav(root + "/music/loop.wav", Music());
  if (!ok) {
    fprintf(stderr, "make_demo_assets: unable to write into %s\n", root.c_str());
    return 1;
  }
  return 0;
}
