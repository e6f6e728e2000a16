// Font generation as the host runs it: files through the engine file system and search paths,
// the description in the host's Dataman registry, pictures through the image loader.
#include <cstdlib>
#include <cstring>

#include "data/data_host.h"
#include "font/font_generation.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "image/image_loader.h"

namespace {

bool Exists(void*, const char* path) {
  FileHandle* file = KD_OpenFile(path, "rb");
  if (!file) return false;
  KD_CloseFile(file);
  return true;
}

// A name with a target prefix ("res://") is its own place; others go through the search paths.
char* Find(void* context, const char* path) {
  if (KDI_HasTargetPrefix(path)) return Exists(context, path) ? strdup(path) : nullptr;
  const char* found = KDI_FindInSearchPaths(path, true);
  return found ? strdup(found) : nullptr;
}

char* DiskPath(void*, const char* path) { return KDI_ToDiskPath(path); }

bool LoadPicture(void*, Bitmap* bitmap, const char* path) { return KDI_GetImageLoader()->LoadImage(bitmap, path); }

}  // namespace

const FontSources* KDI_HostFontSources() {
  static FontSources sources{nullptr, &Exists, &Find, &DiskPath, &LoadPicture, nullptr};
  sources.registry = KDI_HostDatamanRegistry();
  return &sources;
}

bool KDI_GenerateFontFromSource(Font* font, double scale) {
  return KDI_GenerateFontFrom(KDI_HostFontSources(), font, scale);
}
