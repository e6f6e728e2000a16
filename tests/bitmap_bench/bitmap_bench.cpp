// Loading 200 PNG bitmaps by name through the registry (on the main thread, and on a worker with
// the main thread draining the upload queue as frames do) against decoding the same files with
// the image loader alone; then the memory of 10,000 load/release cycles with reference counting.
// The renderer is the recording plug-in with its records muted, so uploads cost next to nothing
// and the figures show the host's own overhead. Prints the figures; the registry should reach 0.9
// of the loader's speed or better, and the memory should not grow after the first cycle.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/kd_table.h"
#include "data/mutexes.h"
#include "data/threads.h"
#include "fs/paths.h"
#include "image/image_loader.h"
#include "log/log.h"
#include "platform/plugin_loader.h"
#include "resources/bitmaps.h"
#include "resources/resource_queues.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBitmaps = 200;
constexpr int kSide = 128;
constexpr int kRounds = 5;
constexpr int kCycles = 10000;

std::string Name(int i) { return "bench/" + std::to_string(i); }

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool WritePictures(const std::string& folder) {
  CreateDirectoryA((folder + "\\bench").c_str(), nullptr);
  std::vector<uint32_t> pixels(size_t(kSide) * kSide);
  for (int i = 0; i < kBitmaps; ++i) {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) pixels[size_t(y) * kSide + x] = 0xFF000000u | uint32_t(x * 2 + i) << 16 | uint32_t(y * 2) << 8 | uint32_t(i);
    Bitmap picture{};
    picture.width = picture.height = kSide;
    picture.pixels = pixels.data();
    picture.flags = KD_BITMAP_HAS_ALPHA;
    ByteBuffer png{};
    if (!KDI_EncodeImageMemory(&picture, KD_IMAGE_PNG, 0, 1, &png)) return false;
    FILE* file = fopen((folder + "\\" + Name(i) + ".png").c_str(), "wb");
    bool written = file && fwrite(png.data, 1, png.size, file) == png.size;
    if (file) fclose(file);
    KDI_ByteBufferFree(&png);
    if (!written) return false;
  }
  return true;
}

// The image loader alone, through the same file system.
double LoaderSeconds() {
  ImageLoader* loader = KDI_GetImageLoader();
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kBitmaps; ++i) {
    Bitmap bitmap{};
    if (!loader->LoadImage(&bitmap, (Name(i) + ".png").c_str())) return -1;
    loader->FreeImage(&bitmap);
  }
  return Seconds(start);
}

bool AllReady(const std::vector<Bitmap*>& bitmaps) {
  for (Bitmap* bitmap : bitmaps)
    if (!bitmap || !bitmap->hw.ready) return false;
  return true;
}

void HibernateAll(const std::vector<Bitmap*>& bitmaps) {
  for (Bitmap* bitmap : bitmaps) KD_ReleaseBitmap(bitmap);
}

// By name on the main thread: found, decoded, uploaded at once, pixels freed.
double MainThreadSeconds() {
  std::vector<Bitmap*> bitmaps(kBitmaps);
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kBitmaps; ++i) bitmaps[i] = KD_LoadBitmap(Name(i).c_str(), CACHE_GPUMEM);
  double seconds = Seconds(start);
  bool ready = AllReady(bitmaps);
  HibernateAll(bitmaps);
  return ready ? seconds : -1;
}

// By name on a worker; the main thread drains the queue as its frames do until all are uploaded.
double WorkerSeconds() {
  std::vector<Bitmap*> bitmaps(kBitmaps);
  std::atomic<bool> loaded{false};
  Clock::time_point start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kBitmaps; ++i) bitmaps[i] = KD_LoadBitmap(Name(i).c_str(), CACHE_GPUMEM);
    loaded = true;
  });
  while (!loaded || g_core.upload_queue.count > 0) {
    KDI_DrainResourceQueues();
    Sleep(1);
  }
  double seconds = Seconds(start);
  worker.join();
  bool ready = AllReady(bitmaps);
  HibernateAll(bitmaps);
  KDI_DrainResourceQueues();  // the texture releases the worker queued
  return ready ? seconds : -1;
}

// Bytes in use in every heap of the process (the C heap's blocks among them).
size_t HeapBytesInUse() {
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  size_t used = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry{};
    if (!HeapLock(heaps[i])) continue;
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return used;
}

bool StartEngine(const std::string& folder) {
  KDI_InitThreads();
  KDI_CreateEngineMutexes();
  g_core.main_thread = GetCurrentThreadId();
  static ProgramInterface program{};
  program.parameters.reference_counting = 1;
  g_program = &program;
  g_kd = &g_kd_table;
  KDI_BuildEngineInterface();
  g_core.kd = g_kd;
  g_core.screen = &g_screen;
  g_core.program = &program;
  g_core.default_cache_mode = CACHE_GPUMEM;
  g_core.default_pack_mode = PAD_TRANSPARENT;
  KDI_SetRoot(KD_ROOT_PROGRAM, folder.c_str());
  KDI_SetRoot(KD_ROOT_SHARED_USER_DATA, folder.c_str());
  KD_AddSearchPath(KD_GetPath(KD_TARGET_PROGRAM, "%s", ""), 1);
  // Warnings only: the INFO lines of 10,000 cycles would otherwise fill the in-memory log.
  g_core.logging_verbose_level = KD_LOG_WARNING;
  KDI_StartLog();
  // The recording renderer, beside the pictures, with every call it gets muted.
  char binary[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, binary, MAX_PATH);
  std::string dir(binary, length);
  dir = dir.substr(0, dir.find_last_of("\\/") + 1);
  if (!CopyFileA((dir + "gfx_recording.dll").c_str(), (folder + "\\gfx_recording.dll").c_str(), FALSE)) return false;
  _putenv(("GFX_RECORDING=record " + folder + "\\gfx_record.txt;mute UploadBitmap,ReleaseHardwareData,IsThreadSafe,"
           "CreateRenderTarget,SetPerspective").c_str());
  g_core.rendimp_library = const_cast<char*>("gfx_recording.dll");
  g_core.requested.width = 640;
  g_core.requested.height = 480;
  g_core.requested.windowed = 1;
  if (!KDI_LoadRenderer() || !KDI_InitRenderer()) return false;
  g_core.ready = 1;
  return true;
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "kalde_bitmap_bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  if (!StartEngine(folder) || !WritePictures(folder)) {
    printf("could not set up the engine and the pictures in %s\n", folder.c_str());
    return 1;
  }
  LoaderSeconds();  // the files into the system's cache first
  // The three alternate round by round, so that load on the machine falls on all of them alike.
  double loader = 1e9, main_thread = 1e9, worker = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    double times[3] = {LoaderSeconds(), MainThreadSeconds(), WorkerSeconds()};
    if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
      printf("loading failed\n");
      return 1;
    }
    loader = std::min(loader, times[0]);
    main_thread = std::min(main_thread, times[1]);
    worker = std::min(worker, times[2]);
  }
  printf("%d PNG bitmaps of %dx%d, best of %d rounds\n", kBitmaps, kSide, kSide, kRounds);
  printf("%-32s %9s %7s\n", "", "ms", "ratio");
  printf("%-32s %9.1f %7s\n", "image loader alone", loader * 1000, "1.000");
  printf("%-32s %9.1f %7.3f\n", "registry, main thread", main_thread * 1000, loader / main_thread);
  printf("%-32s %9.1f %7.3f\n", "registry, worker and drain", worker * 1000, loader / worker);

  // Load and release one bitmap many times: each release lets it hibernate (pixels and texture
  // go, the record stays), each load wakes it.
  size_t after_first = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    KD_ReleaseBitmap(KD_LoadBitmap(Name(0).c_str(), CACHE_GPUMEM));
    if (cycle == 0) after_first = HeapBytesInUse();
  }
  size_t at_end = HeapBytesInUse();
  printf("%d load/release cycles: heap bytes in use %zu after the first, %zu at the end (%+lld)\n", kCycles, after_first,
         at_end, static_cast<long long>(at_end) - static_cast<long long>(after_first));

  KDI_ShutdownRenderer();
  KDI_UnloadRenderer();
  for (int i = 0; i < kBitmaps; ++i) DeleteFileA((folder + "\\" + Name(i) + ".png").c_str());
  RemoveDirectoryA((folder + "\\bench").c_str());
  DeleteFileA((folder + "\\gfx_recording.dll").c_str());
  DeleteFileA((folder + "\\gfx_record.txt").c_str());
  return 0;
}
