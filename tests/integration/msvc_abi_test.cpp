// A game and plug-ins built by another compiler (clang for the MSVC object convention, no C runtime;
// tests/msvc_abi) in the mingw-built host: the game boots, reads a file, gets a key event, draws a
// picture that is read back and releases what it loaded on the real renderer; the recording render
// and sound plug-ins receive their calls in order with the right arguments, and what they read from
// the EngineCore at raw offsets is what the host and the game hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "boot_game.h"
#include "harness/game_folder.h"
#include "png_picture.h"

using kalde_test::GameFolder;

namespace {

constexpr int kRunTimeoutMs = 120000;
constexpr char kDataText[] = "bytes-through-kd";
constexpr uint32_t kClearColour = 0x336699;  // the game clears to (0.2, 0.4, 0.6)

// A 32x32 picture, rows from the top: the top half red on the left and green on the right, the
// bottom half blue, so a swapped channel, a flipped row order or a mirrored picture all show.
std::string PictureTga() {
  std::string tga(18, '\0');
  tga[2] = 2;  // uncompressed true colour
  tga[12] = 32;
  tga[14] = 32;
  tga[16] = 32;    // bits per pixel
  tga[17] = 0x28;  // eight alpha bits, first row at the top
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint32_t rgb = y >= 16 ? 0x0000FF : x < 16 ? 0xFF0000 : 0x00FF00;
      tga += static_cast<char>(rgb & 0xFF);
      tga += static_cast<char>((rgb >> 8) & 0xFF);
      tga += static_cast<char>((rgb >> 16) & 0xFF);
      tga += static_cast<char>(0xFF);
    }
  return tga;
}

std::string ProgXml(const std::string& renderer) {
  return "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" />\n"
         "<node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"1\" console=\"1\" />\n</array>\n"
         "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" renderer_implementation=\"" + renderer +
         "\" sound_implementation=\"snd_msvc.dll\" />\n</array>\n</DATA>\n";
}

// One run of the clang-built game with the given render plug-in and the clang-built sound plug-in.
class MsvcRun {
 public:
  MsvcRun(const std::string& label, const std::string& renderer) : game_(label) {
    EXPECT_TRUE(game_.AddBinary("kalde_host.exe"));
    EXPECT_TRUE(game_.AddBinary("msvc_game.dll", "prog.dll"));
    EXPECT_TRUE(game_.AddBinary("snd_msvc.dll"));
    EXPECT_TRUE(game_.AddBinary(renderer));
    EXPECT_TRUE(game_.WriteFile("prog.xml", ProgXml(renderer)));
    EXPECT_TRUE(game_.WriteFile("msvc_data.txt", kDataText));
    EXPECT_TRUE(game_.WriteFile("msvc_picture.tga", PictureTga()));
    result_ = game_.RunHost({}, kRunTimeoutMs);
    std::istringstream text(game_.ReadFile("msvc_record.txt"));
    for (std::string line; std::getline(text, line);)
      if (!line.empty()) lines_.push_back(line);
    id_ = Value(Line("game identity "), "id");
    if (!id_.empty()) {
      log_ = boot_test::NewestLog(id_);
      boot_test::RemoveUserFolder(id_);
    }
  }

  GameFolder& Folder() { return game_; }
  const kalde_test::RunResult& Result() const { return result_; }
  const std::string& Log() const { return log_; }
  const std::string& Id() const { return id_; }
  std::string Record() const { return boot_test::Joined(lines_); }

  // The first record line that starts with `start`; empty when there is none.
  std::string Line(const std::string& start) const {
    for (const std::string& line : lines_)
      if (line.compare(0, start.size(), start) == 0) return line;
    return "";
  }

  // The value of "key=VALUE" in a line (up to the next blank); empty when absent.
  static std::string Value(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
  }

  // Each line that starts with one of `starts`, in this order (others may come in between).
  void ExpectInOrder(const std::vector<std::string>& starts) const {
    size_t next = 0;
    for (const std::string& start : starts) {
      size_t found = next;
      while (found < lines_.size() && lines_[found].compare(0, start.size(), start) != 0) ++found;
      if (found == lines_.size()) {
        ADD_FAILURE() << "missing, or out of order after line " << next << ": " << start;
        return;
      }
      next = found + 1;
    }
  }

 private:
  GameFolder game_;
  kalde_test::RunResult result_;
  std::vector<std::string> lines_;
  std::string id_;
  std::string log_;
};

// What the game records about its own run, whichever renderer the host uses.
void ExpectGameRan(const MsvcRun& run) {
  EXPECT_FALSE(run.Result().timed_out);
  EXPECT_EQ(run.Result().exit_code, 0);
  ASSERT_FALSE(run.Id().empty());
  EXPECT_EQ(run.Line("game identity "), "game identity id=" + run.Id() + " host_version=1211 record=" +
                                            MsvcRun::Value(run.Line("game identity "), "record"));
  EXPECT_EQ(MsvcRun::Value(run.Line("game init "), "program"), MsvcRun::Value(run.Line("game identity "), "record"));
  EXPECT_EQ(MsvcRun::Value(run.Line("game init "), "main"), "1");
  EXPECT_EQ(MsvcRun::Value(run.Line("game init "), "time_runs"), "1");
  EXPECT_EQ(run.Line("game file "), std::string("game file text=") + kDataText + " bytes=16 tell=16 close=0");
  EXPECT_EQ(run.Line("game input "), "game input key=12345 axis=0.75 set_axis_answer=1501");
  EXPECT_EQ(MsvcRun::Value(run.Line("game bitmap "), "size"), "32x32");
  // The game found its window among its thread's windows.
  EXPECT_NE(run.Line("game window "), "");
  EXPECT_NE(run.Line("game window "), "game window 0x" + std::string(2 * sizeof(void*), '0'));
  // Values the sound plug-in answers come back through the host.
  EXPECT_EQ(run.Line("game sound channel="),
            "game sound channel=1 op14=1 op15=7 music=beep stopped=1 op6=42 op19=-5");
  run.ExpectInOrder({"game event 8 index=75 ", "game event 9 index=75 "});
  EXPECT_EQ(run.Line("game gave up"), "");
  EXPECT_NE(run.Line("game exit "), "");
  // The variadic Print with a double and a char, and nothing left referenced at exit.
  EXPECT_NE(run.Log().find("MSVC game: text 42 0.50 z"), std::string::npos) << run.Log();
  EXPECT_EQ(run.Log().find("Reference count"), std::string::npos) << run.Log();
}

TEST(MsvcAbi, ClangGameDrawsOnTheRealRenderer) {
  MsvcRun run("msvc-game", "gfx_d3d8.dll");
  SCOPED_TRACE(run.Record());
  ExpectGameRan(run);
  EXPECT_TRUE(run.Folder().Popups().empty()) << run.Folder().ReadFile("popups.txt");

  std::string shot = run.Line("game screenshot ").substr(std::string("game screenshot ").size());
  ASSERT_NE(shot, "null");
  kalde_test::Picture picture;
  ASSERT_TRUE(kalde_test::ReadPng(shot, &picture)) << shot;
  ASSERT_EQ(picture.width, 640u);
  ASSERT_EQ(picture.height, 480u);
  struct Probe {
    uint32_t x, y, colour;
  };
  const Probe probes[] = {{50, 300, kClearColour}, {104, 104, 0xFF0000}, {127, 104, 0x00FF00}, {104, 127, 0x0000FF},
                          {127, 127, 0x0000FF},   {98, 98, kClearColour}, {134, 134, kClearColour},
                          {302, 202, 0xFFFF00},   {348, 238, 0xFFFF00}, {352, 220, kClearColour},
                          {604, 444, 0xFF00FF},   {628, 468, kClearColour}};
  for (const Probe& probe : probes)
    EXPECT_EQ(picture.At(probe.x, probe.y), probe.colour) << "at (" << probe.x << ", " << probe.y << ")";
}

TEST(MsvcAbi, ClangPluginsReceiveTheContract) {
  MsvcRun run("msvc-plugins", "gfx_msvc.dll");
  SCOPED_TRACE(run.Record());
  ExpectGameRan(run);

  const std::string kd = MsvcRun::Value(run.Line("game init "), "kd");
  const std::string program = MsvcRun::Value(run.Line("game init "), "program");
  const std::string renderer = MsvcRun::Value(run.Line("gfx GetInterface "), "self");
  const std::string sound = MsvcRun::Value(run.Line("snd GetInterface "), "self");
  const std::string core = MsvcRun::Value(run.Line("gfx Init "), "core");
  const std::string bitmap = MsvcRun::Value(run.Line("game bitmap "), "pointer");
  const std::string sound_record = MsvcRun::Value(run.Line("game sound pointer="), "pointer");
  const std::string window = run.Line("game window ").substr(std::string("game window ").size());

  run.ExpectInOrder({
      // binding, initialisation and the program's start
      "gfx GetInterface", "gfx IsSupported", "gfx GetName", "gfx SetEngineInterface kd=" + kd,
      "gfx Init kd=" + kd + " core=" + core + " 640 480 windowed", "gfx core-at-init", "gfx GetPixelOrder",
      "snd GetInterface", "snd Init core=" + core + " 640 480 windowed", "game init kd=" + kd,
      "gfx UploadBitmap msvc_picture 32x32 table=", "snd LoadSoundFile beep beep.wav table=",
      "gfx PrepareShader msvc_plain 0",
      // the first frame
      "snd BeginFrame", "snd core-in-frame", "gfx BeginFrame 0", "gfx core-in-frame",
      "gfx Clear 0.2 0.4 0.6",
      "gfx DrawQuad msvc_picture 100,100,0.5,FFFFFFFF,0,0 132,100,0.5,FFFFFFFF,1,0 100,132,0.5,FFFFFFFF,0,1 "
      "132,132,0.5,FFFFFFFF,1,1",
      "gfx DrawColorQuad 300,200,0.5,FFFFFF00,0,0 350,200,0.5,FFFFFF00,1,0 300,240,0.5,FFFFFF00,0,1 "
      "350,240,0.5,FFFFFF00,1,1",
      "gfx DrawLine 10 400 200 400 colour=FF00FFFF depth=0.5",
      "gfx DrawIndexedTriangles null 3 3 indices 0,1,2 vertices 600,440,0.5,FFFF00FF,0,0 "
      "630,440,0.5,FFFF00FF,0,0 600,470,0.5,FFFF00FF,0,0",
      "gfx SetShader msvc_plain", "gfx DrawShaderQuad msvc_picture current_shader=msvc_plain 544,44,",
      "gfx SetShader null", "gfx EndFrame",
      // the third draw's screenshot request reaches the renderer as a disk path
      "gfx ExtensionCall Screenshot ", "game screenshot null",
      // shutdown: the game's releases reach both plug-ins, then the plug-ins are shut down
      "gfx ReleaseHardwareData texture 1", "snd ReleaseSoundData beep", "game exit", "snd Shutdown", "gfx Shutdown"});
  // The sound calls of the game's first update, forwarded in order with their values.
  run.ExpectInOrder({"snd PlaySound beep 1 0 0.5", "snd Op9 1 0.25", "snd Op14 1", "snd Op15 1", "snd Op16 1 0.5 2",
                     "snd Op16 1 -0.1 3", "snd GetPlayingMusic", "snd PlayMusic beep 0.8 2", "snd GetPlayingMusic",
                     "snd StopMusic 1", "snd Op6 7", "snd Op19 -2.5", "game sound channel=1 "});

  // The records the plug-ins were handed are the ones the game holds, in the host's tables.
  std::string upload = run.Line("gfx UploadBitmap ");
  EXPECT_EQ(MsvcRun::Value(upload, "pointer"), bitmap) << upload;
  EXPECT_NE(MsvcRun::Value(upload, "table"), "-1") << upload;
  std::string load = run.Line("snd LoadSoundFile ");
  EXPECT_EQ(MsvcRun::Value(load, "pointer"), sound_record) << load;
  EXPECT_NE(MsvcRun::Value(load, "table"), "-1") << load;

  // EngineCore read at raw offsets by the render plug-in in Init ...
  std::string at_init = run.Line("gfx core-at-init ");
  EXPECT_EQ(MsvcRun::Value(at_init, "kd"), kd) << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "program"), program) << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "display"), "640x480") << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "requested"), "640x480,1") << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "endianness"), "1234") << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "toggle_key"), "-89") << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "main_thread"), MsvcRun::Value(run.Line("game init "), "thread")) << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "main_thread"), MsvcRun::Value(at_init, "this_thread")) << at_init;
  EXPECT_EQ(MsvcRun::Value(at_init, "rendimp_library"), "gfx_msvc.dll") << at_init;
  // ... and in the first frame, and by the sound plug-in.
  std::string in_frame = run.Line("gfx core-in-frame ");
  EXPECT_EQ(MsvcRun::Value(in_frame, "rendimp"), renderer) << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "soundimp"), sound) << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "soundimp_library"), "snd_msvc.dll") << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "window"), window) << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "developer_folder"), boot_test::kDeveloper) << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "program_folder"), run.Id()) << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "key"), "12345") << in_frame;
  EXPECT_EQ(MsvcRun::Value(in_frame, "axis"), "0.75") << in_frame;
  std::string sound_frame = run.Line("snd core-in-frame ");
  EXPECT_EQ(MsvcRun::Value(sound_frame, "soundimp"), sound) << sound_frame;
  EXPECT_EQ(MsvcRun::Value(sound_frame, "soundimp_library"), "snd_msvc.dll") << sound_frame;
}

}  // namespace
