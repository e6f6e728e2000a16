// Sequences from numbered picture files (walk-0000.png, walk-0001.png, ...).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kalde/resources.h"

// Highest frame number looked for.
constexpr int32_t kLastFrameNumber = 999;

// Writes the pattern with its first "*" replaced by the number as four digits. Every other
// character, "%" included, is copied as it stands. False when the pattern has no "*" or the
// name does not fit.
bool KDI_FormatFrameFileName(char* out, size_t out_size, const char* pattern, int32_t number);

// Counts the numbered files of the pattern (a gap of up to 5 missing numbers is bridged, up to
// 100 once a file has followed a gap), gives the sequence that many zero-filled frames and loads
// each file into the next frame (name, frame_number, frame_rate 30). The caller has released the
// sequence's previous frames and shows a frame afterwards. No file found: a popup, no frames.
// Always true.
bool KDI_LoadNumberedFrameFiles(Bitmap* sequence, const char* pattern);
