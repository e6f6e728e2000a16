// The KALDE demo game: a window whose clear colour cycles through the hues, with a few
// rectangles orbiting the centre. Escape quits.
#include <kalde/kalde.h>

#include <cmath>
#include <cstring>

namespace {

ProgramInterface* g_program = nullptr;
float g_seconds = 0.0f;
int g_frames = 0;

KdTable* Kd() { return g_program->kd; }

kd_bool OnInit() {
  Kd()->Print("Demo: started at %dx%d", g_program->parameters.width, g_program->parameters.height);
  return 1;
}

void OnExit() { Kd()->Print("Demo: %d frames in %.1f seconds", g_frames, g_seconds); }

void OnUpdate(float elapsed_seconds) {
  g_seconds += elapsed_seconds;
  ++g_frames;
}

// A smooth walk around the colour wheel, kept away from black so the picture is always lit.
void HueToColour(float hue, float* red, float* green, float* blue) {
  const float third = 2.0943951f;
  *red = 0.55f + 0.45f * std::sin(hue);
  *green = 0.55f + 0.45f * std::sin(hue + third);
  *blue = 0.55f + 0.45f * std::sin(hue + 2 * third);
}

void OnDraw(float) {
  float red, green, blue;
  HueToColour(g_seconds * 0.8f, &red, &green, &blue);
  Kd()->Clear(red * 0.5f, green * 0.5f, blue * 0.5f);

  const float centre_x = g_program->parameters.width * 0.5f;
  const float centre_y = g_program->parameters.height * 0.5f;
  for (int i = 0; i < 6; ++i) {
    float angle = g_seconds * 1.3f + i * 1.0471976f;
    HueToColour(g_seconds * 0.8f + 3.14159f + i * 0.5f, &red, &green, &blue);
    Kd()->SetColor(red, green, blue);
    Kd()->SetAlpha(1.0f);
    Kd()->DrawRect(centre_x + std::cos(angle) * 160.0f - 24.0f, centre_y + std::sin(angle) * 160.0f - 24.0f,
                   48.0f, 48.0f);
  }
}

int32_t OnEvent(ProgramEvent event) {
  if (event.type == KD_EVENT_KEY_DOWN && event.input.index == 27) Kd()->Quit();
  return 0;
}

}  // namespace

extern "C" __declspec(dllexport) kd_bool KD_GetProgramInterface(ProgramInterface* program, int32_t) {
  g_program = program;
  program->interface_version = KD_INTERFACE_VERSION;
  strncpy(program->id, "kalde_demo", sizeof program->id - 1);
  strncpy(program->title, "KALDE Demo", sizeof program->title - 1);
  strncpy(program->version, "1.0.0", sizeof program->version - 1);
  strncpy(program->developer_name, "KALDE", sizeof program->developer_name - 1);
  program->parameters.width = 800;
  program->parameters.height = 600;
  program->parameters.windowed = 1;
  program->parameters.reference_counting = 1;
  program->OnInit = OnInit;
  program->OnExit = OnExit;
  program->OnUpdate = OnUpdate;
  program->OnDraw = OnDraw;
  program->OnEvent = OnEvent;
  return 1;
}
