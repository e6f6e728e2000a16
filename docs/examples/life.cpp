// The whole life of a game: binding, the five callbacks and quitting. This file is a complete
// program library; the guide shows it in parts.
#include <cstring>

#include "guide_examples.h"

KdTable* kd = nullptr;

// guide:begin callbacks
static ProgramInterface* g_program = nullptr;
static Bitmap* g_player = nullptr;
static float g_x = 100.0f;

static kd_bool OnInit() {
  kd = g_program->kd;  // set by the host before OnInit
  g_player = kd->KD_LoadBitmap("sprites/player", CACHE_GPUMEM);  // res://sprites/player.png
  return 1;  // 0 reports a failed start: frames still run, but OnExit is never called
}

static void OnUpdate(float elapsed_seconds) {
  // Game logic: move by time, not by frames, so the speed is the same at any frame rate.
  if (kd->GetKey(KEY_RIGHT)) g_x += 200.0f * elapsed_seconds;  // held (kalde/input_codes.h)
  if (kd->GetKey(KEY_LEFT)) g_x -= 200.0f * elapsed_seconds;
}

static void OnDraw(float) {
  kd->Clear(0.1f, 0.1f, 0.2f);
  kd->DrawBitmap(g_player, g_x, 300.0f);
}

static int32_t OnEvent(ProgramEvent event) {
  switch (event.type) {
    case KD_EVENT_KEY_DOWN:
      if (event.input.index == KEY_ESCAPE) kd->Quit();  // this frame is the last
      break;
    case KD_EVENT_CLOSE_REQUESTED:
      return 0;  // KD_EVENT_REFUSE_CLOSE would keep the window open
  }
  return 0;
}

static void OnExit() {
  kd->ReleaseBitmap(g_player);  // every reference loaded is given back
}
// guide:end

// guide:begin binding
extern "C" __declspec(dllexport) kd_bool KD_GetProgramInterface(ProgramInterface* program, int32_t) {
  g_program = program;  // the host owns the record; it lives as long as the game
  program->interface_version = KD_INTERFACE_VERSION;
  strncpy(program->id, "my_game", sizeof program->id - 1);
  strncpy(program->title, "My Game", sizeof program->title - 1);
  strncpy(program->version, "1.0.0", sizeof program->version - 1);
  strncpy(program->developer_name, "My Studio", sizeof program->developer_name - 1);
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
// guide:end
