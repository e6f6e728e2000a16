// Bitmap sequence files (".bms") from bytes, frames and atlas included.
#include <stdint.h>

#include "image/bitmap_sequence_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bitmap sequence = {};
  if (KDI_ParseBitmapSequence(&sequence, "fuzz.bms", data, size, int32_t(size & 1))) {
    for (int32_t i = 0; i < sequence.frame_count; ++i) {
      volatile float rate = sequence.frames[i].frame_rate;
      (void)rate;
    }
  }
  KDI_FreeSequenceFramesAndAtlas(&sequence);
  return 0;
}
