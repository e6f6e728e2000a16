// Pictures through the image loader's memory entry, as LoadImage and GetImageInfo decode a file;
// the build names the format with FUZZ_IMAGE_NAME ("fuzz.png", "fuzz.jpg" or "fuzz.tga").
#include <stdint.h>

#include <initializer_list>

#include "image/image_loader.h"
#include "image/image_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool info_only : {true, false}) {
    Bitmap bitmap = {};
    KDI_DecodeImageMemory(&bitmap, FUZZ_IMAGE_NAME, data, size, int32_t(size & 1), info_only);
    if (bitmap.pixels) {
      // Every decoded pixel must be inside the buffer the decoder claims.
      volatile uint32_t last = bitmap.pixels[size_t(bitmap.width) * bitmap.height - 1];
      (void)last;
    }
    KDI_FreePixels(bitmap.pixels);
  }
  return 0;
}
