// Sets Wine's load order of one library for one program name through the per-program DLL
// overrides (a WINEDLLOVERRIDES variable reaches only processes started from outside Wine): ""
// disables the library, "native" prefers a copy beside the program to Wine's own. The override
// goes with the object; on Windows the key is never read.
#pragma once

#include <windows.h>

#include <string>

class DllOverride {
 public:
  DllOverride(const std::string& program, const std::string& library, const std::string& order)
      : program_key_("Software\\Wine\\AppDefaults\\" + program), key_(program_key_ + "\\DllOverrides") {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      ok_ = RegSetValueExA(key, library.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                           static_cast<DWORD>(order.size() + 1)) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  ~DllOverride() {
    RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, program_key_.c_str());
  }
  DllOverride(const DllOverride&) = delete;
  DllOverride& operator=(const DllOverride&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string program_key_, key_;
  bool ok_ = false;
};
