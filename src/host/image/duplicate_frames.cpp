/*
 * Compares the frames of a sequence pair by pair and links a repeated frame to an earlier one
 * through same_as. RemoveDuplicateFrames uses BitmapPixelsMatch for the comparison, then shortens
 * the links so that they lead directly to an unmarked frame. It changes only the links: a repeated
 * frame keeps its own pixels. The links are read when a sequence is saved, so this has to run
 * before that.
 */
#include "image/duplicate_frames.h"

#include <cstdlib>
#include <cstring>

#include "image/image_memory.h"
#include "kalde/log_level.h"
#include "log/print.h"

namespace {

// The byte difference scale: the float nearest 1/255.5.
constexpr float kUnitPerByte = 0.0039138943f;

}  // namespace

bool BitmapPixelsMatch(const Bitmap* a, const Bitmap* b, float tolerance) {
  if (!a || !b || !a->pixels || !b->pixels) {
    KD_PrintEx(KD_LOG_WARNING, "BitmapPixelsMatch got bad parameters.\n");
    return false;
  }
  if (a->width != b->width || a->height != b->height) return false;
  int32_t width = KDI_PixelBufferWidth(a), height = KDI_PixelBufferHeight(a);
  // Bitmaps with equal layout sizes can still have different buffers; without this check the byte
  // comparison could read past the smaller one.
  if (width != KDI_PixelBufferWidth(b) || height != KDI_PixelBufferHeight(b)) return false;
  if (tolerance >= 1.0f || width <= 0 || height <= 0) return true;
  size_t bytes = size_t(width) * size_t(height) * 4;
  if (memcmp(a->pixels, b->pixels, bytes) == 0) return true;

  const uint8_t* pa = reinterpret_cast<const uint8_t*>(a->pixels);
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(b->pixels);
  float sum = 0.0f;
  for (size_t i = 0; i < bytes; ++i) {
    float difference = float(abs(int(pa[i]) - int(pb[i]))) * kUnitPerByte;
    // At the duplicate tolerance of 3/255, about 0.01176, a byte difference of 3 gives 0.01174 and
    // passes, while 4 gives 0.01566 and fails.
    if (difference > tolerance) return false;
    sum += difference;
  }
  if (sum > 0.0f) KD_Print("Total difference is %d units\n", int(sum * 255.0f));
  return true;
}

void RemoveDuplicateFrames(Bitmap* sequence) {
  if (!sequence || !sequence->frames || sequence->frame_count <= 0) return;
  KD_Print("Optimizing sequence '%s'...\n", KDI_BitmapNameForLog(sequence));
  Bitmap* frames = sequence->frames;
  int32_t count = sequence->frame_count;
  double bytes_saved = 0.0;
  for (int32_t i = count - 1; i >= 1; --i) {
    // Starting at 0 links the frame to its earliest match.
    for (int32_t j = 0; j < i; ++j) {
      if (!frames[i].pixels || !frames[j].pixels) continue;
      if (!BitmapPixelsMatch(&frames[i], &frames[j], kDuplicateFrameTolerance)) continue;
      KD_Print("Frames #%.4d and #%.4d match.\n", i, j);
      frames[i].same_as = &frames[j];
      bytes_saved += double(frames[i].width) * frames[i].height * 4;
      break;
    }
  }
  // A frame may have matched one that later matched an even earlier frame; point it at the end
  // of the chain, the frame that is packed. Earlier frames are resolved first.
  for (int32_t i = 1; i < count; ++i) {
    // Matching is not transitive: for bytes 10, 13 and 16, frame 2 matches frame 1 but not frame
    // 0, and frame 1 matches frame 0. One step then moves frame 2 to frame 0, since frame 1 is
    // already resolved.
    Bitmap* original = frames[i].same_as;
    if (original && original->same_as) frames[i].same_as = original->same_as;
  }
  if (bytes_saved > 0.0)
    KD_Print("Saved %.2fMB by removing similar frames from sequence %s.\n",
             bytes_saved / 1048576.0, KDI_BitmapNameForLog(sequence));
}
