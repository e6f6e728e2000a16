/*
 * Builds an animation from picture files whose names differ only in a four-digit number. A first
 * pass probes the numbers in ascending order and collects those that exist, and a second loads
 * each one into its own frame. Both passes form names with the same function, so a file found by
 * the scan is loaded under the same name.
 */
#include "image/numbered_frames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image_file_access.h"
#include "image/image_loader.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

constexpr int32_t kGapTolerance = 5;
constexpr int32_t kGapToleranceAfterGap = 100;
constexpr size_t kNameSize = 512;

// `name` must hold kNameSize bytes. A pattern without a star fails for every number, so the scan
// finds nothing.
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
  // Four digits plus the terminator: "walk-*.png" has head 5 and tail 4 and needs 14 bytes.
  if (head + 4 + tail + 1 > out_size) return false;
  memcpy(out, pattern, head);
  snprintf(out + head, 5, "%.4d", int(number));
  // Overwrites the terminator snprintf left after the digits and copies the pattern's own.
  memcpy(out + head + 4, star + 1, tail + 1);
  return true;
}

bool KDI_LoadNumberedFrameFiles(Bitmap* sequence, const char* pattern) {
  if (!sequence) return true;
  char name[kNameSize];
  // The numbers found by the scan, so loading does not probe each file a second time.
  std::vector<int32_t> numbers;
  int32_t missing = 0, tolerance = kGapTolerance;
  for (int32_t number = 0; number <= kLastFrameNumber; ++number) {
    if (FrameFileExists(pattern, number, name)) {
      if (missing > 0) tolerance = kGapToleranceAfterGap;
      missing = 0;
      numbers.push_back(number);
    } else if (!numbers.empty() && ++missing > tolerance) {
      break;
    }
  }
  int32_t count = int32_t(numbers.size());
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
  for (int32_t i = 0; i < count; ++i) {
    int32_t number = numbers[size_t(i)];
    KDI_FormatFrameFileName(name, kNameSize, pattern, number);
    Bitmap* frame = &frames[i];
    // The result is not checked, so a file that fails to load still keeps its frame, name and
    // number.
    loader->LoadImage(frame, name);
    // A copy, because the next round reuses the buffer.
    frame->name = strdup(name);
    frame->frame_number = number;
    frame->frame_rate = 30.0f;
  }
  return true;
}
