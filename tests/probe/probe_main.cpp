// A tiny Windows program for harness tests: records what it was started with, then exits.
//   kalde_probe.exe exit CODE      write probe.txt and exit with CODE
//   kalde_probe.exe hang           never exit (the harness must time it out)
//   kalde_probe.exe window         create and destroy a window (starts Wine's desktop services)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "hang") == 0) {
    for (;;) Sleep(1000);
  }
  if (argc > 1 && strcmp(argv[1], "window") == 0) {
    HWND window = CreateWindowA("STATIC", "kalde probe", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) DestroyWindow(window);
    return window ? 0 : 4;
  }
  char folder[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, folder);
  FILE* out = fopen("probe.txt", "wb");
  if (!out) return 3;
  fprintf(out, "folder=%s\n", folder);
  for (int i = 1; i < argc; ++i) fprintf(out, "arg=%s\n", argv[i]);
  const char* value = getenv("KALDE_PROBE_VALUE");
  fprintf(out, "env=%s\n", value ? value : "");
  char resource[64] = "";
  if (FILE* in = fopen("res/data.txt", "rb")) {
    size_t got = fread(resource, 1, sizeof resource - 1, in);
    resource[got] = '\0';
    fclose(in);
  }
  fprintf(out, "resource=%s\n", resource);
  fclose(out);
  return (argc > 2 && strcmp(argv[1], "exit") == 0) ? atoi(argv[2]) : 0;
}
