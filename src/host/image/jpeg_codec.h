// JPEG through libjpeg-turbo, from and to memory.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/image_memory.h"
#include "kalde/resources.h"

// Decodes a whole JPEG into bitmap->pixels in the given pixel order (alpha 255) and sets width and
// height; has_alpha is cleared. Colour, greyscale and CMYK pictures decode; anything the library
// refuses, a picture too large or data that end before the picture does fail with no pixels.
bool KDI_DecodeJpeg(Bitmap* bitmap, const uint8_t* data, size_t size, int32_t pixel_order);

// Reads only the header for width and height.
bool KDI_GetImageDimensionsJPG(Bitmap* bitmap, const uint8_t* data, size_t size);

// Appends a baseline JPEG of the pixels at the given quality (clamped to 1..100) to `out`.
// A library error returns false; it never ends the process.
bool KDI_EncodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t pixel_order,
                    int32_t quality, ByteBuffer* out);
