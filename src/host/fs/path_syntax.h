// Text rules of engine paths: target prefixes, the name validity rule and normalisation.
// Pure text work, free of windows.h, shared by the path, file and directory services.
#pragma once

#include <stddef.h>

// Longest disk path or search path the engine keeps (characters, without the terminator).
constexpr size_t kKdMaxDiskPath = 511;
// Size of the buffers of the path rings (259 characters and the terminator).
constexpr size_t kKdRingPathSize = 260;

// True when "://" occurs and starts within the first 16 characters (index 0 to 15).
bool KDI_HasTargetPrefix(const char* path);
// Copies the text before "://" into prefix (at most size - 1 characters); false when the path
// has no target prefix under the 16-character rule.
bool KDI_GetTargetPrefix(const char* path, char* prefix, size_t size);
// True when the path has a target prefix equal to the given name ("res", "user", "http").
bool KDI_TargetPrefixIs(const char* path, const char* name);
// The name rule OpenFile, CreateDirectory and DeleteFile apply: not empty, no leading "/",
// a ":" only after "res", "user" or "http", and no ".." anywhere.
bool KDI_IsValidEngineName(const char* name);

// Copies source into destination (size bytes), turns "\" into "/" and removes every "/.."
// together with the folder name before it.
void KDI_NormalizePath(char* destination, size_t size, const char* source);
// Everything before the last "/", as a new text (malloc); the empty text when there is none.
char* KDI_PathDirectory(const char* path);
// Removes every "name/../" pair, as a new text (malloc): fonts/a/../b.ttf gives fonts/b.ttf.
char* KDI_CollapseParentSegments(const char* path);
// The search-path form: at most 511 characters, "\" turned into "/", ending with "/".
void KDI_NormalizeSearchPath(char* destination, size_t size, const char* source);

// Splits "prefix://folder/rest": the archive that would hold the path ("prefix://folder.pak")
// and the member name ("rest"). False when there is no target prefix, no "/" after the folder,
// or the archive path would be 512 characters or longer after "://".
bool KDI_SplitPakPath(const char* path, char* archive, size_t archive_size, const char** member);
