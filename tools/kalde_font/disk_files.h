// Whole files on the disk, for the tool's sources and outputs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

bool ReadDisk(const std::string& path, std::vector<uint8_t>* data);
bool WriteDisk(const std::string& path, const void* data, size_t size);
