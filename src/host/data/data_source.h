// How the data readers (XML reader, Dataman, configuration) reach files and report problems.
// The host fills it with the engine's file system and log (data_host_source.h); tests and the
// fuzz target fill it with in-memory files and a recorder. Free of the rest of the host.
#pragma once

#include <stdint.h>

struct DataSource {
  // Reads a whole file. Returns malloc'd bytes followed by one 0 byte (the caller frees them)
  // and stores the length without that 0 in *size; null when the file cannot be read.
  // direct: the path is a disk path, opened without the engine file system.
  char* (*load)(void* context, const char* path, bool direct, int32_t* size);
  // One message. popup: a developer popup (PrintPopup), else a log line at the given level.
  // The text carries its own line end when it should have one.
  void (*report)(void* context, int level, bool popup, const char* text);
  void* context;
};

// Formats a message and hands it to source->report; with no source or no report function the
// text goes to the standard output, which is where early messages belong before the engine
// interface exists.
void KDI_DataReport(const DataSource* source, int level, bool popup, const char* format, ...)
    __attribute__((format(gnu_printf, 4, 5)));
