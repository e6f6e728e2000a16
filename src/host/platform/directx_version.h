// The installed DirectX version, asked before a Direct3D render library is accepted.
//
// A version is a code (major * 256 + minor) * 256 + letter, the letter 0 for none, 1 for "a",
// 2 for "b" and so on: 9.0c is 0x00090003.
#pragma once

#include <stdint.h>

// Results of KDI_DetectDirectX.
enum {
  KD_DIRECTX_FROM_DIAGNOSTICS = 0,  // the DirectX diagnostics provider answered
  KD_DIRECTX_FROM_FILES = 1,        // the file versions of system libraries decided
  KD_DIRECTX_UNKNOWN = -1           // neither method worked; the version is 0
};

// Detects the version: the diagnostics provider first, then the file versions. Writes the code
// and its text ("9.0c"; at most text_size bytes with the terminator).
int KDI_DetectDirectX(uint32_t* version, char* text, int text_size);

// The file versions of the system libraries alone, as KDI_DetectDirectX writes them:
// KD_DIRECTX_FROM_FILES, or KD_DIRECTX_UNKNOWN when the system folder cannot be found.
int KDI_DetectDirectXFromFiles(uint32_t* version, char* text, int text_size);

// The version a render library name needs: names containing "d3d10", "d3d9" or "d3d8" (tested
// in that order) need 10.0, 9.0 or 8.0; 0 for any other name (no check).
uint32_t KDI_DirectXNeededBy(const char* library_name);

// "%d.%d" or "%d.%d%c" of a code.
void KDI_FormatDirectXVersion(uint32_t version, char* text, int text_size);

// The file-version rules on their own: lookup answers the four 16-bit parts of a system library's
// file version (false when it has none). Returns the version of the last rule that matched, 0.0
// when none did.
typedef bool (*KdFileVersionLookup)(const char* file_name, uint16_t parts[4], void* context);
uint32_t KDI_DirectXVersionFromFiles(KdFileVersionLookup lookup, void* context);
