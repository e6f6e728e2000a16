// The host's own pictures, drawn in code so that the executable needs no resource file: the window
// icon and the two custom cursors of the cursor table.
#include <windows.h>

#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "platform/window.h"

namespace {

constexpr int kSize = 32;

// Monochrome cursor art: ' ' transparent, 'X' black, '.' white. Rows shorter than 32 are padded.
const char* const kFingerPoint[kSize] = {
    "", "", "", "", "", "", "", "", "",
    "             XX",
    "            X..X",
    "            X..X",
    "            X..X",
    "            X..X",
    "            X..XXX",
    "            X..X..XXX",
    "            X..X..X..XX",
    "        XX  X..X..X..X.X",
    "        X..XX........X.X",
    "         X..X..........X",
    "          X.X..........X",
    "          X............X",
    "           X...........X",
    "           X..........X",
    "            X.........X",
    "            X.........X",
    "             X.......X",
    "             XXXXXXXXX",
    "", "", "", ""};

HINSTANCE Instance() {
  return g_instance ? static_cast<HINSTANCE>(g_instance) : GetModuleHandleA(nullptr);
}

// A cursor from 32 art rows; AND plane 1 keeps the screen, XOR plane 1 turns a kept pixel white.
HCURSOR CursorFromArt(const char* const* rows, int hot_x, int hot_y) {
  BYTE and_plane[kSize * kSize / 8];
  BYTE xor_plane[kSize * kSize / 8];
  memset(and_plane, 0xFF, sizeof and_plane);
  memset(xor_plane, 0x00, sizeof xor_plane);
  for (int y = 0; y < kSize; ++y) {
    size_t length = strlen(rows[y]);
    for (int x = 0; x < kSize && static_cast<size_t>(x) < length; ++x) {
      char c = rows[y][x];
      if (c == ' ') continue;
      BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      int index = y * (kSize / 8) + x / 8;
      and_plane[index] = static_cast<BYTE>(and_plane[index] & ~bit);
      if (c == '.') xor_plane[index] |= bit;
    }
  }
  return CreateCursor(Instance(), hot_x, hot_y, kSize, kSize, and_plane, xor_plane);
}

float DistanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  float cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

}  // namespace

void* KDI_CreateFingerPointCursor() { return CursorFromArt(kFingerPoint, 13, 9); }

// An eyedropper lying from its tip at the hot spot (8, 23) up to a rubber bulb at the top right.
void* KDI_CreateSamplePipetCursor() {
  static char art[kSize][kSize + 1];
  const char* rows[kSize];
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      float px = static_cast<float>(x), py = static_cast<float>(y);
      float tube = DistanceToSegment(px, py, 9.0f, 22.0f, 19.0f, 12.0f);
      float bulb = std::hypot(px - 22.5f, py - 8.5f);
      char c = ' ';
      if (tube <= 2.0f) c = 'X';
      if (tube <= 0.9f) c = '.';
      if (bulb <= 4.5f) c = 'X';
      art[y][x] = c;
    }
    art[y][kSize] = '\0';
    rows[y] = art[y];
  }
  art[23][8] = 'X';
  return CursorFromArt(rows, 8, 23);
}

// The window icon: a blue tile with a white K, 32x32 with alpha.
void* KDI_CreateHostIcon() {
  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof header;
  header.bV5Width = kSize;
  header.bV5Height = -kSize;  // top-down
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) return nullptr;

  uint32_t* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // Rounded tile: distance outside the inner rectangle 6..26.
      float ox = px < 6.0f ? 6.0f - px : (px > 26.0f ? px - 26.0f : 0.0f);
      float oy = py < 6.0f ? 6.0f - py : (py > 26.0f ? py - 26.0f : 0.0f);
      bool inside = std::hypot(ox, oy) <= 5.5f;
      float stroke = DistanceToSegment(px, py, 11.0f, 7.0f, 11.0f, 25.0f);
      float upper = DistanceToSegment(px, py, 12.0f, 16.0f, 22.0f, 7.0f);
      float lower = DistanceToSegment(px, py, 14.0f, 15.0f, 22.0f, 25.0f);
      bool letter = stroke <= 1.8f || upper <= 1.8f || lower <= 1.8f;
      uint32_t shade = static_cast<uint32_t>(0x90 + 3 * (kSize - y));
      uint32_t pixel = 0;
      if (inside) pixel = letter ? 0xFFFFFFFFu : (0xFF000000u | (0x20u << 16) | (0x50u << 8) | shade);
      pixels[y * kSize + x] = pixel;
    }
  }
  // The alpha channel shapes the icon; the mask only has to be defined.
  static const BYTE kOpaqueMask[kSize * kSize / 8] = {};
  HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, kOpaqueMask);
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}
