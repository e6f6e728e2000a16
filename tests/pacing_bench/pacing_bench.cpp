// Frame pacing of the real host: runs the prog_pacing game on gfx_d3d8 with fps_limit 60 (a 16 ms
// frame interval) and prints the spread of the times between its updates, as the game measures
// them with the high-resolution counter, after its first frames. The game draws two scenes in turn:
// a clear alone, where the figures are the loop's own, and a clear with 300 rectangles in five
// batches, where the renderer's time per frame shows as well. Each round first runs a bare wait
// loop in this process (the same 1 ms sleeps and 2 ms spin, nothing drawn), which shows what the
// system's scheduler allows at that moment; the host's figures are read against it.
//
//   kalde_pacing_bench.exe [frames (600)] [rounds (1)]
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "harness/game_folder.h"

namespace {

constexpr int kIntervalMs = 16;    // fps_limit 60
constexpr int kWarmUpFrames = 20;  // the first frames start the device and fill caches; not counted

struct Figures {
  double p1 = 0, p50 = 0, p99 = 0, max = 0;
  int late = 0;        // intervals more than 1 ms over the frame interval
  int over_twice = 0;  // intervals over twice the frame interval
  size_t count = 0;
  double busy = -1;    // share of the wall time the pacing thread ran, when known
};

Figures Spread(std::vector<double> intervals) {
  Figures figures;
  if (intervals.empty()) return figures;
  std::sort(intervals.begin(), intervals.end());
  auto at = [&](double share) {
    return intervals[static_cast<size_t>(share * static_cast<double>(intervals.size() - 1) + 0.5)];
  };
  figures.p1 = at(0.01);
  figures.p50 = at(0.50);
  figures.p99 = at(0.99);
  figures.max = intervals.back();
  figures.count = intervals.size();
  for (double interval : intervals) {
    if (interval > kIntervalMs + 1.0) ++figures.late;
    if (interval > 2.0 * kIntervalMs) ++figures.over_twice;
  }
  return figures;
}

void PrintFigures(const char* label, const Figures& figures) {
  printf("%-16s %5zu intervals  p1 %6.2f  p50 %6.2f  p99 %6.2f  max %6.2f ms  over %d ms: %3d  over %d ms: %d",
         label, figures.count, figures.p1, figures.p50, figures.p99, figures.max, kIntervalMs + 1, figures.late,
         2 * kIntervalMs, figures.over_twice);
  if (figures.busy >= 0) printf("  busy %4.1f%%", figures.busy * 100.0);
  printf("\n");
}

uint64_t ThreadCpu100ns() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return (static_cast<uint64_t>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
         (static_cast<uint64_t>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
}

double CounterMs() {
  static const double kMsPerTick = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 / static_cast<double>(frequency.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * kMsPerTick;
}

// The host's wait, alone: the millisecond clock, 1 ms sleeps until 2 ms before the frame, then spin.
Figures BareLoop(int frames) {
  timeBeginPeriod(1);
  std::vector<double> intervals;
  DWORD last = timeGetTime();
  double last_stamp = CounterMs(), first_stamp = 0;
  uint64_t cpu_at_first = 0;
  for (int i = 0; i <= frames + kWarmUpFrames; ++i) {
    DWORD now;
    for (;;) {
      now = timeGetTime();
      int32_t waited = static_cast<int32_t>(now - last);
      if (waited < kIntervalMs - 2) Sleep(1);
      if (waited >= kIntervalMs) break;
    }
    double stamp = CounterMs();
    if (i == kWarmUpFrames) {
      first_stamp = stamp;
      cpu_at_first = ThreadCpu100ns();
    }
    if (i > kWarmUpFrames) intervals.push_back(stamp - last_stamp);
    last_stamp = stamp;
    last = now;
  }
  Figures figures = Spread(intervals);
  figures.busy = static_cast<double>(ThreadCpu100ns() - cpu_at_first) / 1e4 / (last_stamp - first_stamp);
  return figures;
}

const char kProgXml[] =
    "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
    "<node id=\"APPLICATION\" name=\"Pacing Bench\" fps_limit=\"60\" />\n"
    "<node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"0\" console=\"1\" />\n</array>\n"
    "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" />\n</array>\n</DATA>\n";

// Runs the game for warm-up + frames + 1 updates and reads the stamps it wrote.
bool RunGame(int frames, int rects, Figures* figures) {
  kalde_test::GameFolder game("pacing-bench");
  if (!game.AddHost("prog_pacing.dll") || !game.WriteFile("prog.xml", kProgXml)) {
    fprintf(stderr, "cannot lay out the game folder\n");
    return false;
  }
  const int updates = frames + kWarmUpFrames + 1;
  kalde_test::RunResult result = game.RunHost({}, 120000, {{"KALDE_PACING_FRAMES", std::to_string(updates)}, {"KALDE_PACING_RECTS", std::to_string(rects)}});
  if (result.timed_out || result.exit_code != 0) {
    fprintf(stderr, "the host ended with %d%s\n", result.exit_code, result.timed_out ? " (timed out)" : "");
    return false;
  }
  std::istringstream text(game.ReadFile("pacing_times.txt"));
  std::string word;
  long long frequency = 0;
  unsigned long long cpu_100ns = 0;
  text >> word >> frequency >> word >> cpu_100ns;
  std::vector<long long> stamps;
  long long stamp;
  while (text >> stamp) stamps.push_back(stamp);
  if (frequency <= 0 || static_cast<int>(stamps.size()) != updates) {
    fprintf(stderr, "the game wrote %zu stamps, %d expected\n", stamps.size(), updates);
    return false;
  }
  const double ms_per_tick = 1000.0 / static_cast<double>(frequency);
  std::vector<double> intervals;
  for (size_t i = kWarmUpFrames + 1; i < stamps.size(); ++i)
    intervals.push_back(static_cast<double>(stamps[i] - stamps[i - 1]) * ms_per_tick);
  *figures = Spread(intervals);
  double wall_ms = static_cast<double>(stamps.back() - stamps[kWarmUpFrames]) * ms_per_tick;
  figures->busy = static_cast<double>(cpu_100ns) / 1e4 / wall_ms;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? atoi(argv[1]) : 600;
  int rounds = argc > 2 ? atoi(argv[2]) : 1;
  if (frames < 100) frames = 100;
  if (rounds < 1) rounds = 1;
  printf("frame interval %d ms (fps_limit 60); %d frames after %d warm-up frames; busy = CPU time of the "
         "pacing thread (the host's main thread) over wall time\n",
         kIntervalMs, frames, kWarmUpFrames);
  bool ok = true;
  for (int round = 1; round <= rounds; ++round) {
    Figures bare = BareLoop(frames);
    PrintFigures("bare wait loop", bare);
    for (int rects : {0, 300}) {
      Figures host;
      if (!RunGame(frames, rects, &host)) {
        ok = false;
        continue;
      }
      char label[32];
      snprintf(label, sizeof label, "host, %d rects", rects);
      PrintFigures(label, host);
      printf("%-16s p99 %.2f of the bare loop's, frames over %d ms %d against %d\n", "", host.p99 / bare.p99,
             kIntervalMs + 1, host.late, bare.late);
    }
  }
  fflush(stdout);
  return ok ? 0 : 1;
}
