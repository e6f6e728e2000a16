// kalde_pak: makes pak archives from a folder and lists what an archive holds.
//
//   kalde_pak pack FOLDER ARCHIVE.pak   every file below FOLDER becomes a member named by its path
//                                       relative to FOLDER ("/" separators), in name order
//   kalde_pak list ARCHIVE.pak          checks the archive and prints offset, size and name of
//                                       every member
//
// A game serves res://gfx/ui/button.png from gfx.pak beside the host with the member
// ui/button.png, so pack the folder gfx into gfx.pak.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fs/pak_format.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: kalde_pak pack FOLDER ARCHIVE.pak\n"
          "       kalde_pak list ARCHIVE.pak\n");
  return 2;
}

std::string Members(size_t count) { return std::to_string(count) + (count == 1 ? " member" : " members"); }

std::string FullPath(const std::string& path) {
  char full[MAX_PATH * 2];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length && length < sizeof full ? std::string(full, length) : path;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  data->clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
    data->insert(data->end(), buffer, buffer + got);
    if (data->size() > INT32_MAX) break;
  }
  bool ok = !ferror(file) && data->size() <= INT32_MAX;
  fclose(file);
  return ok;
}

// Collects the files below folder as names relative to the packed root.
bool CollectFiles(const std::string& folder, const std::string& relative, const std::string& skip,
                  std::vector<std::string>* names) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string path = folder + "\\" + name;
    std::string member = relative.empty() ? name : relative + "/" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CollectFiles(path, member, skip, names) && ok;
    else if (_stricmp(FullPath(path).c_str(), skip.c_str()) != 0)  // never pack the archive into itself
      names->push_back(member);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return ok;
}

int Pack(const std::string& folder, const std::string& archive) {
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    fprintf(stderr, "kalde_pak: '%s' is not a folder\n", folder.c_str());
    return 1;
  }
  std::vector<std::string> names;
  if (!CollectFiles(folder, "", FullPath(archive), &names)) {
    fprintf(stderr, "kalde_pak: cannot list '%s'\n", folder.c_str());
    return 1;
  }
  std::sort(names.begin(), names.end());
  std::vector<PakInput> members;
  uint64_t total = 0;
  for (const std::string& name : names) {
    PakInput member;
    member.name = name;
    std::string path = folder + "\\" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!ReadWholeFile(path, &member.data)) {
      fprintf(stderr, "kalde_pak: cannot read '%s'\n", path.c_str());
      return 1;
    }
    total += member.data.size();
    if (total > INT32_MAX) {
      fprintf(stderr, "kalde_pak: the files of '%s' exceed the 2 GiB an archive can hold\n", folder.c_str());
      return 1;
    }
    members.push_back(std::move(member));
  }
  std::string problem;
  if (!KDI_WritePakFile(archive.c_str(), members, &problem)) {
    fprintf(stderr, "kalde_pak: %s\n", problem.c_str());
    return 1;
  }
  printf("%s: %s, %llu bytes of data\n", archive.c_str(), Members(members.size()).c_str(),
         static_cast<unsigned long long>(total));
  return 0;
}

int List(const std::string& archive) {
  PakDirectory directory;
  std::string problem;
  if (!KDI_ReadPakFileDirectory(archive.c_str(), &directory, &problem)) {
    fprintf(stderr, "kalde_pak: '%s' is not a usable archive: %s\n", archive.c_str(), problem.c_str());
    return 1;
  }
  printf("%10s %10s  name\n", "offset", "size");
  for (const PakEntry& entry : directory.entries)
    printf("%10d %10d  %s\n", entry.offset, entry.size, entry.name.c_str());
  printf("%s, archive %d bytes\n", Members(directory.entries.size()).c_str(), directory.file_size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "pack") return Pack(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "list") return List(argv[2]);
  return Usage();
}
