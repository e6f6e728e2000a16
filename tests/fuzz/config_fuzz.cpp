// The configuration files: the input holds prog.xml, then after a 0 byte developer.xml, then
// after another 0 byte the text every other file (a manifest) reads as.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/config.h"
#include "data/dataman.h"
#include "data/platform_ids.h"

namespace {

// Runs the configuration reader on one input, cut into up to three texts that the load callback
// hands out by path. Each run builds a fresh registry, core record and context around those texts,
// reads the configuration, and mounts packages and looks values up only when the read succeeds.
// The context, the registry and the core texts are then given up in that order, while the input
// texts outlive them all.
struct Files {
  std::string parts[3];
};

// The heap copy ends in a 0 byte that the size leaves out; a part the input lacks reads as an
// empty text, not as a failed load.
char* Load(void* context, const char* path, bool, int32_t* size) {
  const Files* files = static_cast<const Files*>(context);
  const std::string& text = strcmp(path, "res://prog.xml") == 0        ? files->parts[0]
                            : strcmp(path, "res://developer.xml") == 0 ? files->parts[1]
                                                                       : files->parts[2];
  char* copy = static_cast<char*>(malloc(text.size() + 1));
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  *size = int32_t(text.size());
  return copy;
}

void Report(void*, int, bool, const char*) {}
bool LoadRenderer() { return true; }
const char* Language() { return "en"; }
void ErrorPopup(const char*) {}
void ExitProcess(int) {}
int32_t AddSearchPath(const char* path, kd_bool) { return path && *path ? 1 : 0; }

// The texts the configuration keeps in the core record are heap copies of its own.
void FreeConfigTexts(EngineCore* core) {
  // Texts the read never set are still null from the zeroed record, and free accepts null.
  free(core->locale);
  free(core->addon_packages);
  free(core->developer_packages);
  free(core->features);
  free(core->forced_variant);
  free(core->inputimp_libraries[0]);
  free(core->music_package);
  free(core->packages);
  free(core->pak_folder);
  free(core->rendimp_library);
  free(core->sfx_package);
  free(core->soundimp_library);
  free(core->supported_resolutions);
  free(core->variant_features);
  free(core->variant_id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Files files;
  const char* text = reinterpret_cast<const char*>(data);
  size_t part = 0, start = 0;
  // Stepping one past the end closes the last part. Only the first two 0 bytes cut, so a 0 b 0 c 0
  // d gives "a", "b" and a third part of c, 0, d.
  for (size_t i = 0; i <= size; ++i)
    if (i == size || (data[i] == 0 && part < 2)) {
      files.parts[part++].assign(text + start, i - start);
      start = i + 1;
    }

  DataSource source{&Load, &Report, &files};
  DatamanRegistry registry;
  KDI_DatamanInitRegistry(&registry, &source);
  EngineCore* core = static_cast<EngineCore*>(calloc(1, sizeof(EngineCore)));
  ProgramInterface program = {};
  program.interface_version = KD_INTERFACE_VERSION;
  ConfigContext context{core,         &program,    KD_PLATFORM_WINDOWS, KD_SCREEN_LARGE,
                        &registry,    &LoadRenderer, &Language,        &ErrorPopup,
                        &ExitProcess, &AddSearchPath};
  KDI_SetConfigContext(&context);
  if (KDI_ReadConfiguration()) {
    KDI_MountPackages();
    KDI_IsFeatureOn("AUTOSCALE");
    KDI_GetProductValue("title");
    KDI_FindManifestNode("button");
  }
  // The context is a local pointing at the registry and the core, so it is withdrawn before either
  // goes.
  KDI_SetConfigContext(nullptr);
  KDI_DatamanFreeRegistry(&registry);
  FreeConfigTexts(core);
  free(core);
  return 0;
}
