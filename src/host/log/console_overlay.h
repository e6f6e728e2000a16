// The developer console and information overlay drawn over the program's picture.
#pragma once

#include <stdint.h>

#include <vector>

// Each render pass, after the program and the letterbox were drawn and the screen transform
// was taken off: the frame rate, in developer mode the function-key pages, then the console.
void KDI_DrawConsoleOverlay(float dt);

// Forgets the frame count, the samples and the keys' press marks (a new run).
void KDI_ResetDeveloperOverlay();

// The frame rate the overlay shows (frames per second over the last 1.5 s or more).
float KDI_OverlayFrameRate();

// Memory samples for the F2 graph, in bytes, oldest first.
struct MemoryHistory {
  std::vector<int32_t> total, gpu, exact;
  int32_t peak_total = 0, peak_gpu = 0, peak_exact = 0;
  int32_t largest = 10 * 1048576;  // the graph's scale never shrinks below its largest sample
};

// Appends the current estimates (values 2005, 2002, 2003) unless the total stood still over the
// last four samples.
void KDI_SampleMemory(MemoryHistory& history);
// The memory graph over the whole area; drops the oldest samples once they no longer fit.
void KDI_DrawMemoryGraph(MemoryHistory& history, float width, float height);

// The frame times the F3 graph shows, in seconds.
struct FrameTimeRing {
  static constexpr int32_t kCapacity = 2048;
  float samples[kCapacity] = {};
  int32_t write = 0;
};
// Stores dt, draws the graph (newest sample at the left edge) and advances the ring.
void KDI_DrawFrameTimeGraph(FrameTimeRing& ring, float dt, float width);

// The info page (F6 or the feature SHOW_INFO): device, boot settings, program and system.
void KDI_DrawInfoPage();
