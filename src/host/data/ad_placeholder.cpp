/*
 * Answers the "ADS_" extension calls by keeping a single placeholder in file-level state, which
 * the drawing side reads through KDI_GetAdPlaceholder. Showing a banner or a full-screen
 * advertisement replaces the previous one, and hiding it frees its text, so pointers obtained
 * earlier must not be relied on after either call.
 */
#include "data/ad_placeholder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/engine.h"
#include "log/print.h"

namespace {

KdAdPlaceholder g_placeholder;
bool g_shown = false;

void Show(float x, float y, int32_t width, int32_t height, const char* text, bool full_screen) {
  // Frees the old text first; the pointer to it is overwritten next.
  KDI_ForgetAdPlaceholder();
  g_placeholder.name = strdup(text ? text : "");
  g_placeholder.x = x;
  g_placeholder.y = y;
  g_placeholder.width = width;
  g_placeholder.height = height;
  g_placeholder.close_on_click = full_screen ? 1 : 0;
  g_placeholder.clicked = 0;
  g_shown = true;
}

// "x, y, width, height, text": false when the four numbers are not there.
bool ShowBanner(const char* argument) {
  float x = 0, y = 0;
  int width = 0, height = 0, consumed = 0;
  // %n stores how far the scan got and is not counted in the 4. For "10, 20, 320, 50, Hello" the
  // rest is ", Hello", and the text becomes "Hello".
  if (!argument || sscanf(argument, " %f , %f , %d , %d %n", &x, &y, &width, &height, &consumed) != 4) return false;
  const char* text = argument + consumed;
  if (*text == ',') ++text;
  while (*text == ' ') ++text;
  Show(x, y, width, height, text, false);
  return true;
}

void ShowFullScreen(const char* text) {
  int32_t width = g_program ? g_program->parameters.width : g_core.display_width;
  int32_t height = g_program ? g_program->parameters.height : g_core.display_height;
  // Leaves a margin of 10 on each side: 800x600 gives 780x580 at (10, 10).
  Show(10.0f, 10.0f, width - 20, height - 20, text, true);
}

}  // namespace

KdAdPlaceholder* KDI_GetAdPlaceholder() { return g_shown ? &g_placeholder : nullptr; }

void KDI_ForgetAdPlaceholder() {
  free(g_placeholder.name);
  g_placeholder = KdAdPlaceholder();
  g_shown = false;
}

const char* KDI_AdExtensionCall(const char* name, const char* argument) {
  // A banner gives null here, as close_on_click is set only for full-screen placeholders.
  if (strcmp(name, "ADS_IsShowingFullscreenAd") == 0) return g_shown && g_placeholder.close_on_click ? "YES" : nullptr;
  KD_Print("ADS Ext: %s (%s)", name, argument ? argument : "");
  if (strcmp(name, "ADS_PreloadAd") == 0 || strcmp(name, "ADS_PreloadFullscreenAd") == 0) return "OK";
  if (strcmp(name, "ADS_ShowAd") == 0) {
    if (ShowBanner(argument)) return "OK";
    KD_PrintEx(KD_LOG_WARNING, "ADS_ShowAd needs 'x, y, width, height, text', got '%s'.\n", argument ? argument : "");
    return nullptr;
  }
  if (strcmp(name, "ADS_HideAd") == 0) {
    KDI_ForgetAdPlaceholder();
    return "OK";
  }
  if (strcmp(name, "ADS_ShowFullscreenAd") == 0) {
    ShowFullScreen(argument);
    return "OK";
  }
  return nullptr;
}
