// The real host with the window fixture program and the recording plug-ins: window messages become
// events and key states; plug-ins are found in core/ or the resource root, bound by their exports,
// refused, rolled back and freed; DirectX is detected before a Direct3D library is accepted.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boot_game.h"
#include "dll_override.h"
#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

constexpr int kRunTimeoutMs = 60000;

bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

int Count(const std::string& text, const std::string& line) {
  int count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// A game folder with the host and the window fixture program as prog.dll; prog.xml names the
// plug-ins of the WINDOWS variant and turns the log on.
class WindowGame {
 public:
  explicit WindowGame(const std::string& label) : game_(label), id_(boot_test::UniqueId(label)) {
    EXPECT_TRUE(game_.AddBinary("kalde_host.exe"));
    EXPECT_TRUE(game_.AddBinary("prog_window_fixture.dll", "prog.dll"));
  }

  GameFolder& Folder() { return game_; }

  void Configure(const std::string& fixture_settings, const std::string& variant_values,
                 const std::string& developer_values = "") {
    game_.WriteFile("fixture.cfg", "id=" + id_ + "\ndeveloper=" + boot_test::kDeveloper + "\n" + fixture_settings);
    game_.WriteFile("prog.xml", "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
                                "<node id=\"APPLICATION\"/>\n<node id=\"DEVELOPER\" logging=\"1\" console=\"1\" " +
                                    developer_values + "/>\n</array>\n<array id=\"VARIANTS\">\n"
                                "<node id=\"WINDOWS\" " + variant_values + "/>\n</array>\n</DATA>\n");
  }

  kalde_test::RunResult Run(const std::map<std::string, std::string>& env = {},
                            const std::string& host = "kalde_host.exe") {
    boot_test::RemoveUserFolder(id_);
    kalde_test::RunResult result = game_.Run(host, {}, kRunTimeoutMs, env);
    log_ = boot_test::NewestLog(id_);
    boot_test::RemoveUserFolder(id_);
    return result;
  }

  const std::string& Log() const { return log_; }
  std::string Fixture() const { return game_.ReadFile("fixture_record.txt"); }
  std::string Popups() const {
    std::string all;
    for (const std::string& popup : game_.Popups()) all += popup + "\n";
    return all;
  }

 private:
  GameFolder game_;
  std::string id_;
  std::string log_;
};

}  // namespace

// One run sends every kind of input message to the game window and then closes it twice.
// The render library lies in core/ while a library of the same name without the render export
// lies in the resource root (core/ is searched first); the input library exists only in the root.
TEST(WindowAndPlugins, WindowInputReachesTheProgramAndThePlugins) {
  WindowGame game("window-input");
  GameFolder& folder = game.Folder();
  ASSERT_TRUE(folder.AddBinary("gfx_recording.dll", "core/gfx_rec.dll"));
  ASSERT_TRUE(folder.AddBinary("snd_recording.dll", "gfx_rec.dll"));
  ASSERT_TRUE(folder.AddBinary("input_recording.dll", "input_rec.dll"));
  ASSERT_TRUE(folder.AddBinary("snd_recording.dll", "core/snd_rec.dll"));
  game.Configure("script=messages\nsound=1\n",
                 "renderer_implementation=\"gfx_rec.dll\" input_implementations=\"input_rec\" "
                 "sound_implementation=\"snd_rec.dll\"");

  auto result = game.Run();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  std::string record = game.Fixture();
  SCOPED_TRACE(record);
  const char* expected[] = {
      "window found title=Fixture Game client=640x480",
      // keys and characters
      "event 8 index=65\nkey 65=3\nkey 65=2\nevent 9 index=65\nkey 65=0\nevent 1 index=120\n",
      // ALT alone: no event, its state only; ALT+ENTER asks for the other mode; maximise for fullscreen
      "result syskey_alt=0\nkey 18=3\nkey 18=0\nrequest 640x480 windowed=0\nresult syskey_return=0\n"
      "event 12 800x600 maximised=1\nrequest 640x480 windowed=0\n",
      // buttons: any press marks 510 as held before the button's own code is set
      "event 6 pointer=0 at 11,21 code=510 key510=2 key510=2\nkey 510=3\n",
      "event 5 pointer=0 at 11,21 code=510 key510=0 key510=0\nkey 510=0\n",
      "event 6 pointer=0 at 12,22 code=511 key510=2 key511=0\nkey 511=3\n",
      "event 5 pointer=0 at 12,22 code=511 key510=0 key511=2\nresult rbuttonup=1\nkey 510=0\nkey 511=0\n",
      "event 6 pointer=0 at 13,23 code=512 key510=2 key512=0\nkey 512=3\n",
      // the wheel at the window mouse's position, accumulated in 507
      "event 4 pointer=0 at 13,23 from 13,23 wheel=120\nevent 4 pointer=0 at 13,23 from 13,23 wheel=-240\nkey 507=-120\n",
      "event 63 FILE_DRAGGED path=C:/games/level one/map.txt point=33,44 extra=null\nresult drop_freed=1\n",
      "event 10 index=1\nkey 66=0\nevent 10 index=0\n",
      "cursor IBEAM=ibeam\ncursor NO_SUCH_CURSOR=arrow\ncursor NULL=none\ncursor FINGER_POINT=own\n"
      "cursor SAMPLE_PIPET=own\ncursor ARROW=arrow\n",
      // close: refused, the host runs on; accepted, the run ends after that frame
      "update 2 ", "event 13 answer=2\nresult close_refused=0\n", "update 3 ", "event 13 answer=0\nresult close_accepted=1\n",
  };
  for (const char* part : expected) EXPECT_TRUE(Has(record, part)) << part;
  EXPECT_FALSE(Has(record, "event 8 index=18")) << "ALT is no key event";
  EXPECT_FALSE(Has(record, "update 4 "));
  EXPECT_TRUE(Has(record, "exit "));

  std::string gfx = folder.ReadFile("gfx_record.txt");
  EXPECT_TRUE(Has(gfx, "IsSupported\nGetName\nSetEngineInterface\n")) << gfx;
  EXPECT_TRUE(Has(gfx, "Init 640 480 windowed\n")) << gfx;
  EXPECT_TRUE(Has(gfx, "GetPixelOrder\n")) << gfx;
  EXPECT_TRUE(Has(gfx, "SetActive 0\nSetActive 1\n")) << gfx;
  EXPECT_TRUE(Has(gfx, "Shutdown\nUnload")) << gfx;
  std::string input = folder.ReadFile("input_record.txt");
  EXPECT_TRUE(Has(input, "GetInterface\nIsSupported\nInit\n")) << input;
  EXPECT_TRUE(Has(input, "SetActive 0\nSetActive 1\n")) << input;
  ASSERT_TRUE(Has(input, "Shutdown")) << input;
  EXPECT_EQ(input.substr(input.rfind("Shutdown")), "Shutdown\n") << "no call after its Shutdown";
  EXPECT_FALSE(Has(input, "Unload")) << "input libraries stay loaded";
  std::string sound = folder.ReadFile("snd_record.txt");
  EXPECT_TRUE(Has(sound, "Init")) << sound;
  EXPECT_TRUE(Has(sound, "Shutdown\nUnload")) << sound;

  const std::string& log = game.Log();
  SCOPED_TRACE(log);
  for (const char* line : {"Using RendImp Library: 'gfx_rec.dll': ", "InputImp Library: 'input_rec.dll'",
                           "InputImp Library Loaded ok.", "SoundImp Library: 'snd_rec.dll'", "SoundImp Library Loaded ok.",
                           "SoundImp initialized.", "= Kalde Created Window (640x480).", "Window maximized: size 800x600..",
                           "Dropped file 'C:\\games\\level one\\map.txt'", "Kalde RendImp Shutdown.",
                           "Unloading SoundImp Library.", "Kalde Destroying Window."})
    EXPECT_TRUE(Has(log, line)) << line;
  EXPECT_FALSE(Has(log, "DirectX")) << "a library name without d3d is loaded without asking for DirectX";
}

// Plug-ins that cannot be used are reported and freed; the host runs on without them. The render
// library's name asks for DirectX 8, which the diagnostics provider reports.
TEST(WindowAndPlugins, UnusableInputAndSoundLibrariesAreFreed) {
  WindowGame game("plugins-freed");
  GameFolder& folder = game.Folder();
  ASSERT_TRUE(folder.AddBinary("gfx_recording.dll", "core/gfx_d3d8.dll"));
  ASSERT_TRUE(folder.AddBinary("input_recording.dll", "core/input_rec.dll"));
  ASSERT_TRUE(folder.AddBinary("snd_recording.dll", "snd_rec.dll"));
  game.Configure("sound=1\nquit_after=2\n",
                 "renderer_implementation=\"gfx_d3d8.dll\" input_implementations=\"input_rec.dll\" "
                 "sound_implementation=\"snd_rec.dll\"");
  auto result = game.Run({{"INPUT_RECORDING", "fail GetInterface 1"}, {"SND_RECORDING", "fail GetInterface 1"}});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  const std::string& log = game.Log();
  SCOPED_TRACE(log);
  EXPECT_TRUE(Has(log, "[FATAL] InputImp Library, GetInterface failed."));
  EXPECT_TRUE(Has(log, "[FATAL] SoundImp Library, GetInterface failed."));
  EXPECT_TRUE(Has(log, "No Sound Implementation available."));
  EXPECT_FALSE(Has(log, "Unloading SoundImp Library.")) << "nothing was kept to unload";
  // The system libraries' versions already show what gfx_d3d8 needs (d3d9.dll: 9.0), so the slow
  // diagnostics provider is not asked.
  EXPECT_TRUE(Has(log, "DirectX 9.0 installed (90000)"));
  EXPECT_FALSE(Has(log, "DirectX version not supported."));
  // A library whose export gives no interface is freed at once.
  EXPECT_TRUE(Has(folder.ReadFile("input_record.txt"), "GetInterface\n# scripted failure of GetInterface call 1\nUnload"))
      << folder.ReadFile("input_record.txt");
  EXPECT_TRUE(Has(folder.ReadFile("snd_record.txt"), "Unload")) << folder.ReadFile("snd_record.txt");
  EXPECT_TRUE(Has(folder.ReadFile("gfx_record.txt"), "Init 640 480 windowed"));
  EXPECT_TRUE(Has(game.Fixture(), "update 2 "));
}

TEST(WindowAndPlugins, LibrariesWithoutTheExportOrMissingAreReported) {
  WindowGame game("plugins-missing");
  GameFolder& folder = game.Folder();
  ASSERT_TRUE(folder.AddBinary("gfx_recording.dll", "gfx_rec.dll"));
  ASSERT_TRUE(folder.AddBinary("snd_recording.dll", "core/input_noexport.dll"));
  game.Configure("sound=1\nquit_after=2\n",
                 "renderer_implementation=\"gfx_rec.dll\" input_implementations=\"input_noexport\" "
                 "sound_implementation=\"missing.dll\"");
  auto result = game.Run();
  EXPECT_EQ(result.exit_code, 0);
  const std::string& log = game.Log();
  SCOPED_TRACE(log);
  EXPECT_TRUE(Has(log, "[FATAL] InputImp Library, no KALDE_InputImp_GetInterface function exported."));
  EXPECT_TRUE(Has(log, "[FATAL] SoundImp Library not found or bad (error code 126)."));
  EXPECT_TRUE(Has(log, "No Sound Implementation available."));
  EXPECT_TRUE(Has(folder.ReadFile("gfx_record.txt"), "Init 640 480 windowed"));
}

// A renderer whose Init always fails with the parameters already in use is tried once: rolling
// back to the same parameters cannot help. CoreInit then fails with its popups.
TEST(WindowAndPlugins, RendererThatCannotStartEndsTheRun) {
  WindowGame game("renderer-fails");
  GameFolder& folder = game.Folder();
  ASSERT_TRUE(folder.AddBinary("gfx_recording.dll", "core/gfx_rec.dll"));
  game.Configure("", "renderer_implementation=\"gfx_rec.dll\"");
  auto result = game.Run({{"GFX_RECORDING", "fail Init always"}});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  std::string gfx = folder.ReadFile("gfx_record.txt");
  EXPECT_EQ(Count(gfx, "\nInit "), 1) << gfx;
  std::string popups = game.Popups();
  EXPECT_TRUE(Has(popups, "Unable to initialize the graphics (640x480 windowed).")) << popups;
  EXPECT_TRUE(Has(popups, "Core initialization failed.")) << popups;
  EXPECT_TRUE(Has(game.Log(), "Unable to initialize the renderer ('gfx_rec.dll').")) << game.Log();
}

TEST(WindowAndPlugins, RendererWithoutTheExportIsRefused) {
  WindowGame game("renderer-noexport");
  ASSERT_TRUE(game.Folder().AddBinary("input_recording.dll", "core/gfx_noexport.dll"));
  game.Configure("", "renderer_implementation=\"gfx_noexport.dll\"");
  auto result = game.Run();
  EXPECT_EQ(result.exit_code, 1);
  const std::string& log = game.Log();
  EXPECT_TRUE(Has(log, "[FATAL] RendImp Library, no KALDE_RendImp_GetInterface function exported.")) << log;
  EXPECT_TRUE(Has(log, "Renderer doesn't exist, can't continue with init.")) << log;
}

// With the diagnostics provider disabled the file versions of the system libraries decide; a
// Direct3D 10 library needs more than any of them reports and is not even loaded. The host runs
// under a name of its own so that the override touches no other run.
TEST(WindowAndPlugins, FileVersionsDecideWithoutTheDiagnosticsProvider) {
  WindowGame game("directx-files");
  GameFolder& folder = game.Folder();
  ASSERT_TRUE(folder.AddBinary("kalde_host.exe", "kalde_host_nodiag.exe"));
  ASSERT_TRUE(folder.AddBinary("gfx_recording.dll", "core/gfx_d3d10.dll"));
  game.Configure("", "renderer_implementation=\"gfx_d3d10.dll\"");
  DllOverride no_diagnostics("kalde_host_nodiag.exe", "dxdiagn", "");
  ASSERT_TRUE(no_diagnostics.ok());
  auto result = game.Run({}, "kalde_host_nodiag.exe");
  EXPECT_EQ(result.exit_code, 1);
  const std::string& log = game.Log();
  SCOPED_TRACE(log);
  EXPECT_TRUE(Has(log, "Using RendImp Library: 'gfx_d3d10.dll': "));
  EXPECT_TRUE(Has(log, "DirectX 9.0 installed (90000)"));
  EXPECT_TRUE(Has(log, "DirectX version not supported."));
  EXPECT_FALSE(folder.Exists("gfx_record.txt")) << "the library was never loaded";
}
