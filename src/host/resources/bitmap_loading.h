// Turning a bitmap's name into pixels: the file search, pictures, sequences (sequence files,
// numbered frame files, and a sequence file built from numbered frames), and the manifests'
// per-bitmap sizes and pack modes. The caller holds the bitmap's lock.
#pragma once

#include "kalde/kalde.h"

// Finds the file for the bitmap's name and loads it. A name with an extension (a "." after the
// last "/", not as its first character) is loaded as it is; otherwise ".png", ".jpg", ".bms" and
// ".tga" are tried in this order and the first that opens becomes the bitmap's file_name. False
// when nothing opens (the bitmap stays not loaded) or the load fails.
bool KDI_ResolveAndLoad(Bitmap* bitmap);

// Loads pixels or a sequence from one path into a bitmap whose load state is 1 (others, and
// placeholders, are left alone: true). The load state ends at 3 whatever the outcome.
bool KDI_LoadBitmapFile(Bitmap* bitmap, const char* path);
