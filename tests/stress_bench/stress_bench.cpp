// The sprite stress scene: runs the prog_sprite_stress game in the real host on gfx_d3d8 and prints
// what it measured, for one texture and for many sprites from one atlas: the sprite count it held
// at 60 frames per second and the time per sprite of the program's path (kd table, host, plug-in)
// against the plug-in's DrawQuad called directly and against a raw Direct3D 8 loop on the same
// device, all measured in the same run.
//
//   kalde_stress_bench.exe
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/game_folder.h"

namespace {

const char kProgXml[] =
    "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
    "<node id=\"APPLICATION\" name=\"Sprite Stress\" fps_limit=\"998\" />\n"
    "<node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"0\" console=\"0\" />\n</array>\n"
    "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" />\n</array>\n</DATA>\n";

// A 32-bit top-to-bottom TGA of `width` x `height` whose pixel (x, y) is colour(x, y) as 0xAARRGGBB.
template <typename Colour>
std::string Tga(int width, int height, Colour colour) {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(width & 0xFF);
  file[13] = static_cast<char>(width >> 8);
  file[14] = static_cast<char>(height & 0xFF);
  file[15] = static_cast<char>(height >> 8);
  file[16] = 32;
  file[17] = 0x28;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      const char bgra[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16),
                            static_cast<char>(c >> 24)};
      file.append(bgra, 4);
    }
  return file;
}

// A round sprite with a soft edge, tinted per atlas frame.
uint32_t Ball(int x, int y, uint32_t tint) {
  const int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
  if (d > 225) return 0;
  const uint32_t alpha = d > 169 ? 0x80u : 0xFFu;
  return alpha << 24 | tint;
}

}  // namespace

int main() {
  kalde_test::GameFolder game("sprite-stress");
  const std::string sprite = Tga(16, 16, [](int x, int y) { return Ball(x, y, 0xFFE0A0u); });
  const std::string atlas = Tga(128, 128, [](int x, int y) {
    const uint32_t frame = static_cast<uint32_t>((y / 16) * 8 + x / 16);
    return Ball(x % 16, y % 16, ((frame * 0x3F1D57u) & 0xFFFFFFu) | 0x404040u);
  });
  if (!game.AddHost("prog_sprite_stress.dll") || !game.WriteFile("prog.xml", kProgXml) ||
      !game.WriteFile("sprite.tga", sprite) || !game.WriteFile("atlas.tga", atlas)) {
    fprintf(stderr, "cannot lay out the game folder\n");
    return 1;
  }
  printf("sprite stress scene: 16 x 16 sprites bouncing in a 640 x 480 window, real host on gfx_d3d8\n");
  fflush(stdout);
  // No sound device is wanted: the game runs silent, and Wine's audio drivers stay unloaded.
  const kalde_test::RunResult result =
      game.RunHost({}, 600000, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winepulse.drv,winealsa.drv,wineoss.drv=d"}});
  const std::string figures = game.ReadFile("stress_figures.txt");
  if (result.timed_out || result.exit_code != 0 || figures.empty()) {
    fprintf(stderr, "the stress game ended with %d%s\n%s", result.exit_code, result.timed_out ? " (timed out)" : "",
            figures.c_str());
    return 1;
  }
  printf("%s", figures.c_str());
  fflush(stdout);
  return 0;
}
