// DirectX version detection: the diagnostics provider, else the versions of system libraries.
#include "platform/directx_version.h"

#include <windows.h>
#include <dxdiag.h>

#include <cstdio>
#include <cstring>

namespace {

// Class and interface of the diagnostics provider (dxdiagn).
const GUID kDxDiagProviderClass = {0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
const GUID kDxDiagProviderInterface = {0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};

// Packs a version so that later ones compare greater: 8.1 with letter 2 (b) becomes 0x080102. The
// minor number and the letter must each fit in 8 bits.
constexpr uint32_t Version(uint32_t major, uint32_t minor, uint32_t letter = 0) {
  return ((major << 8) | minor) << 8 | letter;
}

struct FileRule {
  const char* file;
  uint16_t minimum[4];     // for any first part, or for first part 4 when minimum5 is given
  uint16_t minimum5[4];    // all zero: one minimum for every first part
  uint32_t version;
};

// Tried in order; the last that matches wins.
const FileRule kFileRules[] = {
    {"ddraw.dll", {4, 2, 0, 95}, {}, Version(1, 0)},
    {"ddraw.dll", {4, 3, 0, 1096}, {}, Version(2, 0)},
    {"ddraw.dll", {4, 4, 0, 68}, {}, Version(3, 0)},
    {"d3drg8x.dll", {4, 4, 0, 70}, {}, Version(3, 0, 1)},
    {"ddraw.dll", {4, 5, 0, 155}, {}, Version(5, 0)},
    {"ddraw.dll", {4, 6, 0, 318}, {}, Version(6, 0)},
    {"ddraw.dll", {4, 6, 0, 436}, {}, Version(6, 1)},
    {"dplayx.dll", {4, 6, 3, 518}, {}, Version(6, 1, 1)},
    {"ddraw.dll", {4, 7, 0, 700}, {}, Version(7, 0)},
    {"dinput.dll", {4, 7, 0, 716}, {}, Version(7, 0, 1)},
    {"ddraw.dll", {4, 8, 0, 400}, {5, 1, 2258, 400}, Version(8, 0)},
    {"d3d8.dll", {4, 8, 1, 881}, {5, 1, 2600, 881}, Version(8, 1)},
    {"d3d8.dll", {4, 8, 1, 901}, {5, 1, 2600, 901}, Version(8, 1, 1)},
    {"mpg2splt.ax", {6, 3, 1, 885}, {}, Version(8, 1, 2)},
    {"dpnet.dll", {4, 9, 0, 134}, {5, 2, 3677, 134}, Version(8, 2)},
};
// Any version information on this library means 9.0, and the search ends there.
constexpr const char* kDirect3D9File = "d3d9.dll";

bool AtLeast(const uint16_t parts[4], const uint16_t minimum[4]) {
  for (int i = 0; i < 4; ++i) {
    if (parts[i] != minimum[i]) return parts[i] > minimum[i];
  }
  return true;
}

// A rule with two minimums compares a file only with the one for its own first part, 4 or 5, and
// any other first part fails. For d3d8.dll 5.1.2600.900 the 881 rule matches and the 901 rule does
// not, which gives 8.1 without a letter.
bool RuleMatches(const FileRule& rule, const uint16_t parts[4]) {
  bool split = rule.minimum5[0] != 0;
  if (!split) return AtLeast(parts, rule.minimum);
  if (parts[0] == 4) return AtLeast(parts, rule.minimum);
  if (parts[0] == 5) return AtLeast(parts, rule.minimum5);
  return false;
}

// The lookup used for real files; context is the folder as a C string. It gives false for a file
// that is missing or has no version information, and parts is written only on success.
bool SystemFileVersion(const char* file_name, uint16_t parts[4], void* context) {
  const char* folder = static_cast<const char*>(context);
  char path[MAX_PATH];
  // A path that was cut could name another file, so it counts as not found.
  if (snprintf(path, sizeof path, "%s\\%s", folder, file_name) >= static_cast<int>(sizeof path)) return false;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return false;
  void* block = malloc(size);
  if (!block) return false;
  bool found = false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT info_size = 0;
  if (GetFileVersionInfoA(path, 0, size, block) &&
      VerQueryValueA(block, "\\", reinterpret_cast<void**>(&info), &info_size) && info &&
      info_size >= sizeof(VS_FIXEDFILEINFO)) {
    // info points into block, so the parts are copied out before the block is freed. Each half
    // holds two parts: 0x00040008 in the MS half gives 4 and 8.
    parts[0] = HIWORD(info->dwFileVersionMS);
    parts[1] = LOWORD(info->dwFileVersionMS);
    parts[2] = HIWORD(info->dwFileVersionLS);
    parts[3] = LOWORD(info->dwFileVersionLS);
    found = true;
  }
  free(block);
  return found;
}

// Accepts only a 32-bit unsigned property. On false the value is left untouched, and the variant
// is cleared either way because GetProp may have put an allocation in it.
bool ReadUnsignedProperty(IDxDiagContainer* container, const wchar_t* name, uint32_t* value) {
  VARIANT variant;
  VariantInit(&variant);
  bool read = SUCCEEDED(container->GetProp(name, &variant)) && variant.vt == VT_UI4;
  if (read) *value = variant.ulVal;
  VariantClear(&variant);
  return read;
}

// The first character of the version letter property, in the system code page; false when the
// property is missing or empty.
bool ReadLetterProperty(IDxDiagContainer* container, char* letter) {
  VARIANT variant;
  VariantInit(&variant);
  bool read = false;
  if (SUCCEEDED(container->GetProp(L"szDirectXVersionLetter", &variant)) && variant.vt == VT_BSTR && variant.bstrVal &&
      variant.bstrVal[0] != 0) {
    char text[16] = "";
    WideCharToMultiByte(CP_ACP, 0, variant.bstrVal, -1, text, sizeof text, nullptr, nullptr);
    // The conversion leaves the buffer without a terminator when the text does not fit.
    text[sizeof text - 1] = '\0';
    *letter = text[0];
    read = true;
  }
  VariantClear(&variant);
  return read;
}

// Succeeds only when major, minor and letter could all be read; otherwise version is left alone
// and the caller turns to the files.
bool DetectWithDiagnostics(uint32_t* version) {
  // S_FALSE, for a thread already initialised, is a success too and must be balanced by
  // CoUninitialize. When the thread already uses another threading mode the call fails; COM is
  // still usable then, but there is nothing to undo.
  HRESULT initialised = CoInitialize(nullptr);
  bool must_uninitialise = SUCCEEDED(initialised);
  bool found = false;
  IDxDiagProvider* provider = nullptr;
  IDxDiagContainer* root = nullptr;
  IDxDiagContainer* system_info = nullptr;
  if (SUCCEEDED(CoCreateInstance(kDxDiagProviderClass, nullptr, CLSCTX_INPROC_SERVER, kDxDiagProviderInterface,
                                 reinterpret_cast<void**>(&provider))) &&
      provider) {
    DXDIAG_INIT_PARAMS parameters;
    memset(&parameters, 0, sizeof parameters);
    parameters.dwSize = sizeof parameters;  // 16 bytes on 32-bit, 24 on 64-bit
    parameters.dwDxDiagHeaderVersion = DXDIAG_DX9_SDK_VERSION;
    parameters.bAllowWHQLChecks = FALSE;
    // Each step needs the object from the one before, and the chain stops at the first failure.
    // Pointers not reached stay null, which the releases below test for.
    if (SUCCEEDED(provider->Initialize(&parameters)) && SUCCEEDED(provider->GetRootContainer(&root)) && root &&
        SUCCEEDED(root->GetChildContainer(L"DxDiag_SystemInfo", &system_info)) && system_info) {
      uint32_t major = 0, minor = 0;
      char letter = 0;
      if (ReadUnsignedProperty(system_info, L"dwDirectXVersionMajor", &major) &&
          ReadUnsignedProperty(system_info, L"dwDirectXVersionMinor", &minor) &&
          ReadLetterProperty(system_info, &letter)) {
        // 'c' becomes 3. A character outside a to z, such as a space, becomes 0 and means no
        // letter.
        uint32_t letter_code = letter >= 'a' && letter <= 'z' ? static_cast<uint32_t>(letter - 'a' + 1) : 0;
        *version = Version(major & 0xFF, minor & 0xFF, letter_code);
        found = true;
      }
    }
  }
  // The interfaces are released before CoUninitialize, which may unload the library that
  // implements them.
  if (system_info) system_info->Release();
  if (root) root->Release();
  if (provider) provider->Release();
  if (must_uninitialise) CoUninitialize();
  return found;
}

}  // namespace

// Takes the lookup as a parameter, so the rules can run on any source of file versions. The result
// is 0 when nothing matches.
uint32_t KDI_DirectXVersionFromFiles(KdFileVersionLookup lookup, void* context) {
  uint32_t version = 0;
  uint16_t parts[4];
  for (const FileRule& rule : kFileRules) {
    // parts is read only after a successful lookup, so values left by an earlier file do not count
    // for a missing one.
    if (lookup(rule.file, parts, context) && RuleMatches(rule, parts)) version = rule.version;
  }
  // Runs after the table so that it overrides whatever the rules found; the version number itself
  // is not compared.
  if (lookup(kDirect3D9File, parts, context)) version = Version(9, 0);
  return version;
}

// Undoes the packing of Version: 0x080102 gives "8.1b", 0x090000 gives "9.0" and 0 gives "0.0". A
// letter code above 26 is left out. Without a buffer it does nothing, so callers may ask for the
// number alone.
void KDI_FormatDirectXVersion(uint32_t version, char* text, int text_size) {
  if (!text || text_size <= 0) return;
  int major = static_cast<int>((version >> 16) & 0xFFFF);
  int minor = static_cast<int>((version >> 8) & 0xFF);
  int letter = static_cast<int>(version & 0xFF);
  if (letter > 0 && letter <= 26) {
    snprintf(text, static_cast<size_t>(text_size), "%d.%d%c", major, minor, 'a' + letter - 1);
  } else {
    snprintf(text, static_cast<size_t>(text_size), "%d.%d", major, minor);
  }
}

int KDI_DetectDirectXFromFiles(uint32_t* version, char* text, int text_size) {
  uint32_t found = 0;
  int result = KD_DIRECTX_UNKNOWN;
  char folder[MAX_PATH];
  UINT length = GetSystemDirectoryA(folder, sizeof folder);
  // GetSystemDirectoryA gives 0 on failure and the size it needs when the buffer is too small, so
  // only a smaller length means the folder was filled in.
  if (length > 0 && length < sizeof folder) {
    found = KDI_DirectXVersionFromFiles(SystemFileVersion, folder);
    // This tells that the files were examined, not that a rule matched: version can still be 0.
    result = KD_DIRECTX_FROM_FILES;
  }
  if (version) *version = found;
  KDI_FormatDirectXVersion(found, text, text_size);
  return result;
}

// The files are consulted only when the diagnostics provider gives no complete answer. The return
// value names the source that was used.
int KDI_DetectDirectX(uint32_t* version, char* text, int text_size) {
  uint32_t found = 0;
  if (!DetectWithDiagnostics(&found)) return KDI_DetectDirectXFromFiles(version, text, text_size);
  if (version) *version = found;
  KDI_FormatDirectXVersion(found, text, text_size);
  return KD_DIRECTX_FROM_DIAGNOSTICS;
}

// Looks for the name anywhere in the text, with case respected, so a full path works as well. The
// result is 0 for null and for a library without a known need.
uint32_t KDI_DirectXNeededBy(const char* library_name) {
  if (!library_name) return 0;
  // The Direct3D 10 need is written the way its libraries have always asked for it: 0x100000.
  if (strstr(library_name, "d3d10")) return 0x100000;
  if (strstr(library_name, "d3d9")) return Version(9, 0);
  if (strstr(library_name, "d3d8")) return Version(8, 0);
  return 0;
}
