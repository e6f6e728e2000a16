// One short example per area of the kd table, as the guide shows them. Each function stands for a
// place in a game's code; `kd` is the table the host handed over (life.cpp).
#include <cstring>

#include "guide_examples.h"

namespace guide {

void Log() {
  // guide:begin log
  kd->Print("Level %d started", 3);                       // INFO
  kd->PrintEx(KD_LOG_WARNING, "Save file is old, converting");
  kd->PrintPopup(KD_LOG_ERROR, "Enemy table has no rows");  // also a message box, in developer mode only
  // guide:end
}

void TimeAndThreads() {
  // guide:begin threads
  struct Loader {
    static void Run(void* argument) {
      // A worker thread: it may load bitmaps and read files; the upload to the graphics card
      // waits for the main thread's next frame.
      kd->GetBitmap(static_cast<const char*>(argument));
    }
  };
  uint32_t started = kd->GetTime();  // milliseconds
  kd->KD_CreateThread("Loader", Loader::Run, const_cast<char*>("levels/2/background"), 0);
  EngineMutex* scores = kd->GetMutex("scores");  // a named program mutex
  kd->LockMutex(scores);
  // ... touch data the worker shares ...
  kd->UnlockMutex(scores);
  kd->Print("Started loading after %u ms", kd->GetTime() - started);
  // guide:end
}

void Files() {
  // guide:begin files
  // Write into the user's data folder ...
  FileHandle* out = kd->OpenFile("user://save/slot1.dat", "w");
  if (out) {
    int32_t level = 3;
    kd->WriteFileBytes(&level, sizeof level, out);
    kd->CloseFile(out);
  }
  // ... and read back. A name without target goes through the search paths: user:// first,
  // then res://, then the packages that prog.xml mounts.
  FileHandle* in = kd->OpenFile("save/slot1.dat", "r");
  if (in) {
    int32_t level = 0;
    if (kd->ReadFileBytes(&level, sizeof level, in) == sizeof level) kd->Print("Saved at level %d", level);
    kd->CloseFile(in);
  }
  // guide:end
}

void FolderServices() {
  // guide:begin folders
  kd->KD_CreateDirectory("user://screenshots");
  FileList levels = {};
  if (kd->FindFiles(&levels, "levels", "*.xml", 0)) {  // in every search path and pak
    for (int32_t i = 0; i < levels.count; ++i) kd->Print("Level file: %s", levels.names[i]);
    kd->FreeFileList(&levels);
  }
  kd->AddSearchPath("res://mods/hd/", 1);  // searched before everything else
  kd->Print("%s", kd->GetPath(KD_TARGET_SHARED_USER_DATA, "save/%s", "slot1.dat"));  // user://save/slot1.dat
  // guide:end
}

void Input() {
  // guide:begin input
  // Held keys and buttons, polled in OnUpdate; the names are in kalde/input_codes.h.
  bool jump = kd->GetKey(KEY_SPACE) != 0;
  bool fire = kd->GetKey(MOUSE_BUTTON_LEFT) != 0;
  float mouse_x = kd->GetAxis(MOUSE_X);      // in window pixels
  float mouse_y = kd->GetAxis(MOUSE_Y);
  // Bit 0 is "pressed since the last read": once per press, however long it is held.
  if (kd->GetKey(KEY_P) & KD_KEY_PRESSED_BIT) kd->Print("Pause pressed");
  if (jump || fire) kd->Print("Action at %.0f, %.0f", mouse_x, mouse_y);
  // guide:end
}

void Bitmaps() {
  // guide:begin bitmaps
  // For the level: one reference per load (tries .png, .jpg, .bms, .tga), each given back.
  Bitmap* rock = kd->KD_LoadBitmap("scenery/rock", CACHE_GPUMEM);
  Bitmap* minimap = kd->CreateBitmap("minimap", 128, 128, KD_BITMAP_KIND_RENDER_TARGET);
  // A missing file still gives a record (the log names the files tried): ask whether it loaded.
  if (!KdBitmapLoaded(rock)) kd->PrintEx(KD_LOG_ERROR, "scenery/rock is missing");
  kd->Print("rock is %dx%d", rock->width, rock->height);
  // ... draw them for as long as the level lasts, then:
  kd->ReleaseBitmap(minimap);
  kd->ReleaseBitmap(rock);
  // For the whole game: the engine keeps one reference per name, however often you ask.
  Bitmap* logo = kd->GetBitmap("ui/logo");
  kd->Print("logo is %dx%d", logo->width, logo->height);
  // guide:end
}

void Sequences(float seconds) {
  // guide:begin sequences
  // walk.bms, or walk-0000.png, walk-0001.png, ... (the host builds walk.bms from them once).
  Bitmap* walk = kd->GetBitmap("hero/walk.bms");
  if (walk && walk->frame_count > 0) {
    kd->SetBitmapFrame(walk, static_cast<int32_t>(seconds * 12.0f) % walk->frame_count);  // 12 pictures a second
    kd->DrawBitmap(walk, 100, 200);
  }
  // guide:end
}

void Drawing(Bitmap* ship, Bitmap* sheet) {
  // guide:begin drawing
  kd->Clear(0, 0, 0);
  kd->SetColor(1, 0.5f, 0.5f);  // tint: multiplies the picture's colours
  kd->SetAlpha(0.8f);
  kd->DrawBitmap(ship, 10, 10);                          // top-left corner at (10, 10)
  kd->DrawBitmapRotated(ship, 400, 300, 0.5f, 2.0f);     // centred, turned 0.5 radians, twice the size
  kd->DrawBitmapPart(sheet, 50, 50, 0, 0, 32, 32);       // the 32x32 pixels at the sheet's corner
  kd->SetColor(1, 1, 1);
  kd->SetAlpha(1);
  kd->SetBlendMode(BLEND_ADD);                           // glows add up
  kd->DrawRect(20, 500, 200, 8);
  kd->DrawLine(0, 0, 800, 600);
  kd->SetBlendMode(BLEND_ALPHA);
  kd->SetClipRect(0, 0, 400, 300);                       // only the top-left quarter is drawn
  kd->DrawBitmap(sheet, 0, 0);
  kd->ResetClipRect();
  // guide:end
}

void Transforms(Bitmap* ship) {
  // guide:begin transforms
  // Matrices are 16 floats, row by row; points are rows multiplied from the left, so the
  // translation sits in the last row. Each push multiplies onto the transform in force.
  const float camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -250, -40, 0, 1};
  kd->PushTransform(camera);
  kd->DrawBitmap(ship, 300, 200);  // lands at (50, 160)
  kd->PopTransform();              // every push needs its pop within the frame
  // guide:end
}

void RenderTargets(Bitmap* minimap, Bitmap* ship) {
  // guide:begin targets
  if (kd->SetRenderTarget(minimap)) {  // draw into the bitmap, with no transform
    kd->Clear(0, 0.2f, 0);
    kd->DrawBitmapRotated(ship, 64, 64, 0, 0.25f);
    kd->SetRenderTarget(nullptr);      // back to the screen, before the frame ends
  }
  kd->DrawBitmap(minimap, 660, 10);
  // guide:end
}

int32_t OnEventRedraw(ProgramEvent event) {
  // guide:begin redraw
  // The renderer lost its textures (display change, lost device): render targets come back
  // blank, and the host asks for each one to be drawn again.
  if (event.type == KD_EVENT_REDRAW_TARGET) {
    Bitmap* target = static_cast<Bitmap*>(event.ptr.args[0]);
    kd->Print("Redrawing %s", target->name);
  }
  // guide:end
  return 0;
}

void Text(float score) {
  // guide:begin text
  Font* font = kd->LoadFont("fonts/ui.mft");     // or GetFont("!BUILTIN_FONT"), always there
  kd->SetTextWidth(0);                           // no wrapping: set a width before the first text
  kd->SetTextFlags(KD_TEXT_RIGHT);               // lines end at x
  kd->PrintText(font, 780, 10, "Score %.0f", score);
  kd->SetTextFlags(KD_TEXT_CENTER | KD_TEXT_MIDDLE);
  kd->SetTextWidth(300);                         // wrap at 300 pixels
  kd->PrintText(font, 400, 300, "Press |#FFD040|Space|#FFFFFF| to jump over the gap");
  kd->SetTextWidth(0);
  kd->SetTextTransform(2, 2, 0);                 // twice the size, not turned
  float width = kd->GetTextWidth(font, "GAME OVER");
  kd->SetTextTransform(1, 1, 0);
  kd->SetTextFlags(0);
  kd->Print("GAME OVER is %.0f pixels wide at twice the size", width);
  kd->ReleaseFont(font);
  // guide:end
}

void Sounds() {
  // guide:begin sounds
  Sound* jump = kd->LoadSound("sfx/jump");           // tries .wav, .ogg
  if (!KdSoundFound(jump)) kd->PrintEx(KD_LOG_ERROR, "sfx/jump is missing");
  KdSoundChannel channel = kd->KD_PlaySound(jump, 1.0f, 0.0f, 1.0f);  // volume, pan, pitch; 0: refused
  kd->SetSoundPan(channel, -0.5f);                   // channel operations (meanings in sound_std.h)
  if (kd->IsSoundPlaying(channel)) kd->FadeOutSound(channel, 0.3f);
  Sound* theme = kd->LoadSound("music/theme");
  kd->PlayMusic(theme, 0.7f, 2.0f);                  // volume, fade-in seconds; loops
  // ... later:
  kd->StopMusic(1.5f);                               // fade out
  kd->ReleaseSound(theme);
  kd->ReleaseSound(jump);
  // guide:end
}

void Http() {
  // guide:begin http
  // Blocks until the answer is in (or the time limit passes): call it from a worker thread.
  HttpBuffer answer;
  kd->HttpBufferInit(&answer, 4096);
  int32_t status = kd->HttpRequest(KD_HTTP_GET, "http://example.com/news.txt", nullptr, nullptr, 0, &answer, nullptr);
  if (status == KD_HTTP_OK) kd->Print("News: %s", answer.data);
  kd->HttpBufferFree(&answer);
  // guide:end
}

void Extensions() {
  // guide:begin extensions
  const char* region = kd->ExtensionCall("GetRegion", nullptr);        // e.g. "GB"
  const char* store = kd->ExtensionCall("GetProductValue", "store_url");  // a prog.xml value
  kd->ExtensionCall("Clipboard_SetText", "KALDE");
  if (store) kd->ExtensionCall("OpenURL", store);
  kd->Print("Region %s", region ? region : "unknown");
  // guide:end
}

void Window(ProgramInterface* program) {
  // guide:begin window
  kd->SetCursor("FINGER_POINT");                 // also ARROW, IBEAM, WAIT, SAMPLE_PIPET
  ProgramParameters wanted = program->parameters;
  wanted.windowed = !wanted.windowed;            // switch between window and full screen
  if (!kd->RequestDisplayChange(wanted))         // applied after this frame, when the size is usable
    kd->PrintEx(KD_LOG_WARNING, "Display mode %dx%d is not available", wanted.width, wanted.height);
  // guide:end
}

void Shaders(Bitmap* normals, Bitmap* colours) {
  // guide:begin shaders
  // gfx_d3d8's lighting shader: stage 0 holds a normal map, stage 1 the colours, parameters 0-2
  // the light's direction. The drawn bitmap gives the quad's size and texture coordinates.
  Shader* lit = kd->shaders->GetShader("!DOT3_DIRECTIONAL");
  const float light[3] = {0.4f, -0.6f, 0.7f};
  for (int32_t i = 0; i < 3; ++i) kd->shaders->SetShaderParameter(lit, i, &light[i]);
  kd->shaders->SelectShader(lit);
  kd->shaders->SetShaderTexture(0, normals);
  kd->shaders->SetShaderTexture(1, colours);
  kd->shaders->DrawBitmapShaded(colours, 400, 300, 0.0f, 1.0f);
  kd->shaders->SelectShader(kd->shaders->GetShader("plain"));  // any other name draws plainly
  // guide:end
}

}  // namespace guide
