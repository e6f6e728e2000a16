#include "resources/bitmap_loading.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"
#include "data/dataman.h"
#include "data/name_ends.h"
#include "fs/directories.h"
#include "fs/files.h"
#include "fs/http_cache.h"
#include "fs/paths.h"
#include "image/bitmap_sequence_file.h"
#include "image/duplicate_frames.h"
#include "image/image_file_access.h"
#include "image/image_loader.h"
#include "image/numbered_frames.h"
#include "log/print.h"
#include "resources/bitmap_hardware.h"
#include "resources/bitmaps.h"

namespace {

constexpr size_t kPathSize = 512;
constexpr int32_t kManifestDefaultSize = 32;
// Sequence files are built from numbered frames whose first number is at most this.
constexpr int32_t kLastFirstFrameNumber = 19;
const char* const kNameExtensions[] = {"png", "jpg", "bms", "tga"};
const char* const kFrameSeparators[] = {"-", "_", ""};
const char* const kFrameExtensions[] = {"png", "jpg", "tga"};

// A "." after the last "/" (and not the name's first character) starts an extension.
bool HasExtension(const char* name) {
  for (size_t i = strlen(name); i-- > 1;) {
    if (name[i] == '/') return false;
    if (name[i] == '.') return true;
  }
  return false;
}

bool FailLoad(Bitmap* bitmap) {
  bitmap->load_state = KD_LOAD_READY;
  KD_PrintPopup(KD_LOG_WARNING, "Unable to load bitmap '%s'.\n", bitmap->name);
  return false;
}

int32_t ManifestSize(const DatamanNode* node, const char* key) {
  const char* value = KDI_DatamanGetValue(node, key);
  return value ? atoi(value) : kManifestDefaultSize;
}

// The keywords are matched as written: "PAD_EXPAND " ends in a blank, and without it selects nothing.
void ApplyPackMode(Bitmap* bitmap, const char* keyword) {
  KD_Print("Using pack mode '%s'\n", keyword);
  if (strcmp(keyword, "NO_PADDING") == 0) {
    bitmap->pack_mode = NO_PADDING;
  } else if (strcmp(keyword, "PAD_EXPAND ") == 0) {
    bitmap->pack_mode = PAD_EXPAND;
  } else if (strcmp(keyword, "PAD_TRANSPARENT") == 0) {
    bitmap->pack_mode = PAD_TRANSPARENT;
  }
}

// After a load the source size is the decoded size; a manifest entry of that name sets the size
// the picture is drawn at and its pack mode.
void ApplyManifestEntry(Bitmap* bitmap, const char* name) {
  bitmap->source_width = bitmap->width;
  bitmap->source_height = bitmap->height;
  const DatamanNode* node = name ? KDI_FindManifestNode(name) : nullptr;
  if (!node) return;
  bitmap->width = ManifestSize(node, "w");
  bitmap->height = ManifestSize(node, "h");
  if (const char* keyword = KDI_DatamanGetValue(node, "pack_mode")) ApplyPackMode(bitmap, keyword);
}

// A sequence named "....bms" with a manifest entry is scaled to the entry's height as a whole;
// any other sequence takes each frame's own entry.
void ApplySequenceOverrides(Bitmap* sequence) {
  if (KDI_EndsWith(sequence->name, "bms")) {
    const DatamanNode* node = KDI_FindManifestNode(sequence->name);
    if (node && sequence->frames[0].height > 0) {
      float scale = static_cast<float>(ManifestSize(node, "h")) / static_cast<float>(sequence->frames[0].height);
      for (int32_t i = 0; i < sequence->frame_count; ++i) {
        Bitmap* frame = &sequence->frames[i];
        frame->source_width = frame->width;
        frame->source_height = frame->height;
        frame->width = static_cast<int32_t>(static_cast<float>(frame->width) * scale);
        frame->height = static_cast<int32_t>(static_cast<float>(frame->height) * scale);
      }
    }
  } else {
    for (int32_t i = 0; i < sequence->frame_count; ++i) ApplyManifestEntry(&sequence->frames[i], sequence->frames[i].name);
  }
  KD_SetBitmapFrame(sequence, 0);
}

void FinishSequence(Bitmap* sequence) {
  sequence->load_state = KD_LOAD_READY;
  ApplySequenceOverrides(sequence);
  for (int32_t i = 0; i < sequence->frame_count; ++i) sequence->frames[i].load_state = KD_LOAD_READY;
}

// Frames and atlas of an earlier load go, textures first.
void DropSequence(Bitmap* bitmap) {
  if (!bitmap->frames && !bitmap->atlas) return;
  KDI_ReleaseBitmapHardware(bitmap);
  KDI_FreeSequenceData(bitmap);
}

bool LoadNumberedFrames(Bitmap* sequence, const char* pattern) {
  DropSequence(sequence);
  KDI_LoadNumberedFrameFiles(sequence, pattern);
  return sequence->frames && sequence->frame_count > 0;
}

// The first numbered frame file (number 0 to 19; separator "-", "_" or none; PNG, JPEG or TGA)
// next to the sequence file's name, as a pattern with "*" for the number. False when none exists.
bool FindFramePattern(const char* path, char* pattern, size_t pattern_size) {
  char base[kPathSize], name[kPathSize];
  size_t base_length = strlen(path) - 4;  // without ".bms"
  if (base_length >= sizeof base) return false;
  memcpy(base, path, base_length);
  base[base_length] = '\0';
  for (int32_t number = 0; number <= kLastFirstFrameNumber; ++number) {
    for (const char* separator : kFrameSeparators) {
      for (const char* extension : kFrameExtensions) {
        int length = snprintf(name, sizeof name, "%s%s%.4d.%s", base, separator, static_cast<int>(number), extension);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof name || !KDI_ImageFileExists(name)) continue;
        length = snprintf(pattern, pattern_size, "%s%s*.%s", base, separator, extension);
        return length > 0 && static_cast<size_t>(length) < pattern_size;
      }
    }
  }
  return false;
}

// Writes the built sequence to res://data/<path> and reads it back, so that the sequence draws
// from one atlas and the next run finds the file. Only a successful read-back replaces the
// frames; otherwise the loaded frames stay and are drawn one by one.
void WriteAndReadBack(Bitmap* sequence, const char* path) {
  char engine_path[kPathSize];
  KD_GetPathEx(engine_path, sizeof engine_path, KD_TARGET_PROGRAM, "data/%s", path);
  char* disk_path = KDI_ToDiskPath(engine_path);
  bool saved = false;
  if (disk_path) {
    if (char* folder_end = strrchr(disk_path, '/')) {
      *folder_end = '\0';
      KDI_CreateDiskDirectories(disk_path);
      *folder_end = '/';
    }
    saved = KDI_SaveBitmapSequence(sequence, disk_path);
    free(disk_path);
  }
  if (saved && ReadBitmapSequence(sequence, engine_path)) return;
  // The atlas made for the file is not used: the frames keep their own pictures.
  if (Bitmap* atlas = sequence->atlas) {
    KDI_GetImageLoader()->FreeImage(atlas);
    free(atlas->name);
    free(atlas);
    sequence->atlas = nullptr;
    for (int32_t i = 0; i < sequence->frame_count; ++i) sequence->frames[i].atlas = nullptr;
  }
}

// A ".bms" path: the sequence file, or else the numbered frame files beside its name, from which
// the file is built.
bool LoadSequence(Bitmap* sequence, const char* path) {
  DropSequence(sequence);
  if (ReadBitmapSequence(sequence, path)) {
    KD_SetBitmapFrame(sequence, 0);
    sequence->load_state = KD_LOAD_READY;
    return true;
  }
  char pattern[kPathSize];
  if (!FindFramePattern(path, pattern, sizeof pattern) || !LoadNumberedFrames(sequence, pattern)) return false;
  sequence->load_state = KD_LOAD_READY;
  RemoveDuplicateFrames(sequence);
  WriteAndReadBack(sequence, path);
  return true;
}

}  // namespace

namespace {

// A picture the name search has read already (data non-null) is decoded from those bytes, so
// that its file is opened once.
bool LoadPicture(Bitmap* bitmap, const char* path, const uint8_t* data, size_t size) {
  if (!data) return KDI_GetImageLoader()->LoadImage(bitmap, path);
  if (KDI_DecodeImageMemory(bitmap, path, data, size, KDI_GetImagePixelOrder(), false) && bitmap->pixels) return true;
  KD_PrintEx(KD_LOG_WARNING, "Unable to load image '%s'\n", path);
  return false;
}

bool LoadFile(Bitmap* bitmap, const char* path, const uint8_t* data, size_t size) {
  if (!bitmap || !bitmap->name || KDI_IsPlaceholderName(bitmap->name) || bitmap->load_state != KD_LOAD_NOT_LOADED)
    return true;
  if (!path) return FailLoad(bitmap);
  bitmap->load_state = KD_LOAD_LOADING;
  if (bitmap->pixels) {
    KD_PrintEx(KD_LOG_WARNING, "Bitmap '%s' has existing pixel data. Freeing it.\n", bitmap->name);
    KDI_FreeBitmapPixels(bitmap);
  }
  bitmap->frame_rate = 30.0f;

  if (strncmp(path, "http://", 7) == 0) {
    if (!KDI_LoadBitmapOverHttp(bitmap, path)) return FailLoad(bitmap);
    bitmap->load_state = KD_LOAD_READY;
    ApplyManifestEntry(bitmap, bitmap->name);
    return true;
  }
  if (strlen(path) >= 5 && KDI_EndsWith(path, ".bms")) {
    if (!LoadSequence(bitmap, path)) return FailLoad(bitmap);
    FinishSequence(bitmap);
    return true;
  }
  if (strchr(path, '*')) {
    if (!LoadNumberedFrames(bitmap, path)) return FailLoad(bitmap);
    FinishSequence(bitmap);
    return true;
  }
  if (!LoadPicture(bitmap, path, data, size)) return FailLoad(bitmap);
  bitmap->load_state = KD_LOAD_READY;
  ApplyManifestEntry(bitmap, bitmap->name);
  return true;
}

}  // namespace

bool KDI_ResolveAndLoad(Bitmap* bitmap) {
  if (!bitmap || !bitmap->name) return false;
  const char* name = bitmap->name;
  if (HasExtension(name)) return KDI_LoadBitmapFile(bitmap, name);
  char path[kPathSize];
  for (const char* extension : kNameExtensions) {
    int length = snprintf(path, sizeof path, "%s.%s", name, extension);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) continue;
    FileHandle* file = KD_OpenFile(path, "rb");
    if (!file) continue;
    // A picture is read while it is open; a sequence file is read by the sequence loader.
    uint8_t* data = nullptr;
    size_t size = 0;
    if (strcmp(extension, "bms") != 0) KDI_ReadOpenedFile(file, &data, &size);
    KD_CloseFile(file);
    free(bitmap->file_name);
    bitmap->file_name = strdup(path);
    bool loaded = LoadFile(bitmap, path, data, size);
    free(data);
    return loaded;
  }
  // Said here: the failed upload that follows would otherwise be the only line, naming the wrong cause.
  std::string tried;
  const size_t last = sizeof kNameExtensions / sizeof kNameExtensions[0] - 1;
  for (size_t i = 0; i <= last; ++i)
    tried += std::string(i == 0 ? "" : i == last ? " and " : ", ") + name + "." + kNameExtensions[i];
  KD_PrintEx(KD_LOG_WARNING, "Bitmap '%s' not found: tried %s.\n", name, tried.c_str());
  return false;
}

bool KDI_LoadBitmapFile(Bitmap* bitmap, const char* path) { return LoadFile(bitmap, path, nullptr, 0); }
