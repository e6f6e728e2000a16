// The advertisement placeholder that developer builds draw where a real advertisement would be
// shown; the extension calls "ADS_ShowAd", "ADS_ShowFullscreenAd" and "ADS_HideAd" set it up.
#pragma once

#include <stdint.h>

struct KdAdPlaceholder {
  char* name;              // text shown inside, or null
  float x, y;
  int32_t width, height;
  uint8_t close_on_click;  // a click removes it (full-screen placeholders)
  uint8_t clicked;         // set once the left button was seen down over a frame
};

// The placeholder being shown, or null.
KdAdPlaceholder* KDI_GetAdPlaceholder();
// Removes the placeholder (it is no longer drawn).
void KDI_ForgetAdPlaceholder();

// The "ADS_" extension calls of developer mode; null for names without an answer.
const char* KDI_AdExtensionCall(const char* name, const char* argument);
