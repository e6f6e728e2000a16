// Sprites through the host's drawing front against the same quads handed straight to the render
// plug-in, run on demand:
//   kalde_draw_bench.exe [sprites per frame] [seconds per measurement]
// The front path calls DrawBitmap through the kd table, exactly as a program library does; the
// direct path calls gfx_d3d8's DrawQuad with quads built beforehand. Both run the same frames on
// the same device, in alternating frames (the best median of each is kept), with one texture and with
// several bitmaps that share one atlas texture. The front should keep at least 0.9 of the direct
// rate.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/bench_host.h"

namespace {

using kalde_test::BenchNow;
using kalde_test::PumpBenchMessages;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSpriteSize = 16;
constexpr int kAtlasFrames = 8;  // bitmaps side by side in one atlas texture

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Sprite {
  Bitmap* bitmap;
  float x, y;
};

// The same pseudo-random field for both paths; `bitmaps` are used in turn.
std::vector<Sprite> MakeSprites(int count, const std::vector<Bitmap*>& bitmaps) {
  std::vector<Sprite> sprites;
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    float x = static_cast<float>((seed >> 8) % (kWidth - kSpriteSize));
    seed = seed * 1103515245u + 12345u;
    float y = static_cast<float>((seed >> 8) % (kHeight - kSpriteSize));
    sprites.push_back({bitmaps[static_cast<size_t>(i) % bitmaps.size()], x, y});
  }
  return sprites;
}

// The quads DrawBitmap builds for those sprites, made once for the direct path.
std::vector<RenderVertex> QuadsOf(const std::vector<Sprite>& sprites) {
  std::vector<RenderVertex> quads;
  for (const Sprite& s : sprites) {
    const BitmapHardwareData& hw = s.bitmap->hw;
    float w = static_cast<float>(s.bitmap->width), h = static_cast<float>(s.bitmap->height);
    uint32_t c = 0xFFFFFFFFu;
    quads.push_back({s.x, s.y, 0.5f, c, hw.u0, hw.v0});
    quads.push_back({s.x + w, s.y, 0.5f, c, hw.u1, hw.v0});
    quads.push_back({s.x, s.y + h, 0.5f, c, hw.u0, hw.v1});
    quads.push_back({s.x + w, s.y + h, 0.5f, c, hw.u1, hw.v1});
  }
  return quads;
}

struct Figures {
  double front = 0, direct = 0;
};

// Front and direct frames alternate for about `seconds`, so that other work on the machine falls
// on both alike; each path's rate is taken at its median frame time, the best of `rounds` kept.
Figures MeasureBoth(RendImp* renderer, const std::vector<Sprite>& sprites, double seconds, int rounds) {
  const std::vector<RenderVertex> quads = QuadsOf(sprites);
  const int count = static_cast<int>(sprites.size());
  KdTable* kd = g_kd;
  auto front = [&] {
    for (const Sprite& s : sprites) kd->DrawBitmap(s.bitmap, s.x, s.y);
  };
  auto direct = [&] {
    for (int i = 0; i < count; ++i) renderer->DrawQuad(sprites[i].bitmap, &quads[static_cast<size_t>(i) * 4]);
  };
  auto timed_frame = [&](auto draw) {
    const double start = BenchNow();
    renderer->BeginFrame(KD_EYE_MONO);
    renderer->Clear(0, 0, 0);
    draw();
    renderer->EndFrame();
    PumpBenchMessages();
    return BenchNow() - start;
  };
  timed_frame(front);  // warm-up: textures and buffers reach the device
  timed_frame(direct);
  Figures best;
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> front_times, direct_times;
    const double start = BenchNow();
    do {
      front_times.push_back(timed_frame(front));
      direct_times.push_back(timed_frame(direct));
    } while (BenchNow() - start < seconds || front_times.size() < 3);
    best.front = std::max(best.front, count / Median(front_times));
    best.direct = std::max(best.direct, count / Median(direct_times));
  }
  return best;
}

void Report(const char* label, const Figures& figures) {
  double ratio = figures.direct > 0 ? figures.front / figures.direct : 0;
  printf("%-28s front %10.0f sprites/s   direct %10.0f sprites/s   ratio %.3f %s\n", label, figures.front,
         figures.direct, ratio, ratio >= 0.9 ? "(goal 0.9 met)" : "(below the goal 0.9)");
}

}  // namespace

int main(int argc, char** argv) {
  const int sprite_count = argc > 1 ? atoi(argv[1]) : 2000;
  const double seconds = argc > 2 ? atof(argv[2]) : 2.0;
  const int rounds = 3;

  HWND window = nullptr;
  RendImp* renderer = kalde_test::StartBenchRenderer("drawing front benchmark", kWidth, kHeight, &window);
  if (!renderer) return 1;

  // One bitmap with its own texture; an atlas whose frames share its texture, as sequence frames do.
  std::vector<uint32_t> sprite_pixels(kSpriteSize * kSpriteSize, 0xFFFFFFFFu);
  std::vector<uint32_t> atlas_pixels(kSpriteSize * kAtlasFrames * kSpriteSize, 0xFF80FF80u);
  static Bitmap sprite = {}, atlas = {}, frames[kAtlasFrames] = {};
  sprite.name = const_cast<char*>("sprite");
  sprite.width = sprite.height = kSpriteSize;
  sprite.pixels = sprite_pixels.data();
  sprite.flags = KD_BITMAP_HAS_ALPHA;
  sprite.load_state = KD_LOAD_READY;
  atlas = sprite;
  atlas.name = const_cast<char*>("atlas");
  atlas.width = kSpriteSize * kAtlasFrames;
  atlas.pixels = atlas_pixels.data();
  if (!renderer->UploadBitmap(&sprite) || !renderer->UploadBitmap(&atlas)) {
    fprintf(stderr, "the sprite textures could not be uploaded\n");
    return 1;
  }
  std::vector<Bitmap*> atlas_frames;
  const float frame_span = (atlas.hw.u1 - atlas.hw.u0) / kAtlasFrames;
  for (int i = 0; i < kAtlasFrames; ++i) {
    frames[i] = atlas;
    frames[i].width = kSpriteSize;
    frames[i].pixels = nullptr;
    frames[i].hw.u0 = atlas.hw.u0 + frame_span * i;
    frames[i].hw.u1 = frames[i].hw.u0 + frame_span;
    atlas_frames.push_back(&frames[i]);
  }

  printf("%d sprites of %dx%d per frame, %d rounds of %.1f s, frames of both paths alternating, best median of each kept\n", sprite_count, kSpriteSize,
         kSpriteSize, rounds, seconds);
  Report("one texture", MeasureBoth(renderer, MakeSprites(sprite_count, {&sprite}), seconds, rounds));
  Report("eight bitmaps of one atlas", MeasureBoth(renderer, MakeSprites(sprite_count, atlas_frames), seconds, rounds));

  renderer->ReleaseHardwareData(&sprite.hw);
  renderer->ReleaseHardwareData(&atlas.hw);
  renderer->Shutdown();
  DestroyWindow(window);
  return 0;
}
