// Bitmap sequence files (".bms"): frame sizes and texture coordinates plus one atlas picture.
//
// Layout, little-endian: "KD_Bm_Seq_v1" and a zero byte; frame count (int32); pixel format
// "RGBA"; chunk name "ATLAS" padded to 8 bytes; a reserved word; per frame width, height and
// frame number (int32), frame rate and u0, v0, u1, v1 (float32); the atlas encoding "PNG" or
// "RLE" (4 bytes); then for PNG the byte count and a PNG file, for RLE the atlas width and height
// and runs of (count byte, B, G, R, A).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/image_memory.h"
#include "kalde/resources.h"

// Packs the sequence's distinct frames into a new atlas (replacing any previous one) and writes
// the file to the disk path. Duplicate frames are written with the texture coordinates of the
// frame they repeat.
bool KDI_SaveBitmapSequence(Bitmap* sequence, const char* disk_path);

// The file's bytes for a sequence whose atlas has been packed.
bool KDI_EncodeBitmapSequence(const Bitmap* sequence, int32_t pixel_order, ByteBuffer* out);

// Reads a sequence file through the file system into the sequence: new frames and a new atlas
// (load state ready). False, with the sequence unchanged, when the file is missing or damaged.
bool ReadBitmapSequence(Bitmap* sequence, const char* path);

// The same from bytes in memory; `path` names the file in messages.
bool KDI_ParseBitmapSequence(Bitmap* sequence, const char* path, const uint8_t* data, size_t size,
                             int32_t pixel_order);

// Frees a sequence's frames (their names and pixels) and its atlas record; the sequence keeps no
// pointer into them. Textures must have been released before.
void KDI_FreeSequenceFramesAndAtlas(Bitmap* sequence);
