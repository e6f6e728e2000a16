/*
 * msvc_game.dll: a game built by clang for the MSVC object convention from the public headers
 * alone, with no C runtime, as a game maker's smallest program library is. It records what it
 * does and what comes back (tag "game", see no_crt.h):
 *   KD_GetProgramInterface  "identity ..." (its id is "msvc-game-<process id>", unique per run)
 *   OnInit   the kd table and its own record; reads "msvc_data.txt" through kd; sets key 1500 and
 *            axis 1501 (read back, and read by the render plug-in straight from the core); loads
 *            the bitmap "msvc_picture", the sound "beep" and the shader "msvc_plain"
 *   update 1 finds its window among the thread's windows and posts itself the key K down and up;
 *            plays the sound and drives the sound pass-throughs and the music
 *   OnDraw   clears to (0.2, 0.4, 0.6) and draws: the bitmap at (100, 100) in white, a yellow
 *            rectangle at (300, 200) 50x40, a cyan line, an indexed magenta triangle and the bitmap
 *            through the shader at (560, 60); the third draw asks for the screenshot
 *            "res://msvc_shot.png"
 *   quits once both key events came and six frames were drawn (or after 600 updates without them),
 *   and OnExit releases the bitmap and the sound.
 */
#include <kalde/kalde.h>

#include "no_crt.h"

extern "C" {
typedef int(__stdcall* EnumWindowsFn)(void* window, intptr_t argument);
__declspec(dllimport) int __stdcall EnumThreadWindows(uint32_t thread, EnumWindowsFn visit, intptr_t argument);
__declspec(dllimport) int __stdcall GetClassNameA(void* window, char* name, int size);
__declspec(dllimport) int __stdcall PostMessageA(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
}

namespace {

using msvc_abi::Line;
using msvc_abi::Write;

const uint32_t kKeyDownMessage = 0x0100;
const uint32_t kKeyUpMessage = 0x0101;
const int32_t kKeyK = 'K';
const int32_t kStateKey = 1500;
const int32_t kStateAxis = 1501;
const int32_t kDrawsBeforeQuit = 6;
const int32_t kScreenshotDraw = 3;
const int32_t kUpdatesWithoutKeys = 600;

ProgramInterface* g_program = nullptr;
KdTable* g_kd = nullptr;
Bitmap* g_bitmap = nullptr;
Sound* g_sound = nullptr;
Shader* g_shader = nullptr;
void* g_window = nullptr;
int32_t g_updates = 0;
int32_t g_draws = 0;
bool g_key_down = false;
bool g_key_up = false;

Line Game(const char* what) { return Line("game ", what); }

int __stdcall FindGameWindow(void* window, intptr_t) {
  char name[64];
  if (GetClassNameA(window, name, sizeof name) > 0 && msvc_abi::SameText(name, "KaldeWindowClass")) {
    g_window = window;
    return 0;
  }
  return 1;
}

void ReadDataFile() {
  FileHandle* file = g_kd->OpenFile("msvc_data.txt", "rb");
  char text[64] = {};
  int32_t bytes = file ? g_kd->ReadFileBytes(text, sizeof text - 1, file) : -1;
  int32_t position = file ? g_kd->TellFile(file) : -1;
  int32_t closed = file ? g_kd->CloseFile(file) : -1;
  if (bytes < 0) bytes = 0;
  text[bytes] = '\0';
  Line line = Game("file text=");
  line << text << " bytes=";
  line.Int(bytes) << " tell=";
  line.Int(position) << " close=";
  Write(line.Int(closed));
}

kd_bool OnInit() {
  g_kd = g_program->kd;
  Line line = Game("init kd=");
  line.Pointer(g_kd) << " program=";
  line.Pointer(g_program) << " thread=";
  line.Int(g_kd->GetCurrentThreadId()) << " main=";
  line.Int(g_kd->IsMainThread()) << " time_runs=";
  Write(line.Int(g_kd->GetTime() < 600000u ? 1 : 0));
  g_kd->Print("MSVC game: %s %d %.2f %c\n", "text", 42, 0.5, 'z');

  ReadDataFile();

  g_kd->SetKey(kStateKey, 12345);
  int32_t axis_answer = g_kd->SetAxis(kStateAxis, 0.75f);
  line = Game("input key=");
  line.Int(g_kd->GetKey(kStateKey)) << " axis=";
  line.Float(g_kd->GetAxis(kStateAxis)) << " set_axis_answer=";
  Write(line.Int(axis_answer));

  g_bitmap = g_kd->GetBitmap("msvc_picture");
  line = Game("bitmap pointer=");
  line.Pointer(g_bitmap) << " size=";
  line.Int(g_bitmap ? g_bitmap->width : -1) << "x";
  Write(line.Int(g_bitmap ? g_bitmap->height : -1));

  g_sound = g_kd->GetSound("beep");
  Write(Game("sound pointer=").Pointer(g_sound));

  g_shader = g_kd->shaders ? g_kd->shaders->GetShader("msvc_plain") : nullptr;
  Write(Game("shader pointer=").Pointer(g_shader));
  return 1;
}

// The first update: the key presses go through the host's window, and the sound calls through kd
// to whatever sound plug-in the host runs.
void FirstUpdate() {
  EnumThreadWindows(GetCurrentThreadId(), FindGameWindow, 0);
  Write(Game("window ").Pointer(g_window));
  if (g_window) {
    PostMessageA(g_window, kKeyDownMessage, kKeyK, 1);
    PostMessageA(g_window, kKeyUpMessage, kKeyK, static_cast<intptr_t>(0xC0000001u));
  }

  KdSoundChannel channel = g_kd->KD_PlaySound(g_sound, 1.0f, 0.0f, 0.5f);
  g_kd->SetSoundVolume(channel, 0.25f);
  kd_bool playing = g_kd->IsSoundPlaying(channel);
  int32_t op15 = g_kd->GetSoundPosition(channel);
  g_kd->FadeSound(channel, 0.5f, 2.0f);
  g_kd->FadeOutSound(channel, 3.0f);
  g_kd->PlayMusic(g_sound, 0.8f, 2.0f);
  Sound* music = g_kd->GetPlayingMusic();
  kd_bool stopped = g_kd->StopMusic(1.0f);
  int32_t op6 = g_kd->SetSoundMasterVolume(7.0f);
  int32_t op19 = g_kd->SetMusicMasterVolume(-2.5f);
  Line line = Game("sound channel=");
  line.Int(channel) << " op14=";
  line.Int(playing) << " op15=";
  line.Int(op15) << " music=";
  line << (music == g_sound ? "beep" : "other") << " stopped=";
  line.Int(stopped) << " op6=";
  line.Int(op6) << " op19=";
  Write(line.Int(op19));
}

void OnUpdate(float) {
  ++g_updates;
  if (g_updates == 1) FirstUpdate();
  bool done = g_key_down && g_key_up && g_draws >= kDrawsBeforeQuit;
  if (!done && g_updates < kUpdatesWithoutKeys) return;
  if (!done) Write(Game("gave up waiting for the key events"));
  g_kd->Quit();
}

void OnDraw(float) {
  ++g_draws;
  g_kd->Clear(0.2f, 0.4f, 0.6f);
  g_kd->SetAlpha(1.0f);
  g_kd->SetColor(1.0f, 1.0f, 1.0f);
  g_kd->DrawBitmap(g_bitmap, 100.0f, 100.0f);
  g_kd->SetColor(1.0f, 1.0f, 0.0f);
  g_kd->DrawRect(300.0f, 200.0f, 50.0f, 40.0f);
  g_kd->SetColor(0.0f, 1.0f, 1.0f);
  g_kd->DrawLine(10.0f, 400.0f, 200.0f, 400.0f);

  const RenderVertex triangle[3] = {{600.0f, 440.0f, 0.5f, 0xFFFF00FFu, 0.0f, 0.0f},
                                    {630.0f, 440.0f, 0.5f, 0xFFFF00FFu, 0.0f, 0.0f},
                                    {600.0f, 470.0f, 0.5f, 0xFFFF00FFu, 0.0f, 0.0f}};
  const uint16_t indices[3] = {0, 1, 2};
  g_kd->DrawIndexedTriangles(nullptr, triangle, 3, indices, 3);

  if (g_shader) {
    g_kd->SetColor(1.0f, 1.0f, 1.0f);
    g_kd->shaders->SelectShader(g_shader);
    g_kd->shaders->DrawBitmapShaded(g_bitmap, 560.0f, 60.0f, 0.0f, 1.0f);
    g_kd->shaders->SelectShader(nullptr);
  }

  if (g_draws == kScreenshotDraw) {
    const char* answer = g_kd->ExtensionCall("Screenshot", "res://msvc_shot.png");
    Write(Game("screenshot ").Name(answer));
  }
}

int32_t OnEvent(ProgramEvent event) {
  Line line = Game("event ");
  line.Int(event.type);
  if (event.type == KD_EVENT_KEY_DOWN || event.type == KD_EVENT_KEY_UP) {
    line << " index=";
    line.Int(event.input.index) << " state=";
    line.Int(g_kd ? g_kd->GetKey(event.input.index) : -1);
    if (event.input.index == kKeyK) (event.type == KD_EVENT_KEY_DOWN ? g_key_down : g_key_up) = true;
  } else if (event.type == KD_EVENT_CHARACTER) {
    (line << " character=").Int(event.input.index & 0xFF);
  } else if (event.type == KD_EVENT_NAMED) {
    line << " " << static_cast<const char*>(event.ptr.args[0]) << " kd=";
    line.Pointer(event.ptr.args[3]);
  } else if (event.type == KD_EVENT_CHECK_PARAMETERS) {
    line << " kd=";
    line.Pointer(event.ptr.args[0]) << " parameters=";
    line.Pointer(event.ptr.args[1]);
  } else if (event.type == KD_EVENT_POINTER_MOVED || event.type == KD_EVENT_ACTIVATION) {
    return 0;  // depends on the desktop, not on the game
  }
  Write(line);
  return 0;
}

void OnExit() {
  g_kd->ReleaseBitmap(g_bitmap);
  g_kd->ReleaseSound(g_sound);
  Line line = Game("exit updates=");
  line.Int(g_updates) << " draws=";
  Write(line.Int(g_draws));
}

}  // namespace

extern "C" __declspec(dllexport) kd_bool KD_GetProgramInterface(ProgramInterface* program, int32_t host_version) {
  g_program = program;
  Line id("msvc-game-");
  id.Int(static_cast<int32_t>(GetCurrentProcessId()));
  msvc_abi::CopyText(program->id, sizeof program->id, id.Text());
  msvc_abi::CopyText(program->title, sizeof program->title, "MSVC ABI Game");
  msvc_abi::CopyText(program->version, sizeof program->version, "1.0.0");
  msvc_abi::CopyText(program->developer_name, sizeof program->developer_name, "KaldeBootTests");
  program->interface_version = KD_INTERFACE_VERSION;
  program->parameters.width = 640;
  program->parameters.height = 480;
  program->parameters.windowed = 1;
  program->parameters.reference_counting = 1;
  program->OnInit = OnInit;
  program->OnExit = OnExit;
  program->OnUpdate = OnUpdate;
  program->OnDraw = OnDraw;
  program->OnEvent = OnEvent;
  Line line = Game("identity id=");
  line << program->id << " host_version=";
  line.Int(host_version) << " record=";
  Write(line.Pointer(program));
  return 1;
}
