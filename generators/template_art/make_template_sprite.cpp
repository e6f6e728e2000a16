// Build-time generator of the new-game template's sprite: a round, shaded orange creature with
// two eyes, drawn pixel by pixel and written as an 8-bit RGBA PNG. Made here so the template
// ships no art from anywhere else.
//
// Built and run on the build machine (not a target program):
//   make_template_sprite OUTPUT.png
//
// The middle of the picture is plain body colour (kKalde* below): tests look for it there.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr float kRadius = 28.0f;
constexpr float kOutline = 2.5f;

struct Rgba {
  float r, g, b, a;
};

// Coverage of a disc edge at distance d from the centre, anti-aliased over one pixel.
float Inside(float d, float radius) { return std::fmin(1.0f, std::fmax(0.0f, radius - d + 0.5f)); }

Rgba Over(Rgba under, Rgba top, float coverage) {
  float a = top.a * coverage;
  return {under.r + (top.r - under.r) * a, under.g + (top.g - under.g) * a, under.b + (top.b - under.b) * a,
          under.a + (1.0f - under.a) * a};
}

Rgba Pixel(float x, float y) {
  const float c = kSize * 0.5f;
  float d = std::hypot(x - c, y - c);
  Rgba p = {0, 0, 0, 0};
  p = Over(p, {0.35f, 0.16f, 0.05f, 1}, Inside(d, kRadius));  // outline
  // Body: plain orange in the middle, lighter toward the upper left, darker toward the rim.
  float light = std::fmax(0.0f, (std::hypot(x - c + 10, y - c + 12) - 10.0f) / 30.0f);
  float shade = 1.0f - 0.35f * std::fmin(1.0f, light);
  p = Over(p, {0.94f * shade, 0.63f * shade, 0.19f * shade, 1}, Inside(d, kRadius - kOutline));
  p = Over(p, {1, 0.9f, 0.6f, 0.8f}, Inside(std::hypot(x - c + 12, y - c + 14), 4.0f));  // gloss
  // A smile: the lower part of a thin ring below the eyes.
  float smile = std::fabs(std::hypot(x - c, y - (c + 1)) - 12.0f);
  if (y > c + 7) p = Over(p, {0.35f, 0.16f, 0.05f, 1}, Inside(smile, 1.2f));
  for (float eye_x : {c - 9.0f, c + 9.0f}) {
    p = Over(p, {1, 1, 1, 1}, Inside(std::hypot(x - eye_x, y - (c - 8)), 5.5f));
    p = Over(p, {0.1f, 0.08f, 0.1f, 1}, Inside(std::hypot(x - eye_x - 1.5f, y - (c - 7)), 2.8f));
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_template_sprite OUTPUT.png\n");
    return 1;
  }
  std::vector<uint8_t> rgba(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      Rgba p = Pixel(x + 0.5f, y + 0.5f);
      uint8_t* out = &rgba[(y * kSize + x) * 4];
      // Straight (not premultiplied) alpha, as the engine expects from image files.
      float a = p.a > 0 ? p.a : 1;
      out[0] = uint8_t(std::lround(255 * std::fmin(1.0f, p.r / a)));
      out[1] = uint8_t(std::lround(255 * std::fmin(1.0f, p.g / a)));
      out[2] = uint8_t(std::lround(255 * std::fmin(1.0f, p.b / a)));
      out[3] = uint8_t(std::lround(255 * p.a));
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSize;
  image.height = kSize;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr)) {
    fprintf(stderr, "make_template_sprite: %s\n", image.message);
    return 1;
  }
  return 0;
}
