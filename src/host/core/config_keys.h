// Developer-mode checks of a configuration's keys: a key the engine does not read is reported
// with the known key nearest to it, so a typo such as fps_limt does not pass unnoticed.
#pragma once

#include <stddef.h>

struct DataSource;
struct DatamanArray;
struct DatamanNode;

// The known name closest to `name` (letter case ignored, one edit for every swapped, missing,
// extra or wrong character) when it is near enough to be a typo of it; null otherwise.
const char* KDI_NearestName(const char* name, const char* const* known, size_t count);

// Reports at WARNING, through the source, each key of the PARAMETERS nodes (APPLICATION,
// DEVELOPER) and of every VARIANTS node that the engine does not read, and each PARAMETERS
// node it does not know. `file` names the file in the messages; either array may be null.
void KDI_WarnUnknownConfigKeys(const DataSource* source, const char* file, const DatamanArray* parameters,
                               const DatamanArray* variants);
