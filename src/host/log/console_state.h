// The console's state, shared by its input handling and its drawing (log/console.h is the
// interface the rest of the host uses). Guarded by the main thread: events and drawing run there.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "log/console.h"

struct ConsoleState {
  bool shown = false;          // target state; the slide follows it
  float slide = 0.0f;          // 0 hidden to 1 fully shown
  float cursor_phase = 0.0f;   // 0 to 1, drives the cursor blink
  int32_t scroll_offset = 0;   // lines scrolled back from the newest, never negative
  char line[kKdConsoleLineSize] = "";
  int32_t cursor = 0;          // insertion point, 0 to the line's length
  std::vector<std::string> history;
  int32_t history_index = 0;
  bool browsing = false;       // the line being edited when browsing began is the last entry
  bool paste_latched = false;  // pasted during this Control press
};

ConsoleState& KDI_Console();

// Keeps the offset within 0 and the number of matching lines less those the panel shows.
void KDI_ClampConsoleScroll(int32_t matching_lines, int32_t visible_lines);
