/*
 * Adds up what the named bitmaps, fonts and sounds in g_core cost in memory, either as five
 * numbers for the state table or as a printed report with a ranking. Both paths walk the same
 * three tables and share the cost helpers, so their sums follow the same rules. Each table is read
 * under its own registry mutex, released before the next is taken, so the totals are not one
 * snapshot across the tables. Byte sums stay 64-bit until they are stored or ranked.
 */
#include "resources/resource_usage.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/mutexes.h"
#include "log/print.h"

namespace {

constexpr int32_t kMaxRanked = 50;
constexpr double kBytesPerKb = 1024.0;

// What one record costs, in bytes.
struct Cost {
  int64_t system = 0;   // decoded pixels kept
  int64_t texture = 0;  // the renderer's texture
  int64_t exact = 0;    // the texture at the picture's own size
  // Decides whether a bitmap enters the ranking; a ready texture with no size still counts as one.
  bool has_texture = false;
  // Copied for the bitmap report even when the texture is not ready; FontCost leaves both at 0.
  int32_t texture_width = 0, texture_height = 0;
};

// Four bytes per pixel, so 256x128 gives 131072 bytes (128.0KB). The 64-bit parameters keep the
// product from overflowing 32 bits, and a zero or negative side gives 0.
int64_t Bytes(int64_t width, int64_t height) { return width > 0 && height > 0 ? width * height * 4 : 0; }

// The size of the pixel buffer: source_width/height when they differ from the
// drawn size, else the drawn size (0 stands for "the same").
int64_t ExactBytes(const Bitmap& bitmap) {
  // Each side falls back on its own: source 300x0 with drawn size 256x200 is counted as 300x200,
  // 240000 bytes.
  int64_t width = bitmap.source_width > 0 ? bitmap.source_width : bitmap.width;
  int64_t height = bitmap.source_height > 0 ? bitmap.source_height : bitmap.height;
  return Bytes(width, height);
}

// System memory comes from the bitmap's own pixels in both branches and is not multiplied by the
// frame count. Texture memory depends on how the frames are stored.
Cost BitmapCost(const Bitmap& bitmap) {
  Cost cost;
  if (bitmap.pixels) cost.system = Bytes(bitmap.width, bitmap.height);
  bool sequence = bitmap.frames && bitmap.frame_count > 0;
  if (sequence && bitmap.atlas) {
    // Every frame lives in the atlas's one texture.
    const Bitmap& atlas = *bitmap.atlas;
    cost.has_texture = atlas.hw.ready != 0;
    cost.texture_width = atlas.hw.texture_width;
    cost.texture_height = atlas.hw.texture_height;
    if (cost.has_texture) {
      cost.texture = Bytes(atlas.hw.texture_width, atlas.hw.texture_height);
      cost.exact = ExactBytes(atlas);
    }
    return cost;
  }
  // Without an atlas each frame is counted as a texture of this record's size: 8 frames at 64x64
  // give 16384 * 8 = 131072 bytes. A bitmap that is no sequence counts once.
  int64_t frames = sequence ? bitmap.frame_count : 1;
  cost.has_texture = bitmap.hw.ready != 0;
  cost.texture_width = bitmap.hw.texture_width;
  cost.texture_height = bitmap.hw.texture_height;
  if (cost.has_texture) {
    cost.texture = Bytes(bitmap.hw.texture_width, bitmap.hw.texture_height) * frames;
    cost.exact = ExactBytes(bitmap) * frames;
  }
  return cost;
}

// A font costs what its one atlas page costs. The exact size uses the page's drawn size directly,
// without the source size that ExactBytes prefers.
Cost FontCost(const Font& font) {
  Cost cost;
  const Bitmap& page = font.atlas;
  if (page.pixels) cost.system = Bytes(page.width, page.height);
  cost.has_texture = page.hw.ready != 0;
  if (cost.has_texture) {
    cost.texture = Bytes(page.hw.texture_width, page.hw.texture_height);
    cost.exact = Bytes(page.width, page.height);
  }
  return cost;
}

// A sound's data, 0 for music (too large to be an effect).
int64_t CountedSoundBytes(const Sound& sound) {
  // A negative size counts as 0. The limit itself is still counted: 4194304 stays, 4194305 becomes
  // 0.
  int64_t size = sound.memory_size > 0 ? sound.memory_size : 0;
  return size > kKdLargestCountedSound ? 0 : size;
}

// Brings a table's count into 0..limit so the loops stay inside the array: -3 gives 0, and 300
// with a limit of 256 gives 256.
int32_t Used(int32_t count, int32_t limit) { return count < limit ? (count > 0 ? count : 0) : limit; }

int32_t Clamped(int64_t bytes) { return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes); }

double Kb(int64_t bytes) { return static_cast<double>(bytes) / kBytesPerKb; }

struct Ranked {
  const char* type;
  int32_t size;
  int32_t width, height;
  // A copy, because the ranking is printed after the registry mutexes are released, when a
  // record's own name may already be freed.
  std::string name;
};

}  // namespace

void KDI_RefreshMemUsageEstimates() {
  int64_t system = 0, gpu = 0, exact = 0, sounds = 0;
  {
    EngineMutexScope registry(KD_MUTEX_GET_BITMAP);
    for (int32_t i = 0; i < Used(g_core.bitmap_count, KD_MAX_BITMAPS); ++i) {
      const Bitmap& bitmap = g_core.bitmaps[i];
      // A record without a name is an empty position; the walk goes on, since used ones may follow
      // it.
      if (!bitmap.name) continue;
      Cost cost = BitmapCost(bitmap);
      system += cost.system;
      gpu += cost.texture;
      exact += cost.exact;
    }
  }
  {
    EngineMutexScope registry(KD_MUTEX_GET_FONT);
    for (int32_t i = 0; i < Used(g_core.font_count, KD_MAX_FONTS); ++i) {
      const Font& font = g_core.fonts[i];
      if (!font.name) continue;
      Cost cost = FontCost(font);
      system += cost.system;
      gpu += cost.texture;
      exact += cost.exact;
    }
  }
  {
    EngineMutexScope registry(KD_MUTEX_GET_SOUND);
    for (int32_t i = 0; i < Used(g_core.sound_count, KD_MAX_SOUNDS); ++i)
      if (g_core.sounds[i].name) sounds += CountedSoundBytes(g_core.sounds[i]);
  }
  g_core.keys[KD_VALUE_MEM_SYSTEM] = Clamped(system);
  g_core.keys[KD_VALUE_MEM_GPU] = Clamped(gpu);
  g_core.keys[KD_VALUE_MEM_GPU_EXACT] = Clamped(exact);
  g_core.keys[KD_VALUE_MEM_SOUNDS] = Clamped(sounds);
  // Summed from the 64-bit values, not the clamped ones. The exact size is left out because it
  // measures the same textures a second time.
  g_core.keys[KD_VALUE_MEM_TOTAL] = Clamped(system + gpu + sounds);
}

void KDI_ListResourceUsage() {
  std::vector<Ranked> ranking;
  KD_PrintEx(KD_LOG_SYSTEM, "Listing Resource Usage.\n");

  KD_PrintEx(KD_LOG_SYSTEM, "\nBitmaps:\n");
  int64_t bitmaps_total = 0;
  {
    EngineMutexScope registry(KD_MUTEX_GET_BITMAP);
    for (int32_t i = 0; i < Used(g_core.bitmap_count, KD_MAX_BITMAPS); ++i) {
      const Bitmap& bitmap = g_core.bitmaps[i];
      if (!bitmap.name) continue;
      Cost cost = BitmapCost(bitmap);
      // Without pixels the system cost is 0, so the other format leaves that column out.
      if (bitmap.pixels) {
        KD_PrintEx(KD_LOG_SYSTEM,
                   "Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB "
                   "gpumem=%.1fKB texture=%dx%d\n",
                   static_cast<int>(i), static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), bitmap.name,
                   static_cast<int>(bitmap.ref_count), Kb(cost.system), Kb(cost.texture),
                   static_cast<int>(cost.texture_width), static_cast<int>(cost.texture_height));
      } else {
        KD_PrintEx(KD_LOG_SYSTEM, "Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d\n", static_cast<int>(i),
                   static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), bitmap.name,
                   static_cast<int>(bitmap.ref_count), Kb(cost.texture), static_cast<int>(cost.texture_width),
                   static_cast<int>(cost.texture_height));
      }
      bitmaps_total += cost.system + cost.texture;
      // A bitmap without a ready texture stays out of the ranking, though its pixels are already
      // in the total above.
      if (cost.has_texture)
        ranking.push_back({"GFX", Clamped(cost.system + cost.texture), bitmap.width, bitmap.height, bitmap.name});
    }
  }

  KD_PrintEx(KD_LOG_SYSTEM, "\nSounds:");
  int64_t sounds_total = 0;
  {
    EngineMutexScope registry(KD_MUTEX_GET_SOUND);
    for (int32_t i = 0; i < Used(g_core.sound_count, KD_MAX_SOUNDS); ++i) {
      const Sound& sound = g_core.sounds[i];
      if (!sound.name) continue;
      // The line below prints the real size even for music; only the total and the ranking use the
      // counted size, so music ranks at 0KB.
      int64_t size = sound.memory_size > 0 ? sound.memory_size : 0;
      KD_PrintEx(KD_LOG_SYSTEM, "Sound #%.3d '%s' sysmem=%.1fKB\n", static_cast<int>(i), sound.name, Kb(size));
      if (size > kKdLargestCountedSound)
        KD_PrintEx(KD_LOG_SYSTEM, "Assuming Sound #%.3d '%s' is music and not counting its memory\n",
                   static_cast<int>(i), sound.name);
      int64_t counted = CountedSoundBytes(sound);
      sounds_total += counted;
      ranking.push_back({"SND", Clamped(counted), 0, 0, sound.name});
    }
  }

  KD_PrintEx(KD_LOG_SYSTEM, "\nFonts:");
  int64_t fonts_total = 0;
  {
    EngineMutexScope registry(KD_MUTEX_GET_FONT);
    for (int32_t i = 0; i < Used(g_core.font_count, KD_MAX_FONTS); ++i) {
      const Font& font = g_core.fonts[i];
      if (!font.name) continue;
      Cost cost = FontCost(font);
      if (font.atlas.pixels) {
        KD_PrintEx(KD_LOG_SYSTEM, "Font #%.3d '%s' sysmem=%.1fKB gpumem=%.1fKB \n", static_cast<int>(i), font.name,
                   Kb(cost.system), Kb(cost.texture));
      } else {
        KD_PrintEx(KD_LOG_SYSTEM, "Font #%.3d '%s' gpumem=%.1fKB \n", static_cast<int>(i), font.name, Kb(cost.texture));
      }
      fonts_total += cost.system + cost.texture;
      ranking.push_back({"FNT", Clamped(cost.system + cost.texture), 0, 0, font.name});
    }
  }

  KD_PrintEx(KD_LOG_SYSTEM, "Total %.1fKB allocated for bitmaps in (system+gpu) memory.\n", Kb(bitmaps_total));
  KD_PrintEx(KD_LOG_SYSTEM, "Total %.1fKB allocated for sounds in system memory.\n", Kb(sounds_total));
  KD_PrintEx(KD_LOG_SYSTEM, "Total %.1fKB allocated for fonts in (system+gpu) memory.\n", Kb(fonts_total));
  KD_PrintEx(KD_LOG_SYSTEM, "Total %.1fKB allocated for all resources.\n",
             Kb(bitmaps_total + sounds_total + fonts_total));
  KD_PrintEx(KD_LOG_SYSTEM, "KALDE state size is %.1fKB.\n", Kb(static_cast<int64_t>(sizeof(EngineCore))));

  // Largest first; equal sizes keep the order they were added in: bitmaps, sounds, fonts, each by
  // position.
  std::stable_sort(ranking.begin(), ranking.end(), [](const Ranked& a, const Ranked& b) { return a.size > b.size; });
  int32_t shown = static_cast<int32_t>(std::min<size_t>(ranking.size(), kMaxRanked));
  KD_PrintEx(KD_LOG_SYSTEM, "\nTOP%d Memory Hogs\n", static_cast<int>(shown));
  for (int32_t i = 0; i < shown; ++i) {
    const Ranked& entry = ranking[static_cast<size_t>(i)];
    // Sounds and fonts were added with width 0, which selects the format without dimensions.
    if (entry.width != 0) {
      KD_PrintEx(KD_LOG_SYSTEM, "#%.3d %s %.0fKB %dx%d %s\n", static_cast<int>(i + 1), entry.type, Kb(entry.size),
                 static_cast<int>(entry.width), static_cast<int>(entry.height), entry.name.c_str());
    } else {
      KD_PrintEx(KD_LOG_SYSTEM, "#%.3d %s %.0fKB %s\n", static_cast<int>(i + 1), entry.type, Kb(entry.size),
                 entry.name.c_str());
    }
  }
}

// The answer is null whether or not the name matched, so a caller cannot tell an unknown name from
// a completed call.
const char* KDI_ResourceUsageCall(const char* name, const char* argument) {
  (void)argument;
  if (!name) return nullptr;
  if (strcmp(name, "RefreshMemUsageEstimates") == 0) KDI_RefreshMemUsageEstimates();
  if (strcmp(name, "ListResourceUsage") == 0) KDI_ListResourceUsage();
  return nullptr;
}
