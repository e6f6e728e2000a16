// One frame of the main loop.
#pragma once

#include <stdint.h>

// Runs one frame with the milliseconds elapsed since the previous one; main thread only.
void KDI_Frame(uint32_t elapsed_ms);
