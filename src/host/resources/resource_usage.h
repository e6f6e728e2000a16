// What the loaded bitmaps, sounds and fonts cost in memory: the estimates the developer overlay
// graphs (values 2001 to 2005 of the input state table) and the resource usage report printed to
// the log. Both are reached through the extension calls "RefreshMemUsageEstimates" and
// "ListResourceUsage".
#pragma once

#include <stdint.h>

enum {
  KD_VALUE_MEM_SYSTEM = 2001,       // decoded pixels of bitmaps and font pages
  KD_VALUE_MEM_GPU = 2002,          // textures of bitmaps and fonts at their texture sizes
  KD_VALUE_MEM_GPU_EXACT = 2003,    // the same at the pictures' own sizes (no power-of-two rounding)
  KD_VALUE_MEM_SOUNDS = 2004,       // sound data, music (over 4 MB) left out
  KD_VALUE_MEM_TOTAL = 2005         // 2001 + 2002 + 2004
};

// Sounds larger than this are taken to be streamed music and not counted.
constexpr int64_t kKdLargestCountedSound = 4194304;

void KDI_RefreshMemUsageEstimates();
void KDI_ListResourceUsage();

// The extension call handler for both names (null answer); registered at start-up.
const char* KDI_ResourceUsageCall(const char* name, const char* argument);
