// PNG through libpng, from and to memory.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/image_memory.h"
#include "kalde/resources.h"

// Decodes a whole PNG into bitmap->pixels (32-bit, in the given pixel order) and sets width,
// height, has_alpha and reloadable. A failed decode leaves no pixels behind.
bool KDI_DecodePng(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order);

// Reads only the header: width, height and the flags; pixels stay empty.
bool KDI_ReadPngSize(Bitmap* bitmap, const uint8_t* data, size_t size);

// Appends an 8-bit RGBA PNG of the pixels (rows top to bottom, `width` pixels apart) to `out`.
bool KDI_EncodePng(const uint32_t* pixels, int32_t width, int32_t height, int32_t pixel_order,
                   ByteBuffer* out);
