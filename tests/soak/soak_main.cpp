// The soak run (./kalde soak [MINUTES]): the soak game (tests/fixtures/prog_soak) on the real
// host, gfx_d3d8 and snd_std for the given minutes, then its figures: frames, loads, peak memory
// and handle counts. It fails on growth of memory or handles after the first minute, on a frame
// missing for 5 seconds, on a crash, on any warning or error the host logged or any popup, on a
// problem the game saw (a file read back wrong) and on engine locks taken out of order.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness/game_folder.h"
#include "kalde/kalde.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_memory.h"
#include "image/png_codec.h"
#include <gtest/gtest.h>  // the user folder helpers assert in their set-up

#include "integration/fs_user_folder.h"
#include "unit/font_test_support.h"

namespace {

// Growth allowed between the first minute and any later moment.
constexpr long kMemoryGrowthKb = 8 * 1024;
constexpr double kMemoryGrowthShare = 0.10;
constexpr long kHandleGrowth = 40;
constexpr long kGuiObjectGrowth = 20;

// Warnings the soak provokes on purpose or that a test machine gives every game: a worker
// releasing a bitmap before the main thread uploaded it, a display without a mode list (a virtual
// X server) and no audio device. Each logged line of these counts against the summary's warnings.
const char* const kExpectedWarnings[] = {"still in hardware upload queue. Removing it.",
                                         "No resolution found in KDI_SelectOptimalResolution!",
                                         ": no audio output: ", "No Sound Implementation available."};

// Counts occurrences rather than lines, which is the same thing as long as the part appears once
// per line.
int CountLinesWith(const std::string& text, const char* part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One "status" line of the game's report. The counters are absolute readings at second `t`, not
// differences from the line before; a key absent from the line reads as -1.
struct Sample {
  long t = 0, frames = 0, loads = 0, private_kb = 0, peak_kb = 0, handles = 0, gdi = 0, user = 0;
};

// Red follows x, green follows y and blue is the seed, so pictures with different seeds differ in
// every pixel. The seed must stay below 256 because it is merged unmasked and would spill into
// green. With seed 40, the pixel at (1, 1) is 0xFF310528.
std::vector<uint32_t> Picture(int width, int height, uint32_t seed) {
  std::vector<uint32_t> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * width + x] = 0xFF000000u | (uint32_t(x * 9 + seed) & 0xFF) << 16 | (uint32_t(y * 5) & 0xFF) << 8 | seed;
  return pixels;
}

bool WritePng(kalde_test::GameFolder& game, const std::string& name, int width, int height, uint32_t seed) {
  std::vector<uint32_t> pixels = Picture(width, height, seed);
  // Zeroed first, so that free below gets a null pointer if the encoder never sets the data. The
  // && on the write keeps a failed encoding from being read.
  ByteBuffer png = {};
  bool encoded = KDI_EncodePng(pixels.data(), width, height, KD_PIXEL_ORDER_BGRA, &png);
  bool written = encoded && game.WriteFile(name, std::string(reinterpret_cast<char*>(png.data), png.size));
  free(png.data);
  return written;
}

bool WriteSequence(kalde_test::GameFolder& game, const std::string& name) {
  Bitmap sequence = {};
  sequence.frame_count = 4;
  // calloc leaves every field that the loop does not set at zero.
  sequence.frames = static_cast<Bitmap*>(calloc(4, sizeof(Bitmap)));
  for (int32_t i = 0; i < 4; ++i) {
    Bitmap& frame = sequence.frames[i];
    // Seeds 0, 60, 120 and 180 give each frame its own blue, so no two frames are alike.
    std::vector<uint32_t> pixels = Picture(24, 16, uint32_t(i * 60));
    frame.width = 24, frame.height = 16;
    frame.pixels = KDI_AllocatePixels(24, 16);
    memcpy(frame.pixels, pixels.data(), pixels.size() * 4);
    frame.frame_number = i;
    frame.frame_rate = 12.0f;
  }
  bool saved = KDI_SaveBitmapSequence(&sequence, game.PathOf(name).c_str());
  for (int32_t i = 0; i < 4; ++i) KDI_FreePixels(sequence.frames[i].pixels);
  free(sequence.frames);
  // The frames were released by hand above, so the pointer and count are cleared before the last
  // call; otherwise it would be handed a freed array.
  sequence.frames = nullptr;
  sequence.frame_count = 0;
  KDI_FreeSequenceFramesAndAtlas(&sequence);
  return saved;
}

// Every printable ASCII character as a 6x9 block with a lighter edge.
bool WriteFont(kalde_test::GameFolder& game, const std::string& name) {
  font_test::FontSpec spec;
  spec.baseline = 9, spec.height = 11, spec.line_height = 13;
  for (int c = 33; c < 127; ++c) {
    font_test::GlyphSpec glyph;
    glyph.advance = 7, glyph.width = 6, glyph.height = 9;
    // i % 6 is the column, so the leftmost pixel of each row gets 128 in its fourth byte and the
    // others 255. The advance of 7 leaves one empty column between the 6-pixel blocks.
    for (int i = 0; i < 6 * 9; ++i) glyph.pixels.insert(glyph.pixels.end(), {255, 255, 255, uint8_t(i % 6 ? 255 : 128)});
    spec.glyphs[c] = glyph;
  }
  // The loop starts at 33, just past the space, which needs only an advance and no pixels.
  spec.glyphs[' '].advance = 4;
  font_test::Bytes file = font_test::WriteFontFile(spec);
  return game.WriteFile(name, std::string(file.begin(), file.end()));
}

// A tenth of a second of a 440 Hz tone, 16-bit mono at 22050 Hz.
bool WriteBeep(kalde_test::GameFolder& game, const std::string& name) {
  const int rate = 22050, frames = rate / 10;
  std::string data;
  // 2205 frames hold exactly 44 periods of 440 Hz, so the tone ends close to zero, where it began.
  for (int i = 0; i < frames; ++i) {
    int16_t value = int16_t(8000 * sin(i * 2 * 3.14159265 * 440 / rate));
    data.append(reinterpret_cast<const char*>(&value), 2);
  }
  // These copy the value's bytes as they lie in memory, which is the little-endian order WAV needs
  // on Windows.
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // 36 is what follows the RIFF size field before the samples: 4 for "WAVE", 24 for the format
  // chunk and 8 for the data header. The samples take 4410 bytes, so the field holds 4446; that
  // length is even and needs no padding.
  std::string wav = "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                    u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
  return game.WriteFile(name, wav);
}

// Reads the number after " key=" in a status line, or -1 if the key is absent. The leading space
// stops a short key such as "t" from matching the end of a longer one, and the 2 skips that space
// and the equals sign.
long Field(const std::string& line, const char* key) {
  size_t at = line.find(std::string(" ") + key + "=");
  return at == std::string::npos ? -1 : atol(line.c_str() + at + strlen(key) + 2);
}

// The newest "kalde-NNNN.log" of the folder.
std::string NewestLog(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\kalde-*.log").c_str(), &found);
  std::string newest;
  if (search == INVALID_HANDLE_VALUE) return newest;
  do {
    // Names are compared as text, which follows the numbers only while they are padded to one
    // width: kalde-0010.log sorts after kalde-0009.log.
    if (std::string(found.cFileName) > newest) newest = found.cFileName;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return newest.empty() ? newest : folder + "\\" + newest;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? atof(argv[1]) : 10.0;
  // Written as a negation so that NaN is refused too; text that atof cannot read becomes 0 and
  // also ends here. Exit code 2 means wrong usage, 1 a failed run and 0 a pass.
  if (!(minutes > 0)) {
    fprintf(stderr, "usage: kalde_soak [MINUTES]\n");
    return 2;
  }
  int seconds = int(minutes * 60 + 0.5);
  // Findings are gathered instead of ending the run at the first one, so a single soak reports all
  // of them. The exit code depends on whether this list is empty.
  std::vector<std::string> problems;

  // user:// of the soak game, emptied first so its log is the only one.
  const std::string user_folder = kalde_fs_integration::ShellFolder(CSIDL_COMMON_APPDATA) + "\\KaldeSoak\\soak";
  kalde_fs_integration::RemoveTree(user_folder);

  kalde_test::GameFolder game("soak");
  // The chain stops at the first step that fails, and the host is not started on an incomplete
  // folder.
  bool laid_out = game.AddHost("prog_soak.dll") && game.AddBinary("snd_std.dll") && game.AddBinary("snd_dev.dll") &&
                  game.WriteFile("prog.xml",
                                 "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
                                 "<node id=\"APPLICATION\" />\n"
                                 "<node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\" />\n"
                                 "</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" />\n</array>\n</DATA>\n") &&
                  WritePng(game, "pictures/tile.png", 32, 32, 40) && WritePng(game, "pictures/wide.png", 200, 60, 90) &&
                  WriteSequence(game, "pictures/anim.bms") && WriteFont(game, "soak.mft") &&
                  WriteBeep(game, "sounds/beep.wav") && game.WriteFile("soak.cfg", "seconds=" + std::to_string(seconds) + "\n");
  if (!laid_out) {
    fprintf(stderr, "soak: the game folder %s could not be laid out\n", game.Path().c_str());
    return 1;
  }
  printf("soak: %d s of the soak game in %s\n", seconds, game.Path().c_str());
  fflush(stdout);
  // The game ends itself after `seconds`; the extra 90 leave room for starting and closing. Ten
  // minutes give a limit of 690000 ms.
  kalde_test::RunResult run = game.RunHost({}, (seconds + 90) * 1000);

  std::vector<Sample> samples;
  // Set only by the "end" line, which tells a game that finished from one that merely stopped
  // writing. Lines of other kinds are ignored.
  bool ended = false;
  std::istringstream status(game.ReadFile("soak_status.txt"));
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 7, "status ") == 0) {
      Sample s;
      s.t = Field(line, "t"), s.frames = Field(line, "frames"), s.loads = Field(line, "loads");
      s.private_kb = Field(line, "private_kb"), s.peak_kb = Field(line, "peak_kb"), s.handles = Field(line, "handles");
      s.gdi = Field(line, "gdi"), s.user = Field(line, "user");
      samples.push_back(s);
    } else if (line.compare(0, 8, "problem ") == 0) {
      problems.push_back(line.substr(8));
    } else if (line == "end") {
      ended = true;
    }
  }
  if (run.timed_out) problems.push_back("the game did not end in time");
  if (!ended && run.exit_code != 3) problems.push_back("the game did not reach OnExit (exit code " + std::to_string(run.exit_code) + ")");
  if (samples.empty()) problems.push_back("no status was written");

  std::string lock_order = game.ReadFile("lock_order.txt");
  // Any text in this file is a failure in itself and is passed on whole.
  if (!lock_order.empty()) problems.push_back("engine locks taken out of order:\n" + lock_order);
  for (const std::string& popup : game.Popups()) problems.push_back("popup: " + popup);

  std::string log_path = NewestLog(user_folder + "\\logs");
  std::string log = log_path.empty() ? "" : kalde_test::ReadFileText(log_path);
  // Copied before it is judged, so the log is there to read after a pass as well as a failure.
  kalde_test::WriteFileText(kalde_test::BinaryDir() + "\\soak-last.log", log);
  // Both start at -1, so a log without the summary line fails the errors != 0 test below instead
  // of passing as free of errors. rfind takes the last summary in the log.
  int errors = -1, warnings = -1;
  size_t summary = log.rfind("KALDE log: ");
  if (summary != std::string::npos) sscanf(log.c_str() + summary, "KALDE log: %d errors, %d warnings", &errors, &warnings);
  int expected = 0;
  // The allowance comes from the log itself: with 5 warnings in the summary and 3 matching lines,
  // 2 are unexpected and the run fails.
  for (const char* part : kExpectedWarnings) expected += CountLinesWith(log, part);
  if (errors != 0 || warnings > expected)
    problems.push_back("the host logged " + std::to_string(errors) + " errors and " +
                       std::to_string(warnings - expected) + " unexpected warnings (" + std::to_string(expected) +
                       " expected; log copied to soak-last.log beside the runner)");
  else
    printf("soak: log: no errors, %d expected warnings (a worker released a bitmap still queued for upload)\n", expected);

  if (!samples.empty()) {
    const Sample& last = samples.back();
    // The reference is the first sample at one minute, or a sixth of a shorter run.
    long settle = std::min<long>(60, seconds / 6);
    // Stays at the first sample if none reaches the settling time, so there is a reference even
    // for a run that broke off early. Ten minutes settle at 60 s, two minutes at 20 s.
    const Sample* base = &samples.front();
    for (const Sample& s : samples)
      if (s.t >= settle) {
        base = &s;
        break;
      }
    // Starting from the reference keeps each growth figure at zero or above, even when usage only
    // falls afterwards.
    Sample highest = *base;
    for (const Sample& s : samples) {
      // Peaks during start-up, before the reference, must not count as growth.
      if (s.t < base->t) continue;
      highest.private_kb = std::max(highest.private_kb, s.private_kb);
      highest.handles = std::max(highest.handles, s.handles);
      highest.gdi = std::max(highest.gdi, s.gdi);
      highest.user = std::max(highest.user, s.user);
    }
    // Unlike the figures above, this covers the whole run, start-up included, and is printed
    // without being checked.
    long peak = 0;
    for (const Sample& s : samples) peak = std::max(peak, s.peak_kb);
    printf("soak: %ld s, %ld frames (%.1f per second), %ld loads and releases on 2 workers\n", last.t, last.frames,
           last.t ? double(last.frames) / last.t : 0.0, last.loads);
    printf("soak: memory %ld KB at %ld s, highest after %ld KB, %ld KB at the end; peak working set %ld KB\n",
           base->private_kb, base->t, highest.private_kb, last.private_kb, peak);
    printf("soak: handles %ld at %ld s, highest after %ld, %ld at the end; GDI objects %ld -> %ld, USER objects %ld -> %ld\n",
           base->handles, base->t, highest.handles, last.handles, base->gdi, highest.gdi, base->user, highest.user);
    // The larger allowance applies: a base of 50000 KB may grow by the fixed 8192 KB, one of
    // 100000 KB by a tenth, 10000 KB.
    long allowed = std::max(kMemoryGrowthKb, long(base->private_kb * kMemoryGrowthShare));
    if (highest.private_kb - base->private_kb > allowed)
      problems.push_back("memory grew by " + std::to_string(highest.private_kb - base->private_kb) +
                         " KB after the first minute (allowed " + std::to_string(allowed) + " KB)");
    // The limit itself still passes: 40 more handles are accepted and 41 are not.
    if (highest.handles - base->handles > kHandleGrowth)
      problems.push_back("handles grew by " + std::to_string(highest.handles - base->handles) + " after the first minute");
    if (highest.gdi - base->gdi > kGuiObjectGrowth || highest.user - base->user > kGuiObjectGrowth)
      problems.push_back("GDI or USER objects grew after the first minute");
  }

  for (const std::string& problem : problems) printf("soak: FAILED: %s\n", problem.c_str());
  if (problems.empty()) printf("soak: passed\n");
  return problems.empty() ? 0 : 1;
}
