// The native stand-ins for the host services the fuzzed modules call.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The bytes every ".pak" path opens to, until the next call.
void FuzzSetArchive(const uint8_t* data, size_t size);
