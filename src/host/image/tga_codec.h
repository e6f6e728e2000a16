// TGA true-colour pictures (types 2 and 10, 24 and 32 bits), read and written by our own code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/image_memory.h"
#include "kalde/resources.h"

// Decodes into bitmap->pixels in the given pixel order; sets width, height, has_alpha and
// reloadable. Pixel data that end early fail the load; run-length data that would write past the
// picture stop there (an ERROR line) and the pixels decoded so far are kept.
bool KDI_DecodeTga(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order);

// Width and height from the header; pixels stay empty.
bool KDI_ReadTgaSize(Bitmap* bitmap, const uint8_t* data, size_t size);

// Appends an uncompressed 32-bit TGA (rows bottom to top, eight alpha bits) to `out`.
bool KDI_EncodeTga(const uint32_t* pixels, int32_t width, int32_t height, int32_t pixel_order,
                   ByteBuffer* out);
