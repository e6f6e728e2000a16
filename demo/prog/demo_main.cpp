// The KALDE demo game: a showcase of what the engine draws and plays, one scene at a time or all
// at once. It opens on every scene together (each one shrunk onto the screen by a transform);
// Left/Right or 1-6 pick a scene, 0 goes back to all of them, Escape quits. On the command line,
// "--scene=N" opens on scene N (0: all), and "--tour" shows every scene for a moment, then all of
// them, and quits by itself. In developer mode the console (Tab) takes "scene N" as well.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "demo.h"

namespace demo {
namespace {

const Scene* const kScenes[] = {&kSpritesScene, &kAnimationScene, &kEffectsScene,
                                &kTransformsScene, &kTextScene, &kSoundScene};
constexpr int kSceneCount = sizeof kScenes / sizeof kScenes[0];
constexpr int kOverview = -1;
constexpr float kTourStepSeconds = 1.0f;


ProgramInterface* g_program = nullptr;
float g_seconds = 0.0f;
int g_frames = 0;
Font* g_font = nullptr;
Font* g_title_font = nullptr;
Font* g_serif_font = nullptr;
int g_current = 0;  // a scene index, or kOverview
bool g_touring = false;
float g_tour_clock = 0.0f;

void Show(int scene) {
  if (scene != kOverview) scene = (scene % kSceneCount + kSceneCount) % kSceneCount;
  g_current = scene;
  Kd()->Print("Demo: showing %s", scene == kOverview ? "every scene" : kScenes[scene]->title);
}

// The tour: every scene in turn, then the overview, then the end of the run.
void AdvanceTour(float elapsed_seconds) {
  g_tour_clock += elapsed_seconds;
  if (g_tour_clock < kTourStepSeconds) return;
  g_tour_clock = 0.0f;
  if (g_current == kOverview) {
    Kd()->Print("Demo: tour finished");
    Kd()->Quit();
  } else if (g_current + 1 < kSceneCount) {
    Show(g_current + 1);
  } else {
    Show(kOverview);
  }
}

kd_bool OnInit() {
  Kd()->Print("Demo: started at %dx%d", g_program->parameters.width, g_program->parameters.height);
  const char* command_line = g_program->parameters.command_line;
  g_touring = command_line && strstr(command_line, "--tour");
  g_font = Kd()->GetFont("!BUILTIN_FONT");
  g_title_font = Kd()->LoadFont("fonts/title");
  g_serif_font = Kd()->LoadFont("fonts/serif");
  for (const Scene* scene : kScenes)
    if (scene->load) scene->load();
  const char* first = command_line ? strstr(command_line, "--scene=") : nullptr;
  const int scene = first ? atoi(first + 8) : 0;
  Show(g_touring ? 0 : (scene >= 1 && scene <= kSceneCount ? scene - 1 : kOverview));
  return 1;
}

void OnExit() {
  Kd()->Print("Demo: %d frames in %.1f seconds", g_frames, g_seconds);
  for (const Scene* scene : kScenes)
    if (scene->unload) scene->unload();
  // The built-in font is shared with the engine's console and overlays, and GetFont counts a
  // record once: the demo keeps its hands off its count and releases only the fonts it loaded.
  for (Font** font : {&g_title_font, &g_serif_font}) {
    if (*font) Kd()->ReleaseFont(*font);  // LoadFont counted one reference for the demo
    *font = nullptr;
  }
}

void OnUpdate(float elapsed_seconds) {
  g_seconds += elapsed_seconds;
  ++g_frames;
  if (g_touring) AdvanceTour(elapsed_seconds);
}

void DrawScene(const Scene& scene, float x, float y, float scale) {
  float m[16];
  Placement(x, y, 0.0f, scale, m);
  SetSceneArea(x, y, scale);
  Kd()->PushTransform(m);
  ResetDrawing();
  scene.draw();
  ResetDrawing();
  Kd()->PopTransform();
  SetSceneArea(0, 0, 1);
}

void DrawOverview() {
  Kd()->Clear(0.05f, 0.06f, 0.1f);
  const float scale = 0.3f;
  for (int i = 0; i < kSceneCount; ++i) {
    const float x = 20.0f + (i % 3) * 260.0f, y = 80.0f + (i / 3) * 230.0f;
    float rgb[3];
    HueToColour(i * 1.1f, rgb);
    Panel(x - 2, y - 2, kWidth * scale + 4, kHeight * scale + 4, rgb[0] * 0.2f, rgb[1] * 0.2f, rgb[2] * 0.2f, 1.0f);
    DrawScene(*kScenes[i], x, y, scale);
    char title[64];
    snprintf(title, sizeof title, "%d  %s", i + 1, kScenes[i]->title);
    Label(x, y - 18.0f, 0, title);
  }
}

void DrawHeader(const char* title) {
  if (!g_font) return;
  ResetDrawing();
  // The engine's own frame-rate box (feature SHOW_FPS) sits in the top-left corner.
  Kd()->PrintText(TitleFont(), 56.0f, 6.0f, "|#FFFFFF|KALDE  |#FFD040|%s", title);
}

void DrawLegend() {
  Panel(0, kHeight - 44.0f, kWidth, 44.0f, 0.0f, 0.0f, 0.0f, 0.6f);
  const char* scene_keys = g_current == kOverview ? "" : kScenes[g_current]->keys;
  char legend[160];
  snprintf(legend, sizeof legend, "Left/Right or 1-6: scene    0: all at once    %s%sEsc: quit%s", scene_keys,
           *scene_keys ? "    " : "", g_touring ? "    (touring)" : "");
  Kd()->SetColor(1.0f, 1.0f, 0.75f);
  Label(kWidth * 0.5f, kHeight - 38.0f, 8, legend);
  Kd()->SetColor(0.7f, 0.75f, 0.8f);
  Label(kWidth * 0.5f, kHeight - 20.0f, 8,
        "Developer mode:  Tab: console (try \"scene 3\")    hold F1-F3, F6: overlays    F4: resource report");
  Kd()->SetColor(1, 1, 1);
}

void OnDraw(float) {
  // Render-target work first, outside any scene transform.
  for (int i = 0; i < kSceneCount; ++i)
    if ((g_current == kOverview || g_current == i) && kScenes[i]->prepare) kScenes[i]->prepare();

  char title[80];
  if (g_current == kOverview) {
    DrawOverview();
    snprintf(title, sizeof title, "every scene at once");
  } else {
    float rgb[3];
    HueToColour(g_current * 1.1f + g_seconds * 0.15f, rgb);
    Kd()->Clear(rgb[0] * 0.22f, rgb[1] * 0.22f, rgb[2] * 0.22f);
    DrawScene(*kScenes[g_current], 0, 0, 1);
    snprintf(title, sizeof title, "%d/%d  %s", g_current + 1, kSceneCount, kScenes[g_current]->title);
  }
  DrawHeader(title);
  DrawLegend();
  ResetDrawing();
}

void OnKey(int32_t key) {
  if (key == KEY_ESCAPE) {
    Kd()->Quit();
  } else if (key == KEY_RIGHT) {
    Show(g_current == kOverview ? 0 : g_current + 1);
  } else if (key == KEY_LEFT) {
    Show(g_current == kOverview ? kSceneCount - 1 : g_current - 1);
  } else if (key == KEY_0) {
    Show(kOverview);
  } else if (key >= KEY_1 && key < KEY_1 + kSceneCount) {
    Show(key - KEY_1);
  } else if (g_current != kOverview && kScenes[g_current]->key) {
    kScenes[g_current]->key(key);
  }
}

int32_t OnEvent(ProgramEvent event) {
  if (event.type == KD_EVENT_KEY_DOWN) OnKey(event.input.index);
  if (event.type == KD_EVENT_REDRAW_TARGET) EffectsTargetLost();
  // The console's "scene N" (0 for all at once).
  if (event.type == KD_EVENT_CONSOLE_COMMAND && event.ptr.args[0]) {
    const char* command = static_cast<const char*>(event.ptr.args[0]);
    if (strncmp(command, "scene ", 6) == 0) {
      int scene = atoi(command + 6);
      Show(scene == 0 ? kOverview : scene - 1);
      return 1;
    }
  }
  return 0;
}

}  // namespace

KdTable* Kd() { return g_program->kd; }
float Seconds() { return g_seconds; }
Font* TextFont() { return g_font; }
Font* TitleFont() { return g_title_font && g_title_font->line_height > 0 ? g_title_font : g_font; }
Font* SerifFont() { return g_serif_font && g_serif_font->line_height > 0 ? g_serif_font : g_font; }
bool Touring() { return g_touring; }

}  // namespace demo

extern "C" __declspec(dllexport) kd_bool KD_GetProgramInterface(ProgramInterface* program, int32_t) {
  using namespace demo;
  g_program = program;
  program->interface_version = KD_INTERFACE_VERSION;
  strncpy(program->id, "kalde_demo", sizeof program->id - 1);
  strncpy(program->title, "KALDE Demo (Left/Right or 1-6: scenes, 0: all at once, Esc: quit)", sizeof program->title - 1);
  strncpy(program->version, "1.1.0", sizeof program->version - 1);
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
