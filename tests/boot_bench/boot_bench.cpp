// Boot time of a game in the host against the least a Direct3D 8 program does: from process start
// to the first presented frame, measured in the same run, rounds alternating between the two.
//
//   kalde_boot_bench.exe GAME_FOLDER [rounds (5)]
//
// GAME_FOLDER holds the host, its plug-ins and the game's resources, with the game's program
// library renamed "boot_program.dll" and prog_boot_probe.dll in its place as "prog.dll" (./kalde
// bench lays out the demo that way). The probe stamps the boot's steps with the high-resolution
// counter, which every process of the machine shares; kalde_boot_minimal.exe (beside this program)
// opens a window and presents one frame.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

double g_ms_per_tick = 0;

long long Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

std::string ReadText(const std::string& path) {
  std::string text;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
    fclose(file);
  }
  return text;
}

std::string BinaryDir() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Starts `program` in `folder` and waits for it (at most a minute); the counter just before the
// start, or -1 when it could not start or did not end well.
long long RunFrom(const std::string& program, const std::string& folder) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + program + "\"";
  const long long start = Counter();
  if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    fprintf(stderr, "cannot start %s\n", program.c_str());
    return -1;
  }
  DWORD exit_code = 1;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    fprintf(stderr, "%s did not end within a minute\n", program.c_str());
  } else {
    GetExitCodeProcess(process.hProcess, &exit_code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (exit_code != 0) {
    fprintf(stderr, "%s ended with %lu\n", program.c_str(), exit_code);
    return -1;
  }
  return start;
}

// "STEP COUNTER" lines as milliseconds after `start`.
std::map<std::string, double> StepsAfter(long long start, const std::string& text) {
  std::map<std::string, double> steps;
  std::istringstream lines(text);
  std::string step;
  long long stamp;
  while (lines >> step >> stamp) steps[step] = static_cast<double>(stamp - start) * g_ms_per_tick;
  return steps;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: kalde_boot_bench GAME_FOLDER [rounds]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_ms_per_tick = 1000.0 / static_cast<double>(frequency.QuadPart);
  const std::string minimal = BinaryDir() + "kalde_boot_minimal.exe";
  const std::string host = folder + "\\kalde_host.exe";
  const std::string host_stamps = folder + "\\boot_stamps.txt", minimal_stamps = folder + "\\minimal_stamp.txt";

  const char* const kSteps[] = {"bound", "init", "ready", "draw", "drawn", "presented"};
  std::map<std::string, std::vector<double>> host_steps;
  std::vector<double> minimal_ms;
  for (int round = 0; round < rounds; ++round) {
    DeleteFileA(minimal_stamps.c_str());
    long long start = RunFrom(minimal, folder);
    std::map<std::string, double> steps = StepsAfter(start, ReadText(minimal_stamps));
    if (start < 0 || !steps.count("presented")) return 1;
    minimal_ms.push_back(steps["presented"]);

    DeleteFileA(host_stamps.c_str());
    start = RunFrom(host, folder);
    steps = StepsAfter(start, ReadText(host_stamps));
    if (start < 0 || !steps.count("presented")) {
      fprintf(stderr, "the game wrote no boot stamps\n");
      return 1;
    }
    for (const char* step : kSteps) host_steps[step].push_back(steps[step]);
  }
  const double base = Median(minimal_ms), boot = Median(host_steps["presented"]);
  printf("boot to the first presented frame, median of %d rounds, alternating\n", rounds);
  printf("  minimal Direct3D 8 program: %7.1f ms\n", base);
  printf("  game in the host:           %7.1f ms\n", boot);
  printf("    program bound %.1f, OnInit called %.1f and returned %.1f, first OnDraw called %.1f and returned %.1f\n",
         Median(host_steps["bound"]), Median(host_steps["init"]), Median(host_steps["ready"]), Median(host_steps["draw"]),
         Median(host_steps["drawn"]));
  printf("  the host adds %.1f ms: %.2f of the minimal program's time (aim: below 0.5)\n", boot - base,
         (boot - base) / base);
  // The game's own OnInit (its loading) and first OnDraw run inside that time; without them:
  const double program = Median(host_steps["ready"]) - Median(host_steps["init"]) + Median(host_steps["drawn"]) -
                         Median(host_steps["draw"]);
  printf("  without the game's OnInit and first OnDraw (%.1f ms): the host adds %.1f ms, %.2f of the minimal's\n",
         program, boot - program - base, (boot - program - base) / base);
  return 0;
}
