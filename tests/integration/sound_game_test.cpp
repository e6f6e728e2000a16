// A game plays a sound effect and music through the real host: prog.xml names the recording sound
// plug-in, which gets the game's sounds by file and every playback call in frame order; without a
// usable plug-in the game runs on with the null implementation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boot_game.h"
#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

constexpr int kRunTimeoutMs = 60000;

class SoundGame {
 public:
  explicit SoundGame(const std::string& label) : game_(label), id_(boot_test::UniqueId(label)) {
    EXPECT_TRUE(game_.AddBinary("kalde_host.exe"));
    EXPECT_TRUE(game_.AddBinary("gfx_recording.dll"));
    EXPECT_TRUE(game_.AddBinary("snd_recording.dll"));
    EXPECT_TRUE(game_.AddBinary("prog_sound.dll", "prog.dll"));
    EXPECT_TRUE(game_.WriteFile(
        "prog.xml",
        "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n"
        "<node id=\"APPLICATION\"/>\n<node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\"/>\n"
        "</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" "
        "renderer_implementation=\"gfx_recording.dll\" "
        "sound_implementation=\"snd_recording.dll\"/>\n</array>\n</DATA>\n"));
    EXPECT_TRUE(game_.WriteFile("snd_recording.cfg", "sound_files existing\n"));
    EXPECT_TRUE(game_.WriteFile("sfx/door.wav", "RIFF door"));
    EXPECT_TRUE(game_.WriteFile("music/theme.ogg", "OggS theme"));
  }

  // One run with the given fixture settings; the records of earlier runs are removed first.
  kalde_test::RunResult Run(const std::string& settings, const std::map<std::string, std::string>& env = {}) {
    game_.WriteFile("fixture_record.txt", "");
    game_.WriteFile("snd_record.txt", "");
    game_.WriteFile("fixture.cfg",
                    "id=" + id_ + "\ndeveloper=" + boot_test::kDeveloper + "\nquit_after=3\n" + settings);
    boot_test::RemoveUserFolder(id_);
    kalde_test::RunResult result = game_.RunHost({}, kRunTimeoutMs, env);
    log_ = boot_test::NewestLog(id_);
    boot_test::RemoveUserFolder(id_);
    return result;
  }

  std::vector<std::string> Program() const { return Lines("fixture_record.txt"); }
  std::vector<std::string> Plugin() const { return Lines("snd_record.txt"); }
  const std::string& Log() const { return log_; }

 private:
  std::vector<std::string> Lines(const std::string& file) const {
    std::vector<std::string> lines;
    std::string text = game_.ReadFile(file);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  GameFolder game_;
  std::string id_;
  std::string log_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SoundGame, GamePlaysASoundAndMusicThroughTheNamedPlugin) {
  SoundGame game("sound-game");
  auto result = game.Run("");
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  std::vector<std::string> program = game.Program();
  std::string program_text = boot_test::Joined(program);
  for (const char* line :
       {"sounds door=sfx/door.wav theme=music/theme.ogg", "play door channel=1", "music playing=theme", "stop music=1"})
    EXPECT_GE(boot_test::IndexOf(program, line), 0) << line << "\n" << program_text;

  std::vector<std::string> plugin = game.Plugin();
  std::string plugin_text = boot_test::Joined(plugin);
  // In the order of the run: start, loading in OnInit, the first frame's calls between its
  // BeginFrame and EndFrame, the host's releases at exit, the end.
  const char* const in_order[] = {"Init",
                                  "LoadSoundFile sfx/door sfx/door.wav",
                                  "LoadSoundFile music/theme music/theme.wav",
                                  "LoadSoundFile music/theme music/theme.ogg",
                                  "BeginFrame",
                                  "PlaySound sfx/door 1 0 0.5",
                                  "PlayMusic music/theme 0.8 2",
                                  "EndFrame",
                                  "StopMusic 1",
                                  "ReleaseSoundData music/theme",
                                  "ReleaseSoundData sfx/door",
                                  "Shutdown",
                                  "Unload"};
  int previous = -1;
  for (const char* line : in_order) {
    int at = boot_test::IndexOf(plugin, line);
    EXPECT_GT(at, previous) << line << "\n" << plugin_text;
    if (at >= 0) previous = at;
  }
  EXPECT_EQ(boot_test::CountStarting(plugin, "PlaySound"), 1) << plugin_text;
  EXPECT_EQ(boot_test::CountStarting(plugin, "LoadSoundFile sfx/door"), 1) << plugin_text;

  const std::string& log = game.Log();
  EXPECT_TRUE(Has(log, "] SoundImp Library: 'snd_recording.dll'\n")) << log;
  EXPECT_TRUE(Has(log, "] SoundImp initialized.\n")) << log;
  EXPECT_TRUE(Has(log, "] ..caching sound 'sfx/door'\n")) << log;
  EXPECT_TRUE(Has(log, "] Hibernating sound 'music/theme'..\n")) << log;
  EXPECT_TRUE(Has(log, "] Sound 'sfx/door' Reference count 1 at exit, releasing...\n")) << log;
  EXPECT_TRUE(Has(log, "] Unloading SoundImp Library.\n")) << log;
}

// Sound switched off by the program, and a plug-in whose start fails: the null implementation
// answers, the game runs to its end.
TEST(SoundGame, WithoutASoundPluginTheGameRunsSilently) {
  SoundGame game("sound-null");
  struct Case {
    const char* settings;
    const char* env;
    const char* report;
  };
  const Case cases[] = {
      {"no_sound=1\n", "", "] Sounds disabled. Null Sound Implementation in use.\n"},
      {"", "fail Init 1", "] No Sound Implementation available.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    auto result = game.Run(c.settings, {{"SND_RECORDING", c.env}});
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    std::vector<std::string> program = game.Program();
    for (const char* line : {"sounds door=sfx/door.wav theme=music/theme.ogg", "play door channel=0",
                             "music playing=none", "stop music=0"})
      EXPECT_GE(boot_test::IndexOf(program, line), 0) << line << "\n" << boot_test::Joined(program);
    EXPECT_TRUE(Has(game.Log(), c.report)) << game.Log();
    std::string plugin = boot_test::Joined(game.Plugin());
    EXPECT_FALSE(Has(plugin, "LoadSoundFile")) << plugin;
    EXPECT_FALSE(Has(plugin, "PlaySound")) << plugin;
  }
}
