// Choosing the display size from the configured list against the desktop and the renderer's
// modes, and the program's requests for other display parameters.
#include "core/resolution.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"
#include "data/platform_ids.h"
#include "log/print.h"

namespace {

// Lists this long are taken for garbage and ignored; only the first entries are considered.
constexpr size_t kMaxListLength = 512;
// Size of the entry array on the stack of KDI_SelectOptimalResolution. Parsing stops there, so a
// 33rd entry is never looked at.
constexpr int kMaxEntries = 32;
// Room a window needs beside its client area on the desktop: frame, caption, task bar.
constexpr int32_t kWindowFrameWidth = 50;
// With both margins, a 1920x1080 desktop takes windows up to 1870x1010.
constexpr int32_t kWindowFrameHeight = 70;
// Aspect ratios closer than this count as the same.
constexpr double kAspectTolerance = 0.03;

int32_t g_failed_display_requests = 0;

// One item of the configured list. For a native entry width and height are 0, and the selection
// passes put the device's size in their place.
struct ResolutionEntry {
  bool native;  // "*": the device's own screen size
  int32_t width;
  int32_t height;
};

// Splits the list at its commas and returns the number of entries written; the array must have
// room for kMaxEntries. "1280x720, *" gives {false, 1280, 720} and {true, 0, 0}. An empty item,
// such as the one after a trailing comma, becomes 0x0 and is skipped later for having no area.
int ParseEntries(const char* list, ResolutionEntry* entries) {
  if (!list || strlen(list) >= kMaxListLength) return 0;
  int count = 0;
  const char* cursor = list;
  while (count < kMaxEntries) {
    while (*cursor == ' ') ++cursor;
    const char* end = strchr(cursor, ',');
    ResolutionEntry& entry = entries[count];
    entry.native = *cursor == '*';
    entry.width = static_cast<int32_t>(atoi(cursor));
    // The search for 'x' ends at this item's comma. In "800,640x480" the first entry becomes 800x0
    // instead of borrowing the 480 of its neighbour.
    const char* x = static_cast<const char*>(memchr(cursor, 'x', end ? static_cast<size_t>(end - cursor) : strlen(cursor)));
    entry.height = x ? static_cast<int32_t>(atoi(x + 1)) : 0;
    ++count;
    if (!end) break;
    cursor = end + 1;
  }
  return count;
}

// Multiplied in 64 bits so that large sizes cannot overflow. A result of 0 also serves as the mark
// for "no size".
int64_t Area(int32_t width, int32_t height) { return static_cast<int64_t>(width) * height; }

bool DesktopKnown() { return g_screen.desktop_width > 0 && g_screen.desktop_height > 0; }

// Reads the part after the first slash, matching upper case exactly: 0 small, 1 medium, 2 large, 3
// when the suffix is absent or different.
int32_t SizeClassOfVariant(const char* variant) {
  const char* slash = strchr(variant, '/');
  if (!slash) return 3;
  if (!strcmp(slash + 1, "SMALL")) return 0;
  if (!strcmp(slash + 1, "MEDIUM")) return 1;
  if (!strcmp(slash + 1, "LARGE")) return 2;
  return 3;
}

// A typical screen of the platform a forced variant stands for.
void VariantFallbackSize(const char* variant, int32_t* width, int32_t* height) {
  // Only class 0 is told apart below, so a variant without a size suffix gets the larger screen:
  // 1024x768 rather than 960x640 on iOS.
  int32_t size_class = SizeClassOfVariant(variant);
  int32_t w = 800, h = 600;
  switch (KDI_PlatformFromVariantId(variant)) {
    case KD_PLATFORM_IOS:
      if (size_class != 0) { w = 1024; h = 768; } else { w = 960; h = 640; }
      break;
    case KD_PLATFORM_BADA:
    case KD_PLATFORM_WINDOWS_PHONE: w = 800; h = 480; break;
    case KD_PLATFORM_ANDROID: w = 854; h = 480; break;
    case KD_PLATFORM_QT: w = 640; h = 360; break;
    case KD_PLATFORM_WEBOS:
      if (size_class != 0) { w = 1024; h = 768; } else { w = 480; h = 320; }
      break;
    case KD_PLATFORM_QNX: w = 1024; h = 600; break;
    case KD_PLATFORM_PSP: w = 480; h = 272; break;
    case KD_PLATFORM_PS_VITA: w = 960; h = 544; break;
    case KD_PLATFORM_WINDOWS:
    case KD_PLATFORM_MAC:
    case KD_PLATFORM_LINUX:
    case KD_PLATFORM_WINDOWS_RT: w = 1280; h = 720; break;
    default: break;
  }
  *width = w;
  *height = h;
}

void ReferenceSize(int32_t* width, int32_t* height) {
  const ProgramParameters& parameters = KDI_ActiveParameters();
  *width = parameters.reference_width;
  *height = parameters.reference_height;
}

// The size "*" stands for when the device has not told its screen size.
void NativeFallbackSize(int32_t* width, int32_t* height) {
  if (g_core.forced_variant) {
    VariantFallbackSize(g_core.forced_variant, width, height);
    if (*width < 1 || *height < 1) ReferenceSize(width, height);
  } else {
    ReferenceSize(width, height);
  }
  KD_Print("Device screen size not set. Using typical fallback resolution %dx%d.", static_cast<int>(*width),
           static_cast<int>(*height));
}

// Changes the requested parameters only. The display itself follows when a reinitialisation is
// applied.
void Select(int32_t width, int32_t height) {
  KD_Print("Selected %dx%d.", static_cast<int>(width), static_cast<int>(height));
  g_core.requested.width = width;
  g_core.requested.height = height;
}

// The entry whose aspect ratio is closest to the desktop's, among the usable ones.
bool SelectByAspect(const ResolutionEntry* entries, int count, kd_bool windowed) {
  // Needs a known desktop size, which the caller checks first; a height of 0 would make this ratio
  // meaningless.
  double desktop = static_cast<double>(g_screen.desktop_width) / g_screen.desktop_height;
  KD_Print("Trying to find resolution with matching aspect ratio (%.2f)", desktop);
  double best_aspect = 10000.0;
  int32_t best_width = 0, best_height = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    // An unknown native size has no area and is skipped here. The typical fallback sizes are used
    // only in the second pass of KDI_SelectOptimalResolution.
    int32_t width = entries[i].native ? g_screen.native_width : entries[i].width;
    int32_t height = entries[i].native ? g_screen.native_height : entries[i].height;
    if (Area(width, height) <= 0) continue;
    double aspect = static_cast<double>(width) / height;
    KD_Print("Trying %dx%d (aspect %.2f vs desktop %.2f)\n", static_cast<int>(width), static_cast<int>(height), aspect,
             desktop);
    // The first usable entry is taken whatever its shape. A later one must be closer to the
    // desktop and also differ from the best so far by more than the tolerance, so list order
    // decides between near equals. On a 1920x1080 desktop (1.778), 1366x768 (1.779) replaces
    // 1024x768 (1.333), but a following 1280x720 (1.778) does not replace 1366x768.
    bool better = !found || (fabs(best_aspect - desktop) > fabs(aspect - desktop) &&
                             fabs(best_aspect - aspect) > kAspectTolerance);
    if (better && KDI_IsDisplayModeUsable(width, height, windowed)) {
      found = true;
      best_aspect = aspect;
      best_width = width;
      best_height = height;
    }
  }
  if (!found) return false;
  KD_Print("Closest supported aspect ratio is %dx%d (aspect %.2f vs desktop %.2f)\n", static_cast<int>(best_width),
           static_cast<int>(best_height), best_aspect, desktop);
  Select(best_width, best_height);
  return true;
}

}  // namespace

// The order of the tests matters: forced settings win before the desktop or the renderer is asked.
// A window on a desktop of unknown size falls through to the renderer's mode list.
bool KDI_IsDisplayModeUsable(int32_t width, int32_t height, kd_bool windowed) {
  if (g_core.forced_variant) return true;
  if (g_core.force_resolution && width == g_core.forced_width && height == g_core.forced_height) return true;
  if (windowed && DesktopKnown())
    return width <= g_screen.desktop_width - kWindowFrameWidth && height <= g_screen.desktop_height - kWindowFrameHeight;
  RendImp* renderer = g_rendimp;
  if (!renderer || !renderer->IsResolutionSupported(width, height)) return false;
  KD_PrintEx(KD_LOG_SYSTEM, "Requested resolution %dx%d (windowed=%d) is supported.\n", static_cast<int>(width),
             static_cast<int>(height), windowed ? 1 : 0);
  return true;
}

// Tries the closest aspect ratio first, then the first usable entry in list order, and last, for
// windows only, the smallest entry. The chosen size ends up in g_core.requested.
bool KDI_SelectOptimalResolution(kd_bool windowed, bool forcing) {
  const char* list = g_core.supported_resolutions;
  if (!list || !list[0]) return false;
  ResolutionEntry entries[kMaxEntries];
  int count = ParseEntries(list, entries);

  KD_Print("Selecting optimal resolution for %s %s\n", windowed ? "windowed" : "fullscreen", forcing ? "(forcing)" : "");
  KD_Print("Desktop size %dx%d.\n", static_cast<int>(g_screen.desktop_width), static_cast<int>(g_screen.desktop_height));
  // Written before a size is found and left so on failure, which is why KD_RequestDisplayChange
  // restores the requested parameters after a refusal.
  g_core.requested.windowed = windowed ? 1 : 0;
  // Forcing skips the aspect pass and the usability test, so the first entry with an area is
  // selected.
  if (g_core.forced_variant) forcing = true;

  if (!forcing && DesktopKnown() && SelectByAspect(entries, count, windowed)) return true;

  KD_Print("Trying to find any resolution.");
  int32_t smallest_width = 0, smallest_height = 0;
  for (int i = 0; i < count; ++i) {
    int32_t width = entries[i].width, height = entries[i].height;
    if (entries[i].native) {
      width = g_screen.native_width;
      height = g_screen.native_height;
      if (width < 1 || height < 1) NativeFallbackSize(&width, &height);
    }
    if (Area(width, height) <= 0) continue;
    KD_Print("Trying %dx%d\n", static_cast<int>(width), static_cast<int>(height));
    // Remembers the smallest entry even if it proves unusable, for the last resort below. An area
    // of 0 means none has been seen yet.
    if (Area(smallest_width, smallest_height) == 0 || Area(width, height) < Area(smallest_width, smallest_height)) {
      smallest_width = width;
      smallest_height = height;
    }
    if (forcing || KDI_IsDisplayModeUsable(width, height, windowed)) {
      Select(width, height);
      return true;
    }
  }

  // Reached when no entry passed the usability test. On an 800x600 desktop windows may be at most
  // 750x530, so the list "1024x768,800x600" ends here with 800x600. Full screen has no such last
  // resort, since the renderer must support the mode.
  KD_Print("Trying to select the smallest possible resolution.");
  // A list without a single valid entry has no smallest size: that is no selection, not 0x0.
  if (windowed && DesktopKnown() && Area(smallest_width, smallest_height) > 0) {
    Select(smallest_width, smallest_height);
    return true;
  }
  KD_PrintEx(KD_LOG_WARNING, "No resolution found in KDI_SelectOptimalResolution!");
  return false;
}

void KDI_RestoreRequestedParameters() {
  if (!g_program) return;
  g_core.requested.width = g_render_parameters.width;
  g_core.requested.height = g_render_parameters.height;
  g_core.requested.windowed = g_render_parameters.windowed;
}

int32_t KDI_FailedDisplayRequests() { return g_failed_display_requests; }

// A return of 1 means the change is queued, not done: KDI_ApplyPendingReinit carries it out later.
// Unless all resolutions are allowed for windows, the size asked for is replaced by one selected
// from the list.
kd_bool KD_RequestDisplayChange(ProgramParameters parameters) {
  if (!g_program || !g_rendimp) return 0;
  // The whole structure is taken over, because KDI_ApplyPendingReinit also reads other fields from
  // it, such as no_sound.
  g_core.requested = parameters;
  KD_PrintEx(KD_LOG_SYSTEM, "Attempting to reinitialize with parameters: %dx%d windowed=%d\n",
             static_cast<int>(parameters.width), static_cast<int>(parameters.height), parameters.windowed ? 1 : 0);

  // The window gets exactly the size asked for, without consulting the list or the desktop.
  if (parameters.windowed && g_core.allow_all_resolutions) {
    KD_PrintEx(KD_LOG_SYSTEM, "Allowing all resolutions.\n");
    g_core.reinit_requested = 1;
    return 1;
  }

  // A refused selection must not leave its request behind for the next reinitialisation.
  if (!KDI_SelectOptimalResolution(parameters.windowed, false)) {
    KDI_RestoreRequestedParameters();
    return 0;
  }
  KD_Print("Selected resolution %dx%d\n", static_cast<int>(g_core.requested.width),
           static_cast<int>(g_core.requested.height));
  // Success alone does not prove the size usable: the smallest-window last resort selects without
  // that test, so it is made here.
  bool usable = KDI_IsDisplayModeUsable(g_core.requested.width, g_core.requested.height, g_core.requested.windowed);
  if (!usable) {
    g_core.requested.windowed = 1;
    if (KDI_SelectOptimalResolution(1, false))
      usable = KDI_IsDisplayModeUsable(g_core.requested.width, g_core.requested.height, 1);
  }
  if (!usable) {
    KD_PrintEx(KD_LOG_WARNING, "Requested resolution %dx%d (windowed=%d) not available.\n",
               static_cast<int>(g_core.requested.width), static_cast<int>(g_core.requested.height),
               g_core.requested.windowed ? 1 : 0);
    ++g_failed_display_requests;
    KDI_RestoreRequestedParameters();
    g_core.reinit_requested = 0;
    return 0;
  }
  // An accepted selection ends the run of refusals counted above.
  g_failed_display_requests = 0;
  g_core.reinit_requested = 1;
  return 1;
}
