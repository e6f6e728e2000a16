/*
 * Places bitmaps left to right on shelves of equal height and copies them into one atlas picture.
 * Pack resets the atlas record, measures the bitmaps and runs WalkShelves with an empty callback
 * to test candidate sizes. It then runs the same walk again with a callback that copies pixels and
 * stores texture coordinates. Because both walks take the same inputs, the second repeats the
 * placement that was tested. The two public functions differ in what happens when no size fits.
 */
#include "image/atlas_packer.h"

#include <cstdlib>
#include <cstring>

#include "image/image_memory.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

// The gap also runs along the atlas border, so a 28-pixel bitmap just fits a 32-pixel side: 2 + 28
// + 2.
constexpr int64_t kGap = 2;

int64_t WidthOf(const Bitmap* bitmap) { return bitmap->width > 0 ? bitmap->width : 0; }
int64_t HeightOf(const Bitmap* bitmap) { return bitmap->height > 0 ? bitmap->height : 0; }

// Zero stays zero, so an empty bitmap adds no area; 5 gives 8, and 8 stays 8.
int64_t PowerOfTwoAtLeast(int64_t x) {
  if (x <= 0) return 0;
  int64_t p = 1;
  while (p < x) p <<= 1;
  return p;
}

// Walks the shelves; calls place(index, x, y) for each bitmap. False when the bitmaps do not fit.
template <typename Place>
bool WalkShelves(Bitmap** bitmaps, int32_t count, int64_t shelf_height, int64_t width,
                 int64_t height, Place place) {
  int64_t x = kGap, y = kGap;
  for (int32_t i = 0; i < count; ++i) {
    int64_t w = WidthOf(bitmaps[i]);
    // The wrap below has already moved a bitmap that overran the shelf, so a width failure here
    // means it is too wide even for a fresh shelf.
    if (y + shelf_height + kGap > height || x + w + kGap > width) return false;
    place(i, x, y);
    x += w + kGap;
    // Looks ahead to the next bitmap. With width 32 and three 10-pixel bitmaps, x goes 2, 14, 26;
    // the third would need 26 + 10 + 2 = 38, so it starts a new shelf at x = 2.
    if (i + 1 < count && x + WidthOf(bitmaps[i + 1]) + kGap > width) {
      y += shelf_height + kGap;
      x = kGap;
    }
  }
  return true;
}

// The old name and pixels are freed first, so the record must come in zeroed or owning both on the
// heap. The lock is carried across the memset because it outlives the contents.
void SetUpAtlas(Bitmap* atlas) {
  KDI_FreePixels(atlas->pixels);
  free(atlas->name);
  EngineMutex* lock = atlas->lock;
  memset(atlas, 0, sizeof *atlas);
  atlas->name = strdup("");
  atlas->lock = lock;
  atlas->ref_count = 1;
  atlas->load_state = KD_LOAD_NOT_LOADED;
  atlas->pack_mode = NO_PADDING;
}

// Rows are read with the buffer's own width as stride and written with the atlas width. A bitmap
// without pixels leaves its place transparent.
void CopyInto(uint32_t* atlas_pixels, int64_t atlas_width, const Bitmap* bitmap, int64_t x,
              int64_t y) {
  if (!bitmap->pixels) return;
  // Copy what both the layout size and the bitmap's own buffer hold.
  int64_t buffer_width = KDI_PixelBufferWidth(bitmap), buffer_height = KDI_PixelBufferHeight(bitmap);
  int64_t w = WidthOf(bitmap) < buffer_width ? WidthOf(bitmap) : buffer_width;
  int64_t h = HeightOf(bitmap) < buffer_height ? HeightOf(bitmap) : buffer_height;
  for (int64_t row = 0; row < h; ++row)
    memcpy(atlas_pixels + (y + row) * atlas_width + x, bitmap->pixels + row * buffer_width,
           size_t(w) * 4);
}

}  // namespace

namespace {

bool Pack(Bitmap* atlas, Bitmap** bitmaps, int32_t count, bool end_process_when_too_large) {
  if (!atlas) return false;
  // Runs before the input checks, so a false result still leaves the atlas emptied.
  SetUpAtlas(atlas);
  if (!bitmaps || count <= 0) {
    KD_Print("WARNING: Failed to tile %d bitmaps into any atlas.\n", count);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!bitmaps[i]) {
      KD_PrintEx(KD_LOG_WARNING, "KDI_PackBitmaps got no bitmap at position %d.\n", i);
      return false;
    }
  }
  int64_t shelf_height = 0, total = 0, power_of_two_area = 0;
  for (int32_t i = 0; i < count; ++i) {
    int64_t w = WidthOf(bitmaps[i]), h = HeightOf(bitmaps[i]);
    if (h > shelf_height) shelf_height = h;
    total += w * h;
    power_of_two_area += PowerOfTwoAtLeast(w) * PowerOfTwoAtLeast(h);
  }

  // Starts at the largest permitted size, which any fitting candidate of equal or smaller area can
  // replace.
  int64_t best_width = 2048, best_height = 2048, best_area = best_width * best_height;
  bool found = false;
  // The first pass tries sides from 32 to 1024. The second, with sides from 64 to 2048, runs only
  // if the first found nothing, so a 2048 side is a last resort.
  for (int limit = 10; limit <= 11 && !found; ++limit) {
    for (int ey = limit - 5; ey <= limit; ++ey) {
      for (int ex = limit - 5; ex <= limit; ++ex) {
        int64_t width = int64_t(1) << ex, height = int64_t(1) << ey, area = width * height;
        if (area > best_area) continue;
        if (area == best_area) {
          // Of two sizes with the same area the squarer one wins.
          double ratio = double(width < height ? width : height) / double(width > height ? width : height);
          double best_ratio = double(best_width < best_height ? best_width : best_height) /
                              double(best_width > best_height ? best_width : best_height);
          // 128x32 and 64x64 both cover 4096 pixels; their ratios are 0.25 and 1, so 64x64
          // replaces 128x32 if it fits too. On equal ratios the later candidate wins.
          if (ratio < best_ratio) continue;
        }
        if (!WalkShelves(bitmaps, count, shelf_height, width, height,
                         [](int32_t, int64_t, int64_t) {}))
          continue;
        KD_Print("Fits into %dx%d (%d %% full)\n", int(width), int(height),
                 int(double(total) / double(area) * 100.0));
        best_width = width, best_height = height, best_area = area;
        found = true;
      }
    }
  }
  if (!found) {
    KD_PrintPopup(KD_LOG_WARNING,
                  "KDI_PackBitmaps unable to find large enough atlas size for %d bitmaps (first bm "
                  "size %dx%d). All bitmaps need to fit into 1024x1024 atlas for 100%% "
                  "cross-platform compatibility.",
                  count, bitmaps[0]->width, bitmaps[0]->height);
    if (end_process_when_too_large) exit(1);
    return false;
  }

  KD_Print("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)\n", int(best_width),
           int(best_height), double(power_of_two_area) / double(best_area));
  // Zeroed memory makes the gaps and uncovered places transparent without a separate clear.
  uint32_t* pixels = static_cast<uint32_t*>(calloc(size_t(best_area), 4));
  if (!pixels) {
    KD_PrintEx(KD_LOG_WARNING, "KDI_PackBitmaps out of memory for a %dx%d atlas.\n",
               int(best_width), int(best_height));
    return false;
  }
  atlas->width = int32_t(best_width);
  atlas->height = int32_t(best_height);
  atlas->pixels = pixels;
  // Gaps are transparent, so the atlas always carries alpha.
  atlas->flags |= KD_BITMAP_HAS_ALPHA;
  float fw = float(best_width), fh = float(best_height);
  WalkShelves(bitmaps, count, shelf_height, best_width, best_height,
              [&](int32_t i, int64_t x, int64_t y) {
                Bitmap* bitmap = bitmaps[i];
                CopyInto(pixels, best_width, bitmap, x, y);
                // Coordinates span the layout size and leave out the gap: a 28-pixel bitmap at x =
                // 2 in a 32-pixel atlas gets u0 = 2/32 = 0.0625 and u1 = 30/32 = 0.9375.
                bitmap->hw.u0 = float(x) / fw;
                bitmap->hw.v0 = float(y) / fh;
                bitmap->hw.u1 = float(x + WidthOf(bitmap)) / fw;
                bitmap->hw.v1 = float(y + HeightOf(bitmap)) / fh;
              });
  KD_Print("Successfully packed %d bitmaps into %dx%d atlas.\n", count, int(best_width),
           int(best_height));
  return true;
}

}  // namespace

bool KDI_PackBitmaps(Bitmap* atlas, Bitmap** bitmaps, int32_t count) { return Pack(atlas, bitmaps, count, true); }

bool KDI_TryPackBitmaps(Bitmap* atlas, Bitmap** bitmaps, int32_t count) { return Pack(atlas, bitmaps, count, false); }
