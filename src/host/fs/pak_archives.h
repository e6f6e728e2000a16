// The pak opener's archives: looked for lazily by engine path, kept open until shutdown, and
// remembered as missing or damaged so that a failed archive is not tried again.
#pragma once

#include <stdint.h>

// Calls visit for every member name of the archive at archive_path (for example res://data.pak),
// opening it first if it was never looked for. False when the archive is missing or damaged.
bool KDI_ForEachPakEntry(const char* archive_path, void (*visit)(const char* name, void* context), void* context);
