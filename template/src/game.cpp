// @TITLE@: a sprite that sways in the window and walks with the arrow keys or a gamepad, a greeting
// in the game's own font below it, and a hint in the engine's built-in font. Escape (or the pad's
// Back button) quits.
//
// The host loads this library (prog.dll), calls KD_GetProgramInterface once to learn who the game
// is and which functions to call, then calls OnInit, OnUpdate and OnDraw every frame, OnEvent for
// input, and OnExit at the end. Everything the game asks of the engine goes through the kd table.
#include <kalde/gamepad.h>  // the codes of the gamepad plug-in inp_pad.dll (named in res/prog.xml)
#include <kalde/kalde.h>
#include <kalde/input_codes.h>  // KEY_ESCAPE, MOUSE_X, ...

#include <cmath>
#include <cstring>

namespace {

ProgramInterface* g_program = nullptr;
KdTable* kd = nullptr;  // the engine's operations, handed over by the host

Bitmap* g_hero = nullptr;  // res/sprites/hero.png
Font* g_title = nullptr;   // res/fonts/title.mft
Font* g_small = nullptr;   // the engine's built-in font
float g_seconds = 0.0f;
float g_hero_x = 0.0f, g_hero_y = 0.0f;  // the hero's offset from the centre

kd_bool OnInit() {
  kd = g_program->kd;
  // Names are relative to the resource folder; the extension may be left out for pictures.
  // Each load counts one reference, given back in OnExit.
  g_hero = kd->KD_LoadBitmap("sprites/hero", CACHE_GPUMEM);
  g_title = kd->LoadFont("fonts/title.mft");
  g_small = kd->GetFont("!BUILTIN_FONT");  // the engine's own: never counted, never released
  // A missing file still gives a record (the name stays registered), so ask whether it loaded.
  if (!KdBitmapLoaded(g_hero)) kd->PrintEx(KD_LOG_ERROR, "@TITLE@: res/sprites/hero.png is missing");
  if (!KdFontLoaded(g_title)) kd->PrintEx(KD_LOG_ERROR, "@TITLE@: res/fonts/title.mft is missing");
  return 1;
}

void OnExit() {
  // Give back what OnInit took; the host reports anything still held when the game ends.
  if (g_hero) kd->ReleaseBitmap(g_hero);
  if (g_title) kd->ReleaseFont(g_title);
}

// Arrow keys (Windows virtual-key codes 37 to 40: non-zero while held) or the first gamepad's
// left stick (-1..1, y up) and D-pad.
void OnUpdate(float elapsed_seconds) {
  g_seconds += elapsed_seconds;
  float dx = kd->GetAxis(KD_PAD_CODE(0, KD_PAD_LEFT_X));
  float dy = -kd->GetAxis(KD_PAD_CODE(0, KD_PAD_LEFT_Y));
  if (kd->GetKey(37) || kd->GetKey(KD_PAD_CODE(0, KD_PAD_DPAD_LEFT))) dx = -1.0f;
  if (kd->GetKey(39) || kd->GetKey(KD_PAD_CODE(0, KD_PAD_DPAD_RIGHT))) dx = 1.0f;
  if (kd->GetKey(38) || kd->GetKey(KD_PAD_CODE(0, KD_PAD_DPAD_UP))) dy = -1.0f;
  if (kd->GetKey(40) || kd->GetKey(KD_PAD_CODE(0, KD_PAD_DPAD_DOWN))) dy = 1.0f;
  g_hero_x = std::fmax(-300.0f, std::fmin(300.0f, g_hero_x + dx * 250.0f * elapsed_seconds));
  g_hero_y = std::fmax(-200.0f, std::fmin(120.0f, g_hero_y + dy * 250.0f * elapsed_seconds));
  if (kd->GetKey(KD_PAD_CODE(0, KD_PAD_BACK)) & 1) kd->Quit();  // bit 0: pressed since the last read
}

void OnDraw(float) {
  const float width = static_cast<float>(g_program->parameters.width);
  const float height = static_cast<float>(g_program->parameters.height);
  const float centre_x = width * 0.5f;
  const float centre_y = height * 0.5f;

  kd->Clear(0.08f, 0.1f, 0.18f);
  kd->SetColor(1, 1, 1);
  kd->SetAlpha(1);
  // Turned about its centre and drawn three times its size.
  if (g_hero)
    kd->DrawBitmapRotated(g_hero, centre_x + g_hero_x, centre_y + g_hero_y, 0.15f * std::sin(g_seconds * 2.0f), 3.0f);

  kd->SetTextWidth(0);  // no wrapping (the box starts 0 wide: a word per line)
  kd->SetTextFlags(KD_TEXT_CENTER);
  if (g_title) kd->PrintText(g_title, centre_x, centre_y + 110.0f, "Hello from @TITLE@!");
  kd->SetColor(0.7f, 0.75f, 0.85f);
  if (g_small) kd->PrintText(g_small, centre_x, height - 30.0f, "Arrow keys or a gamepad walk; Escape quits");
  kd->SetTextFlags(0);
}

int32_t OnEvent(ProgramEvent event) {
  if (event.type == KD_EVENT_KEY_DOWN && event.input.index == KEY_ESCAPE) kd->Quit();
  return 0;
}

}  // namespace

// The one export the host looks for. It fills the host's record and answers non-zero.
extern "C" __declspec(dllexport) kd_bool KD_GetProgramInterface(ProgramInterface* program, int32_t) {
  g_program = program;
  program->interface_version = KD_INTERFACE_VERSION;
  strncpy(program->id, "@ID@", sizeof program->id - 1);
  strncpy(program->title, "@TITLE@", sizeof program->title - 1);
  strncpy(program->version, "1.0.0", sizeof program->version - 1);
  strncpy(program->developer_name, "@DEVELOPER@", sizeof program->developer_name - 1);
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
