// Finding and binding the implementation plug-ins through their one export each.
#include "platform/plugin_loader.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/engine.h"
#include "core/kd_table.h"
#include "fs/paths.h"
#include "log/print.h"
#include "platform/directx_version.h"
#include "resources/null_sound.h"

namespace {

constexpr const char* kDefaultRendererLibrary = "gfx_d3d8.dll";
constexpr size_t kLibraryPathSize = 512;

HMODULE g_renderer_library = nullptr;
HMODULE g_input_libraries[KD_MAX_INPUT_IMPS] = {};
HMODULE g_sound_library = nullptr;

HMODULE LoadFromEnginePath(const char* format, const char* name) {
  char engine_path[kLibraryPathSize];
  snprintf(engine_path, sizeof engine_path, format, name);
  char* disk_path = KDI_ToDiskPath(engine_path);
  if (!disk_path) return nullptr;
  for (char* c = disk_path; *c; ++c)
    if (*c == '/') *c = '\\';
  // The library's own dependencies are looked for beside it.
  HMODULE library = LoadLibraryExA(disk_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  free(disk_path);
  return library;
}

template <typename Function>
Function FindExport(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Loads a plug-in library and asks its export for the interface; kind names the plug-in kind in
// the messages ("RendImp"). On success the library handle goes to *library.
template <typename Interface>
Interface* LoadInterface(const char* kind, const char* export_name, const char* name, HMODULE* library) {
  HMODULE loaded = static_cast<HMODULE>(KDI_LoadPluginLibrary(name));
  if (!loaded) {
    KD_PrintEx(KD_LOG_ERROR, "[FATAL] %s Library not found or bad (error code %d).\n", kind,
               static_cast<int>(GetLastError()));
    return nullptr;
  }
  auto get_interface = FindExport<Interface* (*)(void)>(loaded, export_name);
  if (!get_interface) {
    KD_PrintEx(KD_LOG_ERROR, "[FATAL] %s Library, no %s function exported.\n", kind, export_name);
    FreeLibrary(loaded);
    return nullptr;
  }
  Interface* object = get_interface();
  if (!object) {
    KD_PrintEx(KD_LOG_ERROR, "[FATAL] %s Library, GetInterface failed.\n", kind);
    FreeLibrary(loaded);  // nothing of it is in use
    return nullptr;
  }
  *library = loaded;
  return object;
}

// Refuses a Direct3D library that needs a newer DirectX than the one installed.
bool DirectXAllows(const char* name) {
  uint32_t needed = KDI_DirectXNeededBy(name);
  if (needed == 0) return true;
  uint32_t installed = 0;
  char version_text[10];
  // The diagnostics provider gathers the whole system's report (sound and capture devices, video
  // codecs, management services) before it answers, which took seconds of every start: it is
  // asked only when the system libraries' file versions do not already show what the library needs.
  int method = KDI_DetectDirectXFromFiles(&installed, version_text, sizeof version_text);
  if (method == KD_DIRECTX_UNKNOWN || installed < needed)
    method = KDI_DetectDirectX(&installed, version_text, sizeof version_text);
  char report[128];
  if (method == KD_DIRECTX_UNKNOWN) {
    snprintf(report, sizeof report, "Unknown version of DirectX installed");
  } else if (installed != 0) {
    snprintf(report, sizeof report, "DirectX %s installed (%X)", version_text, static_cast<unsigned>(installed));
  } else {
    snprintf(report, sizeof report, "DirectX not installed (%X)", static_cast<unsigned>(installed));
  }
  KD_PrintEx(KD_LOG_SYSTEM, "%s\n", report);
  if (installed >= needed) return true;
  KD_PrintEx(KD_LOG_WARNING, "DirectX version not supported.\n");
  return false;
}

RendImp* BindRenderer(const char* name) {
  KD_PrintEx(KD_LOG_SYSTEM, "Using RendImp Library: '%s': ", name);
  if (!DirectXAllows(name)) return nullptr;
  HMODULE library = nullptr;
  RendImp* renderer = LoadInterface<RendImp>("RendImp", KD_RENDIMP_EXPORT_NAME, name, &library);
  if (!renderer) return nullptr;
  if (!renderer->IsSupported()) {
    KD_PrintEx(KD_LOG_WARNING, "RendImp is not supported on this system.\n");
    FreeLibrary(library);
    g_rendimp = nullptr;
    g_core.rendimp = nullptr;
    return nullptr;
  }
  KD_PrintEx(KD_LOG_SYSTEM, "%s.\n", renderer->GetName());
  g_renderer_library = library;
  return renderer;
}

}  // namespace

void* KDI_LoadPluginLibrary(const char* name) {
  if (!name) return nullptr;
  HMODULE library = LoadFromEnginePath("res://core/%s", name);
  if (!library) library = LoadFromEnginePath("res://%s", name);
  return library;
}

bool KDI_LoadRenderer() {
  if (g_rendimp) return true;
  const char* name = g_core.rendimp_library ? g_core.rendimp_library : kDefaultRendererLibrary;
  RendImp* renderer = BindRenderer(name);
  if (!renderer) return false;
  g_rendimp = renderer;
  g_core.rendimp = renderer;
  KDI_BuildEngineInterface();
  renderer->SetEngineInterface(g_kd);
  return true;
}

void KDI_UnloadRenderer() {
  EngineMutexScope hardware(KD_MUTEX_GFX_HW);
  if (g_renderer_library) FreeLibrary(g_renderer_library);
  g_renderer_library = nullptr;
  g_rendimp = nullptr;
  g_core.rendimp = nullptr;
}

bool KDI_BindInput(const char* name) {
  if (!name) return false;
  KD_PrintEx(KD_LOG_SYSTEM, "InputImp Library: '%s'\n", name);
  int32_t slot = g_core.inputimp_count;
  if (slot < 0 || slot >= KD_MAX_INPUT_IMPS) return false;
  HMODULE library = nullptr;
  InputImp* input = LoadInterface<InputImp>("InputImp", KD_INPUTIMP_EXPORT_NAME, name, &library);
  if (!input) return false;
  KD_PrintEx(KD_LOG_SYSTEM, "InputImp Library Loaded ok.\n");
  if (!input->IsSupported()) {
    KD_PrintEx(KD_LOG_WARNING, "InputImp is not supported on this system.\n");
    FreeLibrary(library);
    return false;
  }
  g_input_libraries[slot] = library;  // kept until the process ends
  g_core.inputimps[slot] = input;
  g_core.inputimp_count = slot + 1;
  return true;
}

SoundImp* KDI_BindSound(const char* name) {
  if (!name) return nullptr;
  KD_PrintEx(KD_LOG_SYSTEM, "SoundImp Library: '%s'\n", name);
  HMODULE library = nullptr;
  SoundImp* sound = LoadInterface<SoundImp>("SoundImp", KD_SOUNDIMP_EXPORT_NAME, name, &library);
  if (!sound) return nullptr;
  KD_PrintEx(KD_LOG_SYSTEM, "SoundImp Library Loaded ok.\n");
  // Binding again (sound reinitialisation) keeps one load of the library: the system counts
  // loads, and the previous implementation has been shut down by then.
  if (g_sound_library) FreeLibrary(g_sound_library);
  g_sound_library = library;
  return sound;
}

void KDI_UnloadSound() {
  if (g_sound_library) {
    KD_PrintEx(KD_LOG_SYSTEM, "Unloading SoundImp Library.\n");
    g_core.soundimp = KDI_NullSoundImp();
    FreeLibrary(g_sound_library);
    g_sound_library = nullptr;
  }
  g_core.soundimp = KDI_NullSoundImp();
}

void KDI_NormaliseRenderParameters(ProgramParameters* parameters) {
  if (!parameters) return;
  bool too_small = parameters->width < 640 || parameters->height < 480;
  if ((!parameters->windowed && too_small) || g_core.forced_variant) parameters->windowed = 1;
}
