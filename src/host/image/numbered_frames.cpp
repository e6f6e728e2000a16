#include "image/numbered_frames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/image_file_access.h"
#include "image/image_loader.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

constexpr int32_t kGapTolerance = 5;
constexpr int32_t kGapToleranceAfterGap = 100;
constexpr size_t kNameSize = 512;

bool FrameFileExists(const char* pattern, int32_t number, char* name) {
  return KDI_FormatFrameFileName(name, kNameSize, pattern, number) && KDI_ImageFileExists(name);
}

}  // namespace

bool KDI_FormatFrameFileName(char* out, size_t out_size, const char* pattern, int32_t number) {
  if (!out || out_size == 0) return false;
  out[0] = '\0';
  const char* star = pattern ? strchr(pattern, '*') : nullptr;
  if (!star || number < 0 || number > 9999) return false;
  size_t head = size_t(star - pattern), tail = strlen(star + 1);
  if (head + 4 + tail + 1 > out_size) return false;
  memcpy(out, pattern, head);
  snprintf(out + head, 5, "%.4d", int(number));
  memcpy(out + head + 4, star + 1, tail + 1);
  return true;
}

bool KDI_LoadNumberedFrameFiles(Bitmap* sequence, const char* pattern) {
  if (!sequence) return true;
  char name[kNameSize];
  int32_t first = -1, count = 0, missing = 0, tolerance = kGapTolerance;
  for (int32_t number = 0; number <= kLastFrameNumber; ++number) {
    if (FrameFileExists(pattern, number, name)) {
      if (first < 0) first = number;
      if (missing > 0) tolerance = kGapToleranceAfterGap;
      missing = 0;
      ++count;
    } else if (first >= 0 && ++missing > tolerance) {
      break;
    }
  }
  sequence->frames = nullptr;
  sequence->frame_count = 0;
  if (count == 0) {
    KD_PrintPopup(KD_LOG_WARNING, "Bitmap files '%s' not found.", pattern ? pattern : "(null)");
    return true;
  }
  Bitmap* frames = static_cast<Bitmap*>(calloc(size_t(count), sizeof(Bitmap)));
  if (!frames) {
    KD_PrintEx(KD_LOG_WARNING, "Out of memory for %d frames of '%s'.\n", count, pattern);
    return true;
  }
  sequence->frames = frames;
  sequence->frame_count = count;
  ImageLoader* loader = KDI_GetImageLoader();
  int32_t loaded = 0;
  for (int32_t number = first; number <= kLastFrameNumber && loaded < count; ++number) {
    if (!FrameFileExists(pattern, number, name)) continue;
    Bitmap* frame = &frames[loaded++];
    loader->LoadImage(frame, name);
    frame->name = strdup(name);
    frame->frame_number = number;
    frame->frame_rate = 30.0f;
  }
  return true;
}
