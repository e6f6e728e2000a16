// Dataman: read-only in-memory databases built from XML files of a fixed two-level shape
// (a root holding <array id=...> elements, each holding <node id=... name=value .../>), and
// the registry that caches them by file name so that each file is parsed once per run.
//
// The first two elements of a file (normally the declaration and the root's start tag) are
// skipped unread. Texts handed out belong to the database and stay valid for the whole run.
#pragma once

#include <stdint.h>

#include "data/data_source.h"

struct DatamanPair {
  char* name;
  char* value;
};

struct DatamanNode {
  char* id;              // or null
  DatamanPair* pairs;    // document order; "DATA" last when the node holds text
  int32_t pairCount;
};

struct DatamanArray {
  char* id;              // or null
  DatamanNode* nodes;
  int32_t nodeCount;
  int32_t nodeCapacity;
};

struct DatamanDatabase {
  char* fileName;        // the name the registry looks up
  DatamanArray* arrays;  // file order
  int32_t arrayCount;
  int32_t arrayCapacity;
  bool loaded;           // the file was read (a failed load leaves it empty and false)
};

struct DatamanRegistry {
  DatamanDatabase** databases;
  int32_t count;
  int32_t capacity;
  const DataSource* source;  // files and reports for every database loaded through it
};

void KDI_DatamanInitRegistry(DatamanRegistry* registry, const DataSource* source);
// Frees every database; pointers handed out become invalid. The host never calls it (its
// databases live for the whole run); tests and tools do.
void KDI_DatamanFreeRegistry(DatamanRegistry* registry);

// The cached database of that file name (letter case ignored), or a new one loaded now and
// kept even when loading failed, so a missing file is reported and read only once.
DatamanDatabase* KDI_DatamanGetDatabase(DatamanRegistry* registry, const char* fileName);

// Fills an empty database from the file. False for a name shorter than 4 characters, a name
// not ending in ".xml", or a file that cannot be opened.
bool KDI_DatamanLoadDatabase(DatamanDatabase* database, const char* fileName, const DataSource* source);
void KDI_DatamanFreeDatabase(DatamanDatabase* database);

// First array whose id equals `id` exactly; with a null id, the first array without one.
const DatamanArray* KDI_DatamanFindArray(const DatamanDatabase* database, const char* id);
int32_t KDI_DatamanGetArrayCount(const DatamanDatabase* database);
const DatamanArray* KDI_DatamanGetArray(const DatamanDatabase* database, int32_t index);

// First node whose id equals `id` exactly; nodes without id never match, a null id gives null.
const DatamanNode* KDI_DatamanFindNode(const DatamanArray* array, const char* id);
int32_t KDI_DatamanGetNodeCount(const DatamanArray* array);
const DatamanNode* KDI_DatamanGetNode(const DatamanArray* array, int32_t index);

// Value of the first pair whose name equals `name` exactly, else null.
const char* KDI_DatamanGetValue(const DatamanNode* node, const char* name);
const char* KDI_DatamanGetNodeValue(const DatamanArray* array, const char* nodeId, const char* name);
const char* KDI_DatamanGetNodeValueAt(const DatamanArray* array, int32_t nodeIndex, const char* name);
