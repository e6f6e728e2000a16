// The KALDE demo game: sprites from image files, rotated and tinted, drawn over a clear colour
// that cycles through the hues. Orbs joined by beams circle the centre; stars spin inside a render
// target that keeps fading trails of them, and the target is laid over the screen additively.
// A row of crates shows plain, partial and clipped bitmaps. Text in the engine's built-in font
// gives a title, a legend, a wrapped paragraph with colour codes, a turning word and the frame rate.
// Escape quits.
#include <kalde/kalde.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kOrbs = 6;
constexpr int kStars = 5;
constexpr int kTrailSize = 256;
constexpr float kTurn = 6.2831853f;

ProgramInterface* g_program = nullptr;
float g_seconds = 0.0f;
int g_frames = 0;

Bitmap* g_star = nullptr;
Bitmap* g_orb = nullptr;
Bitmap* g_beam = nullptr;
Bitmap* g_crate = nullptr;
Bitmap* g_trails = nullptr;  // render target: the stars' fading trails
Font* g_font = nullptr;      // the engine's built-in font: shared, never released
float g_fps = 0.0f;          // smoothed frame rate for the counter
bool g_trails_fresh = true;  // a new or re-created target holds garbage until cleared

KdTable* Kd() { return g_program->kd; }

// Loaded with a reference of the demo's own, given back in OnExit.
Bitmap* Sprite(const char* name) {
  Bitmap* bitmap = Kd()->KD_LoadBitmap(name, CACHE_GPUMEM);
  if (!bitmap) Kd()->PrintEx(KD_LOG_WARNING, "Demo: sprite '%s' is missing", name);
  return bitmap;
}

kd_bool OnInit() {
  Kd()->Print("Demo: started at %dx%d", g_program->parameters.width, g_program->parameters.height);
  g_star = Sprite("sprites/star");
  g_orb = Sprite("sprites/orb");
  g_beam = Sprite("sprites/beam");
  g_crate = Sprite("sprites/crate");
  g_trails = Kd()->CreateBitmap("demo/trails", kTrailSize, kTrailSize, KD_BITMAP_KIND_RENDER_TARGET);
  g_font = Kd()->GetFont("!BUILTIN_FONT");
  return 1;
}

void OnExit() {
  Kd()->Print("Demo: %d frames in %.1f seconds", g_frames, g_seconds);
  for (Bitmap* bitmap : {g_star, g_orb, g_beam, g_crate, g_trails})
    if (bitmap) Kd()->ReleaseBitmap(bitmap);
}

void OnUpdate(float elapsed_seconds) {
  g_seconds += elapsed_seconds;
  ++g_frames;
  if (elapsed_seconds > 0.0f) g_fps += (1.0f / elapsed_seconds - g_fps) * 0.05f;
}

// A smooth walk around the colour wheel, kept away from black so the picture is always lit.
void HueToColour(float hue, float* rgb) {
  const float third = 2.0943951f;
  rgb[0] = 0.55f + 0.45f * std::sin(hue);
  rgb[1] = 0.55f + 0.45f * std::sin(hue + third);
  rgb[2] = 0.55f + 0.45f * std::sin(hue + 2 * third);
}

// The stars spin around the target's centre; the target is darkened a little every frame
// instead of cleared, so each star drags a fading trail behind it.
void DrawTrails() {
  if (!g_trails || !Kd()->SetRenderTarget(g_trails)) return;
  if (g_trails_fresh) {
    Kd()->Clear(0, 0, 0);
    g_trails_fresh = false;
  }
  Kd()->SetColor(0, 0, 0);
  Kd()->SetAlpha(0.12f);
  Kd()->DrawRect(0, 0, kTrailSize, kTrailSize);
  Kd()->SetBlendMode(BLEND_ADD);
  Kd()->SetAlpha(0.7f);
  float rgb[3];
  for (int i = 0; i < kStars; ++i) {
    float angle = g_seconds * 1.7f + i * kTurn / kStars;
    float radius = 70.0f + 30.0f * std::sin(g_seconds * 0.9f + i);
    HueToColour(g_seconds + i * 1.2f, rgb);
    Kd()->SetColor(rgb[0], rgb[1], rgb[2]);
    Kd()->DrawBitmapRotated(g_star, kTrailSize * 0.5f + std::cos(angle) * radius,
                            kTrailSize * 0.5f + std::sin(angle) * radius, g_seconds * 3.0f + i, 0.6f);
  }
  Kd()->SetBlendMode(BLEND_ALPHA);
  Kd()->SetRenderTarget(nullptr);
}

// The trail target stretched over the middle of the screen and added to what is there.
void DrawTrailsOnScreen(float centre_x, float centre_y) {
  if (!g_trails) return;
  const float half = 240.0f;
  const RenderVertex quad[4] = {{centre_x - half, centre_y - half, 0.5f, 0xFFFFFFFFu, 0, 0},
                                {centre_x + half, centre_y - half, 0.5f, 0xFFFFFFFFu, 1, 0},
                                {centre_x - half, centre_y + half, 0.5f, 0xFFFFFFFFu, 0, 1},
                                {centre_x + half, centre_y + half, 0.5f, 0xFFFFFFFFu, 1, 1}};
  Kd()->SetBlendMode(BLEND_ADD);
  Kd()->DrawBitmapQuad(g_trails, quad);
  Kd()->SetBlendMode(BLEND_ALPHA);
}

// Orbs on a wobbling ring, each joined to the next by a beam that fades from one's colour to the
// other's.
void DrawOrbRing(float centre_x, float centre_y) {
  float points[kOrbs][2];
  float colours[kOrbs][4];
  for (int i = 0; i < kOrbs; ++i) {
    float angle = g_seconds * 0.6f + i * kTurn / kOrbs;
    float radius = 200.0f + 20.0f * std::sin(g_seconds * 2.0f + i * 2.0f);
    points[i][0] = centre_x + std::cos(angle) * radius;
    points[i][1] = centre_y + std::sin(angle) * radius;
    HueToColour(g_seconds * 0.8f + i * 1.05f, colours[i]);
    colours[i][3] = 0.8f;
  }
  Kd()->SetBlendMode(BLEND_ADD);
  for (int i = 0; i < kOrbs; ++i) {
    int next = (i + 1) % kOrbs;
    Kd()->DrawBitmapBeam(g_beam, points[i], points[next], 14.0f, 14.0f, colours[i], colours[next]);
  }
  Kd()->SetBlendMode(BLEND_ALPHA);
  Kd()->SetAlpha(1.0f);
  for (int i = 0; i < kOrbs; ++i) {
    Kd()->SetColor(colours[i][0], colours[i][1], colours[i][2]);
    float pulse = 1.0f + 0.25f * std::sin(g_seconds * 4.0f + i);
    if (g_orb) {
      Kd()->DrawBitmapRotated(g_orb, points[i][0], points[i][1], 0.0f, pulse);
    } else {  // the picture is missing: a square still shows where it would be
      Kd()->DrawRect(points[i][0] - 12.0f * pulse, points[i][1] - 12.0f * pulse, 24.0f * pulse, 24.0f * pulse);
    }
  }
}

// Crates along the bottom: whole, rocking, half of one, and one sliding through a clip window.
void DrawCrates(float width, float height) {
  if (!g_crate) return;
  Kd()->SetColor(1, 1, 1);
  Kd()->SetAlpha(1);
  float y = height - 56.0f;
  Kd()->DrawBitmap(g_crate, 24.0f, y);
  Kd()->DrawBitmapRotated(g_crate, 92.0f, y + 16.0f, 0.3f * std::sin(g_seconds * 2.0f), 1.0f);
  Kd()->DrawBitmapPart(g_crate, 128.0f, y, 0, 0, g_crate->width * 0.5f, static_cast<float>(g_crate->height));
  Kd()->SetColor(0.2f, 0.2f, 0.2f);
  Kd()->DrawRect(width - 200.0f, y - 4.0f, 176.0f, 40.0f);
  Kd()->SetColor(1, 1, 1);
  Kd()->SetClipRect(static_cast<int32_t>(width) - 196, static_cast<int32_t>(y), 168, 32);
  float slide = std::fmod(g_seconds * 80.0f, 220.0f);
  Kd()->DrawBitmap(g_crate, width - 230.0f + slide, y);
  Kd()->ResetClipRect();
  Kd()->DrawLine(24.0f, height - 12.0f, width - 24.0f, height - 12.0f);
}

// Text in the built-in font: left-aligned title and paragraph (wrapped to a box, coloured by codes),
// a right-aligned frame-rate counter, a centred legend, and a word that turns and grows.
void DrawTexts(float width, float height) {
  if (!g_font) return;
  Kd()->SetColor(1, 1, 1);
  Kd()->SetAlpha(1);
  Kd()->SetTextTransform(1.0f, 1.0f, 0.0f);
  Kd()->SetTextFlags(0);
  Kd()->SetTextWidth(width);
  Kd()->SetTextTransform(2.0f, 2.0f, 0.0f);
  Kd()->PrintText(g_font, 16.0f, 12.0f, "KALDE");
  Kd()->SetTextTransform(1.0f, 1.0f, 0.0f);
  Kd()->SetTextWidth(260.0f);
  Kd()->PrintText(g_font, 16.0f, 48.0f,
                  "Sprites, beams and a render target, drawn by |#FFD040|gfx_d3d8|#FFFFFF| through the kd "
                  "table; text wraps to its box and takes |#60E0FF|colour codes|FFFFFF| inline.");
  Kd()->SetTextWidth(width);
  Kd()->SetTextFlags(1);  // right-aligned: the line ends at x
  Kd()->PrintText(g_font, width - 16.0f, 12.0f, "%.0f fps", g_fps);
  Kd()->SetTextFlags(8 | 2);  // centred on x, the block ends at y
  Kd()->SetColor(1, 1, 0.7f);
  Kd()->PrintText(g_font, width * 0.5f, height - 70.0f, "Escape quits");
  Kd()->SetTextFlags(8 | 4);  // centred on both axes
  float pulse = 1.5f + 0.5f * std::sin(g_seconds * 1.3f);
  Kd()->SetTextTransform(pulse, pulse, 0.25f * std::sin(g_seconds));
  Kd()->SetColor(1, 1, 1);
  // Below the centre, where the demo test reads the clear colour.
  Kd()->PrintText(g_font, width * 0.5f, height * 0.5f + 70.0f, "|#FFFFFFC0|KALDE");
  Kd()->SetTextTransform(1.0f, 1.0f, 0.0f);
  Kd()->SetTextFlags(0);
  Kd()->SetAlpha(1);
}

void OnDraw(float) {
  const float width = static_cast<float>(g_program->parameters.width);
  const float height = static_cast<float>(g_program->parameters.height);
  DrawTrails();

  float background[3];
  HueToColour(g_seconds * 0.8f, background);
  Kd()->Clear(background[0] * 0.5f, background[1] * 0.5f, background[2] * 0.5f);
  DrawTrailsOnScreen(width * 0.5f, height * 0.5f);
  DrawOrbRing(width * 0.5f, height * 0.5f);
  DrawCrates(width, height);
  DrawTexts(width, height);
}

int32_t OnEvent(ProgramEvent event) {
  if (event.type == KD_EVENT_KEY_DOWN && event.input.index == 27) Kd()->Quit();
  // The renderer re-created the target (lost device, display change): its pixels are gone.
  if (event.type == KD_EVENT_REDRAW_TARGET) g_trails_fresh = true;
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
