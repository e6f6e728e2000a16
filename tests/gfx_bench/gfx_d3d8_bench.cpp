// Sprite throughput of gfx_d3d8.dll against a raw Direct3D 8 loop, run on demand:
//   gfx_d3d8_bench.exe [sprites per frame] [seconds per measurement]
// The plug-in is loaded through its export and driven as the host drives it; the raw loop draws
// the same quads from client memory in the largest batches the device allows.
#include <windows.h>
#include <d3d8.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kalde/kalde.h"

namespace {

// Times the same field of blended sprites through the plug-in and through a hand-written Direct3D
// 8 loop, then prints both rates and their ratio. main loads the library, stores its renderer in
// g_renderer and builds the vertices once. Each round then runs MeasurePlugin and MeasureRaw one
// after the other on the same window, each starting and shutting down its own side. Both hand a
// frame function to Measure, which turns frame times and process CPU time into a Rate. The best
// Figures over the rounds are what is printed.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSpriteSize = 16;

// Set once by main before a measurement starts. The mode callbacks below take no context argument,
// so they reach the renderer through this global and need it to be non-null.
RendImp* g_renderer = nullptr;

int32_t BenchPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  return 0;
}
// Ignores its first argument. It serves both PrintEx and PrintPopup, so a popup message becomes
// console output and does not stop the run to wait for a user.
int32_t BenchPrintEx(int32_t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  return 0;
}
void BenchSleep(int32_t milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
void BenchSetBlendMode(int32_t mode) { g_renderer->SetBlendMode(mode); }
void BenchSetFilterMode(int32_t mode) { g_renderer->SetFilterMode(mode); }
// The same depth that MakeQuads gives its vertices.
float BenchGetDepth() { return 0.5f; }

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// A popup window has no frame, so its client area is the full 640 x 480 that both sides draw to.
HWND OpenWindow() {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "kalde_gfx_bench";
  RegisterClassA(&window_class);
  return CreateWindowA("kalde_gfx_bench", "gfx_d3d8 benchmark", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                       nullptr, nullptr, window_class.hInstance, nullptr);
}

// Seconds from an arbitrary starting point, so only differences between two calls mean anything.
// The counter frequency is fixed while the system runs and is therefore queried once.
double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The same pseudo-random sprite field for every measurement.
std::vector<RenderVertex> MakeQuads(int count) {
  std::vector<RenderVertex> quads(static_cast<size_t>(count) * 4);
  // The fixed seed makes each run draw the same field. The positions drop the low eight bits,
  // because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The remainder is 0 to 623, so the right edge is at most 639 and the sprite stays inside the
    // window; y is kept to 0 to 463 in the same way.
    const float x = static_cast<float>((seed >> 8) % (kWidth - kSpriteSize));
    seed = seed * 1103515245u + 12345u;
    const float y = static_cast<float>((seed >> 8) % (kHeight - kSpriteSize));
    // Alpha 0xC0 is about three quarters, so every sprite really blends with what lies under it.
    const uint32_t colour = 0xC0000000u | (seed & 0xFFFFFFu);
    const float s = kSpriteSize;
    RenderVertex* q = &quads[static_cast<size_t>(i) * 4];
    // Corner order is top left, top right, bottom left, bottom right. The raw loop's indices 0 1 2
    // and 1 2 3 depend on it.
    q[0] = {x, y, 0.5f, colour, 0, 0};
    q[1] = {x + s, y, 0.5f, colour, 1, 0};
    q[2] = {x, y + s, 0.5f, colour, 0, 1};
    q[3] = {x + s, y + s, 0.5f, colour, 1, 1};
  }
  return quads;
}

// CPU time of the whole process (every thread: ours, the driver's command thread, the software
// rasteriser's), in seconds. Other work on a shared machine stretches wall time but not this.
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    // FILETIME counts units of 100 ns, hence 1e7 per second. The halves are joined in 64 bits: a
    // high part of 1 alone is 4294967296 units, about 429.5 s.
    return static_cast<double>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Empties the queue without waiting. Measure calls it after a frame's time is taken, so messages
// do not count in the median, though their CPU time is in the CPU figure.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Sprites per second of wall time (at the median frame time, which other work on the machine
// disturbs less than the mean) and per second of the process's CPU time.
struct Rate {
  double wall = 0, cpu = 0;
  // The two fields are kept separately, so the best wall and CPU rates may come from different
  // rounds.
  void KeepBest(const Rate& other) {
    wall = std::max(wall, other.wall);
    cpu = std::max(cpu, other.cpu);
  }
};

// Runs frames of `body` for about `seconds` (at least three).
template <typename Body>
Rate Measure(int sprites, double seconds, Body body) {
  body();  // warm-up: buffers and textures reach the device
  std::vector<double> frame_times;
  // Both clocks start after the warm-up frame, which is therefore in neither figure.
  const double start = Now(), cpu_start = ProcessCpuSeconds();
  do {
    const double frame_start = Now();
    body();
    frame_times.push_back(Now() - frame_start);
    PumpMessages();
  } while (Now() - start < seconds || frame_times.size() < 3);
  const double cpu = ProcessCpuSeconds() - cpu_start;
  std::sort(frame_times.begin(), frame_times.end());
  Rate rate;
  // With an even number of frames this takes the upper of the two middle times. For 2000 sprites
  // and a median of 0.004 s the rate is 500000.
  rate.wall = sprites / frame_times[frame_times.size() / 2];
  // Uses the total over all timed frames, not a median: 300 frames of 2000 sprites in 1.2 s of CPU
  // time give 500000. If no CPU time was registered the rate is 0 instead of a division by zero.
  rate.cpu = cpu > 0 ? sprites * static_cast<double>(frame_times.size()) / cpu : 0;
  return rate;
}

// Everything the plug-in is given pointers to. It owns the zeroed core and frees it in the
// destructor, so it must not be copied and must outlive the renderer's Shutdown.
struct PluginHost {
  EngineCore* core = static_cast<EngineCore*>(calloc(1, sizeof(EngineCore)));
  KdTable kd = {};
  ScreenInfo screen = {};
  ProgramParameters parameters = {};
  ~PluginHost() { free(core); }
};

// The bitmap only points at the caller's vector and name, so the vector must not be resized or
// destroyed while the bitmap is in use. The result is that of the upload.
bool MakeTextureBitmap(Bitmap* bitmap, std::vector<uint32_t>* pixels, const char* name, uint32_t colour) {
  pixels->assign(kSpriteSize * kSpriteSize, colour);
  bitmap->name = const_cast<char*>(name);
  bitmap->width = bitmap->height = kSpriteSize;
  bitmap->pixels = pixels->data();
  bitmap->flags = KD_BITMAP_HAS_ALPHA;
  return g_renderer->UploadBitmap(bitmap);
}

void RawDeviceState(IDirect3DDevice8* device, const float* projection) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Culling has to be off: of the two triangles of a quad, 0 1 2 and 1 2 3 wind in opposite
  // directions, so one of them would vanish.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // A vertex format code here selects the fixed-function pipeline. It must match RenderVertex
  // field for field: position, colour, then one pair of texture coordinates.
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(projection));
}

// Only MeasureRaw fills batches_of_64; on the plug-in's side it stays zero and is not printed.
struct Figures {
  Rate one_texture, alternating, batches_of_64;
  void KeepBest(const Figures& other) {
    one_texture.KeepBest(other.one_texture);
    alternating.KeepBest(other.alternating);
    batches_of_64.KeepBest(other.batches_of_64);
  }
};

// The plug-in as the host drives it: Init, uploads, frames of DrawQuad, release, Shutdown.
bool MeasurePlugin(HWND window, const std::vector<RenderVertex>& quads, int sprites, double seconds, Figures* out) {
  PluginHost host;
  host.kd.Print = BenchPrint;
  host.kd.PrintEx = BenchPrintEx;
  host.kd.PrintPopup = BenchPrintEx;
  host.kd.Sleep = BenchSleep;
  host.kd.SetBlendMode = BenchSetBlendMode;
  host.kd.SetFilterMode = BenchSetFilterMode;
  host.kd.GetDepth = BenchGetDepth;
  // The core receives pointers into host, which is why host is declared first in this function and
  // lives until after Shutdown.
  host.core->kd = &host.kd;
  host.core->screen = &host.screen;
  host.core->window = window;
  host.parameters.width = kWidth;
  host.parameters.height = kHeight;
  host.parameters.windowed = 1;
  g_renderer->SetEngineInterface(&host.kd);
  if (!g_renderer->Init(&host.kd, host.core, &host.parameters)) return false;
  g_renderer->SetPerspective(0.1f, 0.5f, 1.0f);
  Bitmap& a = host.core->bitmaps[0];
  Bitmap& b = host.core->bitmaps[1];
  std::vector<uint32_t> pixels_a, pixels_b;
  // A failed first upload skips the second. The code then goes past the measurements but still
  // through the release calls and Shutdown below.
  const bool uploaded =
      MakeTextureBitmap(&a, &pixels_a, "a", 0xFFFFFFFFu) && MakeTextureBitmap(&b, &pixels_b, "b", 0xFF80FF80u);
  host.core->bitmap_count = 2;
  auto frame = [&](bool alternate) {
    g_renderer->BeginFrame(KD_EYE_MONO);
    g_renderer->Clear(0, 0, 0);
    // The conditional applies to the whole test, so odd sprites use the second bitmap only when
    // alternating; otherwise all use the first.
    for (int i = 0; i < sprites; ++i) g_renderer->DrawQuad(alternate && (i & 1) ? &b : &a, &quads[i * 4]);
    g_renderer->EndFrame();
  };
  if (uploaded) {
    out->one_texture = Measure(sprites, seconds, [&] { frame(false); });
    out->alternating = Measure(sprites, seconds, [&] { frame(true); });
  }
  // Hardware data is released while the renderer is still running, before Shutdown.
  g_renderer->ReleaseHardwareData(&a.hw);
  g_renderer->ReleaseHardwareData(&b.hw);
  g_renderer->Shutdown();
  return uploaded;
}

// The raw loop: its own device on the same window, the same states, quads drawn from client memory.
bool MeasureRaw(HWND window, const std::vector<RenderVertex>& quads, int sprites, double seconds, int* batch_out,
                Figures* out) {
  // Static, so later rounds reuse the handle; the library stays loaded until the process ends. A
  // missing library or export leaves direct3d null and the function returns false.
  static HMODULE d3d8 = LoadLibraryA("d3d8.dll");
  typedef IDirect3D8*(WINAPI * CreateFn)(UINT);
  CreateFn create = d3d8 ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(d3d8, "Direct3DCreate8")))
                         : nullptr;
  IDirect3D8* direct3d = create ? create(D3D_SDK_VERSION) : nullptr;
  // The back buffer size stays zero, which in windowed mode means the size of the window's client
  // area.
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice8* device = nullptr;
  if (!direct3d || FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                                 &device))) {
    if (direct3d) direct3d->Release();
    return false;
  }
  D3DCAPS8 caps;
  device->GetDeviceCaps(&caps);
  int batch = 16384;  // 16-bit indices reach 65536 vertices
  // A quad is two triangles and four vertices, so each limit is turned into quads and the smallest
  // wins. A MaxVertexIndex of 65535 allows 65536 / 4 = 16384, which leaves the starting value as
  // it is.
  if (static_cast<int>(caps.MaxPrimitiveCount / 2) < batch) batch = static_cast<int>(caps.MaxPrimitiveCount / 2);
  if (static_cast<int>((caps.MaxVertexIndex + 1) / 4) < batch) batch = static_cast<int>((caps.MaxVertexIndex + 1) / 4);
  std::vector<uint16_t> indices(static_cast<size_t>(batch) * 6);
  for (int q = 0; q < batch; ++q) {
    const uint16_t order[6] = {0, 1, 2, 1, 2, 3};
    // Quad 1 gets 4 5 6 5 6 7. With the full batch the last index is 4 * 16383 + 3 = 65535, the
    // largest a uint16_t holds.
    for (int i = 0; i < 6; ++i) indices[q * 6 + i] = static_cast<uint16_t>(4 * q + order[i]);
  }
  IDirect3DTexture8* textures[2] = {};
  for (int t = 0; t < 2; ++t) {
    device->CreateTexture(kSpriteSize, kSpriteSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
    D3DLOCKED_RECT locked;
    if (textures[t] && SUCCEEDED(textures[t]->LockRect(0, &locked, nullptr, 0))) {
      for (int y = 0; y < kSpriteSize; ++y) {
        // Pitch is in bytes and may be more than the 64 bytes of a row, so each row is addressed
        // through it.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < kSpriteSize; ++x) row[x] = t ? 0xFF80FF80u : 0xFFFFFFFFu;
      }
      textures[t]->UnlockRect(0);
    }
  }
  // The plug-in's projection for this size: taken from a plug-in independent formula (pixels to
  // clip space with the half-pixel shift), at eye depth so that w stays 1 and the cost is the same.
  const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0,
                                -1.0f - 1.0f / kWidth, 1.0f + 1.0f / kHeight, 0, 1};
  // The matrix works on row vectors, with the shift in its last row: x = 320 gives 1 - 1 - 1/640,
  // half a pixel left of the centre, as a pixel is 2/640 wide in clip space.
  RawDeviceState(device, projection);
  // `quads_per_draw` 0: the largest batch; otherwise that many quads per draw, each draw in a scene
  // of its own as the plug-in does (this separates the batch policy from the plug-in's own cost).
  auto raw_frame = [&](bool alternate, int quads_per_draw) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    if (quads_per_draw) {
      device->SetTexture(0, textures[0]);
      for (int first = 0; first < sprites; first += quads_per_draw) {
        // The last draw takes what is left: 2000 sprites in draws of 64 are 31 full draws and one
        // of 16.
        const int count = sprites - first < quads_per_draw ? sprites - first : quads_per_draw;
        device->BeginScene();
        // Indices count from the vertex pointer passed in, so moving the pointer to the first quad
        // of the draw lets every draw use the same start of the index list.
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4 * count, 2 * count, indices.data(), D3DFMT_INDEX16,
                                       &quads[static_cast<size_t>(first) * 4], sizeof(RenderVertex));
        device->EndScene();
      }
      device->Present(nullptr, nullptr, nullptr, nullptr);
      return;
    }
    device->BeginScene();
    if (!alternate) {
      device->SetTexture(0, textures[0]);
      for (int first = 0; first < sprites; first += batch) {
        const int count = sprites - first < batch ? sprites - first : batch;
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4 * count, 2 * count, indices.data(), D3DFMT_INDEX16,
                                       &quads[static_cast<size_t>(first) * 4], sizeof(RenderVertex));
      }
    } else {
      for (int i = 0; i < sprites; ++i) {  // a texture change after every quad: batches of one
        device->SetTexture(0, textures[i & 1]);
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices.data(), D3DFMT_INDEX16, &quads[i * 4],
                                       sizeof(RenderVertex));
      }
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  };
  out->one_texture = Measure(sprites, seconds, [&] { raw_frame(false, 0); });
  out->alternating = Measure(sprites, seconds, [&] { raw_frame(true, 0); });
  out->batches_of_64 = Measure(sprites, seconds, [&] { raw_frame(false, 64); });
  *batch_out = batch;
  // A device holds a reference to a bound texture, so it is unbound before the textures are
  // released; the device goes next and the Direct3D object last.
  device->SetTexture(0, nullptr);
  for (IDirect3DTexture8* texture : textures) {
    if (texture) texture->Release();
  }
  device->Release();
  direct3d->Release();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int sprites = argc > 1 ? atoi(argv[1]) : 2000;
  const double seconds = argc > 2 ? atof(argv[2]) : 1.5;
  const int rounds = argc > 3 ? atoi(argv[3]) : 2;
  // atoi and atof give 0 for text that is not a number, so such arguments end up here too. Exit
  // code 2 means bad usage; 1 means that something did not load or start.
  if (sprites < 1 || seconds <= 0 || rounds < 1) {
    fprintf(stderr, "usage: gfx_d3d8_bench [sprites per frame] [seconds per measurement] [rounds]\n");
    return 2;
  }
  char folder[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, folder, MAX_PATH);
  std::string library_path(folder, length);
  // Looks for the library beside the executable, whatever the current directory is. Without a
  // separator find_last_of gives npos, npos + 1 is 0, and the bare file name remains.
  library_path = library_path.substr(0, library_path.find_last_of("\\/") + 1) + "gfx_d3d8.dll";
  HMODULE library = LoadLibraryA(library_path.c_str());
  auto get = library ? reinterpret_cast<KdRendImpGetInterfaceFn>(
                           reinterpret_cast<void*>(GetProcAddress(library, KD_RENDIMP_EXPORT_NAME)))
                     : nullptr;
  // A library that does not load, a missing export and a null interface all end in the same null
  // test below.
  g_renderer = get ? get() : nullptr;
  if (!g_renderer) {
    fprintf(stderr, "gfx_d3d8_bench: cannot load %s\n", library_path.c_str());
    return 1;
  }
  HWND window = OpenWindow();
  const std::vector<RenderVertex> quads = MakeQuads(sprites);
  // Rounds alternate between the two so that a busy moment of the machine does not favour one;
  // each keeps its best figure.
  Figures plugin, raw;
  int batch = 0;
  for (int round = 0; round < rounds; ++round) {
    Figures plugin_round, raw_round;
    if (!MeasurePlugin(window, quads, sprites, seconds, &plugin_round)) {
      fprintf(stderr, "gfx_d3d8_bench: the renderer did not start or upload\n");
      return 1;
    }
    if (!MeasureRaw(window, quads, sprites, seconds, &batch, &raw_round)) {
      fprintf(stderr, "gfx_d3d8_bench: no raw device\n");
      return 1;
    }
    plugin.KeepBest(plugin_round);
    raw.KeepBest(raw_round);
  }
  DestroyWindow(window);

  printf("\ngfx_d3d8 benchmark: %d sprites of %dx%d per frame, %.1f s per measurement, best of %d rounds\n", sprites,
         kSpriteSize, kSpriteSize, seconds, rounds);
  // Ratios are raw rate over plug-in rate, so above 1 the raw loop is faster: 600000 against
  // 500000 prints 1.20.
  auto line = [](const char* label, const Rate& plugin_rate, const Rate& raw_rate) {
    printf("  %-41s plug-in %8.0f  raw %8.0f  raw/plug-in %5.2f  | CPU: plug-in %8.0f  raw %8.0f  raw/plug-in %5.2f\n",
           label, plugin_rate.wall, raw_rate.wall, raw_rate.wall / plugin_rate.wall, plugin_rate.cpu, raw_rate.cpu,
           raw_rate.cpu / plugin_rate.cpu);
  };
  printf("  sprites per second of wall time (median frame) | per second of the process's CPU time\n");
  char label[64];
  snprintf(label, sizeof label, "one texture (raw: batches of %d)", batch);
  line(label, plugin.one_texture, raw.one_texture);
  line("alternating texture (raw: batches of 1)", plugin.alternating, raw.alternating);
  // Sets the plug-in's one-texture figure, already used in the first line, against raw draws of 64
  // quads.
  line("one texture (raw: 64 quads, a scene each)", plugin.one_texture, raw.batches_of_64);
  // Cost per sprite is the inverse of the rate, so the plug-in's cost over the raw loop's equals
  // raw rate over plug-in rate. The goal is only printed: missing it still exits with 0.
  const double alternating_cost = raw.alternating.cpu / plugin.alternating.cpu;
  printf("  goal: alternating-texture cost at most 1.25 of the raw loop's (CPU) -> %.2f %s\n", alternating_cost,
         alternating_cost <= 1.25 ? "met" : "not met");
  return 0;
}
