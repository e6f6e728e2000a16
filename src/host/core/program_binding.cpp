// Binding prog.dll and the program-facing steps of the start.
#include "core/program_binding.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/resolution.h"
#include "log/print.h"
#include "platform/popup.h"

namespace {

// Loads the program library, obtains its ProgramInterface record and carries out the start steps
// that depend on it. KDI_BindProgramLibrary only reports its outcome; KDI_BindProgram acts on it
// and ends the process when asked to. The record may live in this file or, with the older export,
// be one the library hands out, so unloading the library also clears the pointers to it. Once
// bound, the record supplies the folder names, the single instance check and the parameters that
// the program may adjust before the display is chosen.
HMODULE g_program_library = nullptr;
// The record KD_GetProgramInterface fills; the older KD_GetInterface hands out its own.
ProgramInterface g_program_record;

const char kMissingLibraryText[] =
    "Could not locate Program library file. Please download and install the application again.";
const char kNotCreatedText[] =
    "Program library file bad: Program couldn't be created. Please download and install the application again.";
const char kNoInterfaceText[] =
    "Program library file bad: Interface not found. Please download and install the application again.";

[[noreturn]] void EndProcess(int exit_code) { ExitProcess(static_cast<UINT>(exit_code)); }

// The pointers are cleared together with the handle because the record and its callbacks may lie
// in the library's memory. A second call finds a null handle and does no harm.
void FreeProgramLibrary() {
  if (g_program_library) FreeLibrary(g_program_library);
  g_program_library = nullptr;
  g_program = nullptr;
  g_core.program = nullptr;
}

// Switches to the fallback program and tells the developer why the library was rejected.
void RejectIncompatibleProgram(int32_t version) {
  // Unloading comes first because it sets g_program to null; done after the next lines it would
  // throw the fallback away. The version arrives by value, so it outlives the record it was read
  // from.
  KDI_UnloadProgram();
  ProgramInterface* fallback = KDI_FallbackProgram();
  g_program = fallback;
  g_core.fallback_program = 1;
  fallback->parameters.developer_mode = 1;  // developer popups show only in developer mode
  char text[512];
  snprintf(text, sizeof text,
           "Program library uses incompatible KALDE interface (%.4d instead of %.4d). This program cannot run.\n\n"
           "Update your headers in <this app>/src/include from KALDE/src/include and rebuild your binaries.\n",
           static_cast<int>(version), KD_INTERFACE_VERSION);
  KD_PrintPopup(KD_LOG_ERROR, "%s", text);
  fallback->parameters.developer_mode = 0;
}

bool WindowTitleEquals(HWND window, const char* title) {
  char text[512];
  int length = GetWindowTextA(window, text, sizeof text);
  return length >= 0 && strcmp(text, title) == 0;
}

// Carries the title into the EnumWindows callback and the match back out. It can live on the
// caller's stack because EnumWindows returns only after the last callback.
struct WindowSearch {
  const char* title;
  HWND found;
};

// TRUE continues the enumeration and FALSE ends it, so the first window with exactly this title
// wins.
BOOL CALLBACK FindWindowWithTitle(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  if (!WindowTitleEquals(window, search->title)) return TRUE;
  search->found = window;
  return FALSE;
}

// The result of EnumWindows is not tested, since it is also FALSE when the callback stops at a
// match. Null means that no top-level window has the title.
HWND FindInstanceWindow(const char* title) {
  WindowSearch search = {title, nullptr};
  EnumWindows(FindWindowWithTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Works byte by byte, so "my game.2" becomes "my_game_2" and a character of two bytes becomes two
// underscores.
char SafeFolderCharacter(char c) {
  bool safe = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return safe ? c : '_';
}

}  // namespace

std::wstring KDI_ProgramLibraryPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return L"prog.dll";
    // A length equal to the buffer size means the path was cut off. A path of 300 characters fills
    // the first 260, the buffer doubles to 520 and the second call succeeds.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t slash = path.find_last_of(L"\\/");
  // Keeps the slash, so "C:\Games\app.exe" leaves "C:\Games\" for the library name to follow.
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + L"prog.dll";
}

// The result holds, in order, whether the program is bound, whether the process must end, and its
// exit code. A missing library ends the process with 1 and a wrong version with 0; a library
// without a usable interface only makes the start fail.
ProgramBindResult KDI_BindProgramLibrary(const std::wstring& path) {
  // The full path and the altered search order: the library itself comes only from the given
  // folder, and libraries it needs are looked for beside it first.
  g_program_library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!g_program_library) {
    KDI_Popup(KD_POPUP_NOTICE, kMissingLibraryText);
    return {false, true, 1};
  }

  ProgramInterface* program = nullptr;
  memset(&g_program_record, 0, sizeof g_program_record);
  auto get_program = reinterpret_cast<KdGetProgramInterfaceFn>(
      reinterpret_cast<void*>(GetProcAddress(g_program_library, KD_PROGRAM_EXPORT_NAME)));
  auto get_legacy = reinterpret_cast<KdGetInterfaceFn>(
      reinterpret_cast<void*>(GetProcAddress(g_program_library, KD_PROGRAM_LEGACY_EXPORT_NAME)));
  // The newer export takes precedence: if it exists but refuses, the older one is not tried.
  if (get_program) {
    if (!get_program(&g_program_record, KD_INTERFACE_VERSION)) {
      KDI_Popup(KD_POPUP_ERROR, kNotCreatedText);
      return {false, false, 0};
    }
    program = &g_program_record;
  } else if (get_legacy) {
    program = get_legacy();
    if (!program) {
      KDI_Popup(KD_POPUP_ERROR, kNotCreatedText);
      return {false, false, 0};
    }
  } else {
    KDI_Popup(KD_POPUP_ERROR, kNoInterfaceText);
    FreeProgramLibrary();
    return {false, false, 0};
  }

  g_program = program;
  // The versions must be equal, so a newer library is rejected like an older one. The fields below
  // are written only after this test, as another version may lay the record out differently.
  if (program->interface_version != KD_INTERFACE_VERSION) {
    RejectIncompatibleProgram(program->interface_version);
    return {false, true, 0};
  }
  program->kd = g_kd;
  program->parameters.command_line = g_command_line;
  // Replaces whatever the library put there. 8 ms between frame starts is 125 frames a second, and
  // the main loop reads the value again on each pass of its wait.
  program->parameters.frame_interval = 8;
  return {true, false, 0};
}

bool KDI_BindProgram() {
  ProgramBindResult result = KDI_BindProgramLibrary(KDI_ProgramLibraryPath());
  if (result.end_process) EndProcess(result.exit_code);
  return result.bound;
}

void KDI_UnloadProgram() {
  // The table is tested because it may not be filled yet; the library is then freed without a log
  // line.
  if (g_kd && g_kd->PrintEx) KD_PrintEx(KD_LOG_SYSTEM, "Unloading ProgImp Library.\n");
  FreeProgramLibrary();
}

void KDI_CompleteIdentity() {
  ProgramInterface* program = g_program;
  if (!program) return;
  char* developer = g_core.developer_folder;
  memset(developer, 0, KD_FOLDER_NAME_SIZE);
  // At most one byte less than the buffer is copied, so the zero written by memset always ends the
  // string.
  memcpy(developer, program->developer_name, strnlen(program->developer_name, KD_FOLDER_NAME_SIZE - 1));

  char* folder = g_core.program_folder;
  memset(folder, 0, KD_FOLDER_NAME_SIZE);
  // Stops at the first of three limits: the folder buffer less its end, the size of the id array,
  // or the id's terminator. An id that fills its array without a terminator is therefore not read
  // past its end.
  for (size_t i = 0; i < KD_FOLDER_NAME_SIZE - 1 && i < sizeof program->id && program->id[i]; ++i)
    folder[i] = SafeFolderCharacter(program->id[i]);

  if (!developer[0]) strcpy(developer, "Ambrel");
  if (!folder[0]) strcpy(folder, "unknown");

  // These tests look at the program's own fields, not at the copies above, so a missing name is
  // still reported although a default has taken its place.
  if (!program->title[0]) KD_PrintPopup(KD_LOG_WARNING, "Program doesn't have parm title set: set value prog->title\n");
  if (!program->id[0]) KD_PrintPopup(KD_LOG_WARNING, "Program doesn't have parm id set: set value prog->id\n");
  if (!program->version[0])
    KD_PrintPopup(KD_LOG_WARNING, "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"\n");
  if (!program->developer_name[0])
    KD_PrintPopup(KD_LOG_WARNING, "Program doesn't have parm developer: set value prog->developer_name\n");
}

void KDI_EnforceSingleInstance() {
  ProgramInterface* program = g_program;
  if (!program || g_core.external_window || !program->parameters.single_instance) return;

  // The extra byte stays zero and ends the string even when the id fills its whole array; the
  // title below is copied the same way.
  char id[sizeof program->id + 1] = {};
  memcpy(id, program->id, sizeof program->id);
  // Creating and testing in one step: of two instances started together exactly one creates the
  // mutex. The handle stays open until the process ends.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, id);
  // Read directly after CreateMutexA, before another call can replace it. The code matters on
  // success too: a valid handle with ERROR_ALREADY_EXISTS means another instance made the mutex.
  DWORD error = GetLastError();
  if (!mutex) {
    KD_PrintEx(KD_LOG_WARNING, "Single instance check for '%s' failed (error %lu); starting anyway.\n", id,
               static_cast<unsigned long>(error));
    return;
  }
  if (error != ERROR_ALREADY_EXISTS) return;
  CloseHandle(mutex);

  char title[sizeof program->title + 1] = {};
  memcpy(title, program->title, sizeof program->title);
  // The other instance may still be starting and not have its window yet: look for it for up
  // to three seconds before deciding that it is some other program of the same id.
  HWND window = FindInstanceWindow(title);
  for (int attempt = 0; !window && attempt < 30; ++attempt) {
    Sleep(100);
    window = FindInstanceWindow(title);
  }
  if (!window) {
    KD_Print("Another instance of '%s' runs, but no window titled '%s' was found; starting.\n", id, title);
    return;
  }
  KD_Print("Another instance of '%s' is running; bringing it to the front.\n", id);
  SetForegroundWindow(window);
  // The asynchronous form does not wait for the other process, which may be busy.
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  // With the fallback in place the library has already been freed.
  if (!g_core.fallback_program) KDI_UnloadProgram();
  EndProcess(0);
}

void KDI_CheckParametersBeforeVideo() {
  ProgramInterface* program = g_program;
  if (!program) return;
  // Both copies are taken before the event, so they are valid even when the program has no
  // OnEvent.
  g_render_parameters = program->parameters;
  g_core.requested = program->parameters;
  KD_Print("Checking parameters with the program before video init.");
  if (program->OnEvent) {
    ProgramEvent event;
    memset(&event, 0, sizeof event);
    event.ptr.type = KD_EVENT_CHECK_PARAMETERS;
    event.ptr.args[0] = g_kd;
    // The program gets the address of its live parameters and edits them in place, which is why
    // they are copied again after the call.
    event.ptr.args[1] = &program->parameters;
    program->OnEvent(event);
    // What the program changed in answer to the event is what it asks for.
    g_core.requested = program->parameters;
  }
  KDI_SelectOptimalResolution(program->parameters.windowed, g_core.forced_variant != nullptr);
  g_render_parameters = g_core.requested;
  // Only the size and the windowed flag go back to the program; g_render_parameters takes the
  // whole of g_core.requested.
  program->parameters.width = g_core.requested.width;
  program->parameters.height = g_core.requested.height;
  program->parameters.windowed = g_core.requested.windowed;
}
