// Bytes of the C heap in use, counted at every malloc, calloc, realloc and free of the benchmark
// program: its own code, the host library, libpng and zlib alike. The link wraps those four
// functions (-Wl,--wrap=...), so the count sees what a decode really holds, temporary blocks
// included.
#pragma once

#include <stddef.h>

namespace heap_meter {

// Forgets the highest count so far: the next Peak() is measured from the bytes in use now.
void ResetPeak();
// The highest number of bytes in use since ResetPeak, above what was in use then.
size_t Peak();

}  // namespace heap_meter
