// The info page of the developer overlay: what the host knows about the device, how the game was
// booted, the program's sizes and identity, and the system.
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/resolution.h"
#include "data/platform_ids.h"
#include "data/system_info.h"
#include "draw/draw.h"
#include "font/text.h"
#include "log/console.h"
#include "log/console_overlay.h"

namespace {

// Lays out a page of text in four fixed columns on a dark band across the top of the screen. For
// each column a function reads the global state and returns finished strings, which a shared
// routine draws under a heading. Nothing is kept between calls, so the page shows the values of
// the moment it is drawn. The band and separators go down first, since the text is drawn over
// them.
constexpr float kBandHeight = 210.0f;
constexpr float kColumnX[] = {5.0f, 205.0f, 405.0f, 605.0f};
constexpr float kSeparatorX[] = {190.0f, 390.0f, 590.0f};
constexpr float kTop = 5.0f;
constexpr float kSeparatorHeight = 200.0f;
constexpr float kGrey = 0.7f;

// The attribute lets the compiler check arguments against the format. It stands on a separate
// declaration because GCC doesn't accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Output is cut at 255 characters and still terminated; the return copies it into a string
  // before the local buffer goes away.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The column indexes kColumnX, so it must be 0 to 3. With a line height of 16 the heading stands
// at y = 5 and the lines at 26, 42 and so on; long lines are neither wrapped nor clipped here.
void DrawColumn(Font* font, float line_height, int column, const char* heading, const std::vector<std::string>& lines) {
  float x = kColumnX[column];
  KD_SetColor(1.0f, 1.0f, 1.0f);
  KD_SetAlpha(1.0f);
  KDI_DrawText(font, x, kTop, heading);
  KD_SetColor(kGrey, kGrey, kGrey);
  float y = kTop + line_height + 5.0f;
  for (const std::string& line : lines) {
    KDI_DrawText(font, x, y, line.c_str());
    y += line_height;
  }
}

std::vector<std::string> DeviceLines() {
  return {Format("Screen: %dx%d", static_cast<int>(g_screen.native_width), static_cast<int>(g_screen.native_height)),
          Format("Desktop: %dx%d", static_cast<int>(g_screen.desktop_width), static_cast<int>(g_screen.desktop_height)),
          g_screen.native_fixed ? "Fixed resolution" : "Free resolution",
          Format("Orientation: %s", KDI_OrientationName(static_cast<int32_t>(g_screen.native_orientation)))};
}

std::vector<std::string> BootLines() {
  // These are the requested settings, kept apart from the program's current and validated sizes in
  // the next column.
  const ProgramParameters& requested = g_core.requested;
  std::vector<std::string> lines = {Format("Screen: %dx%d (%s)", static_cast<int>(requested.width),
                                           static_cast<int>(requested.height),
                                           requested.windowed ? "window" : "fullscreen")};
  if (g_core.autoscale) {
    lines.push_back("Autoscaling");
    lines.push_back(Format("Scale X %.3f", g_core.autoscale_scale_x));
    lines.push_back(Format("Scale Y %.3f", g_core.autoscale_scale_y));
    lines.push_back(Format("Offset X %.3f", g_core.autoscale_offset_x));
    lines.push_back(Format("Offset Y %.3f", g_core.autoscale_offset_y));
  } else {
    lines.push_back("Not autoscaling");
  }
  return lines;
}

std::vector<std::string> ProgramLines() {
  const ProgramInterface* program = g_program;
  // Without a program the list is empty, and the column shows just its heading.
  if (!program) return {};
  const ProgramParameters& parameters = program->parameters;
  return {Format("Current size %dx%d", static_cast<int>(parameters.width), static_cast<int>(parameters.height)),
          Format("Ref size %dx%d", static_cast<int>(parameters.reference_width),
                 static_cast<int>(parameters.reference_height)),
          Format("Validated size %dx%d", static_cast<int>(g_render_parameters.width),
                 static_cast<int>(g_render_parameters.height)),
          Format("Title: %.*s", static_cast<int>(sizeof program->title), program->title),
          Format("Version: %.*s", static_cast<int>(sizeof program->version), program->version)};
}

std::vector<std::string> SystemLines() {
  return {Format("Transform Stack index %d", static_cast<int>(g_core.transform_top)),
          Format("Native platform: %s", KDI_PlatformName(g_system_info.platformId)),
          Format("OS version: %.*s / %.*s", static_cast<int>(sizeof g_system_info.osName), g_system_info.osName,
                 static_cast<int>(sizeof g_system_info.osVersion), g_system_info.osVersion)};
}

}  // namespace

void KDI_DrawInfoPage() {
  Font* font = KDI_ConsoleFont();
  float line_height = KDI_ConsoleLineHeight(font);
  // Alpha blending has to be on before the band is drawn, so that its 0.8 alpha lets the picture
  // show through.
  KD_SetBlendMode(BLEND_ALPHA);
  KD_SetColor(0.0f, 0.0f, 0.0f);
  KD_SetAlpha(0.8f);
  KD_DrawRect(0.0f, 0.0f, static_cast<float>(g_screen.native_width), kBandHeight);
  KD_SetColor(kGrey, kGrey, kGrey);
  KD_SetAlpha(1.0f);
  for (float x : kSeparatorX) KD_DrawRect(x, kTop, 1.0f, kSeparatorHeight);
  DrawColumn(font, line_height, 0, "Device Info:", DeviceLines());
  DrawColumn(font, line_height, 1, "Boot Settings:", BootLines());
  DrawColumn(font, line_height, 2, "Program:", ProgramLines());
  DrawColumn(font, line_height, 3, "System:", SystemLines());
  // DrawColumn leaves the colour grey but the alpha at 1, so only the colour has to be set back to
  // white.
  KD_SetColor(1.0f, 1.0f, 1.0f);
}
