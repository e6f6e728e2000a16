// Pak archives: the directory, then every member opened through the pak opener and read and
// sought as a game would, steered by the input's last bytes. Reads must stay inside the member.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fs/file_opener.h"
#include "fs/pak_archives.h"
#include "host_stubs.h"

namespace {

void Collect(const char* name, void* context) {
  auto* names = static_cast<std::vector<std::string>*>(context);
  if (names->size() < 64) names->push_back(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSetArchive(data, size);
  std::vector<std::string> names;
  KDI_ForEachPakEntry("res://fuzz.pak", &Collect, &names);
  // Up to 16 steps: a step byte and an amount byte each.
  const uint8_t* steps = size >= 32 ? data + size - 32 : data;
  size_t step_count = (size >= 32 ? 32 : size) / 2;
  for (const std::string& name : names) {
    OpenedFile* file = KDI_PakOpener()->Open(("res://fuzz/" + name).c_str(), "rb");
    if (!file) continue;
    int32_t size_of_member = file->GetSize();
    uint8_t buffer[256];
    for (size_t i = 0; i < step_count; ++i) {
      int32_t amount = int32_t(int8_t(steps[2 * i + 1])) * 37;
      switch (steps[2 * i] % 4) {
        case 0: {
          int32_t read = file->Read(buffer, amount < 0 ? -amount % 256 : amount % 256);
          int32_t at = file->Tell();
          if (read < 0 || at < 0 || at > size_of_member) __builtin_trap();
          break;
        }
        case 1: file->Seek(amount, 0); break;
        case 2: file->Seek(amount, 1); break;
        default: file->Seek(amount, 2); break;
      }
    }
    file->Close();
  }
  KDI_PakOpener()->CloseAll();
  FuzzSetArchive(nullptr, 0);
  return 0;
}
