// Screenshots on the real gfx_d3d8: a fixture game draws known rectangles, asks for screenshots
// under hostile and proper names, and is pictured again through the host's --screenshot switch.
// The saved PNG files are decoded and their pixels compared with the scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "boot_game.h"
#include "png_picture.h"

using kalde_test::GameFolder;
using kalde_test::Picture;
using kalde_test::ReadPng;

namespace {

// The scene of the fixture's "rects" key: the clear colour and three filled rectangles, probed
// inside each rectangle near its corners and outside just past its edges.
void ExpectFixtureScene(const Picture& picture, const std::string& what) {
  ASSERT_EQ(picture.width, 640u) << what;
  ASSERT_EQ(picture.height, 480u) << what;
  struct Probe {
    uint32_t x, y, colour;
  };
  const Probe probes[] = {{17, 17, 0xFF0000},  {134, 74, 0xFF0000},  {137, 40, 0x204060}, {60, 77, 0x204060},
                          {301, 201, 0x00FF00}, {398, 298, 0x00FF00}, {299, 250, 0x204060}, {350, 301, 0x204060},
                          {501, 381, 0x0000FF}, {578, 418, 0x0000FF}, {581, 400, 0x204060}, {2, 2, 0x204060},
                          {639, 479, 0x204060}};
  for (const Probe& probe : probes)
    EXPECT_EQ(picture.At(probe.x, probe.y), probe.colour)
        << what << " at (" << probe.x << ", " << probe.y << ")";
}

std::string WindowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The real renderer and no developer overlay over the picture.
const char kProgXml[] =
    "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" />\n"
    "<node id=\"DEVELOPER\" developer_mode=\"0\" logging=\"1\" />\n</array>\n</DATA>\n";

TEST(Screenshot, SavesTheSceneForSafeNamesAndRefusesTheRest) {
  GameFolder game("screenshot");
  const std::string id = boot_test::UniqueId("screenshot");
  const std::vector<std::string> refused = {
      "",  "user://../escape.png", "res://shots/../../escape.png", "user://C:/escape.png", "user:///escape.png",
      "user://shots/scene.bmp", "http://localhost/escape.png", "shots/escape.png"};
  std::string names;
  for (const std::string& name : refused) names += name + "|";
  names += "user://shots/scene.png";
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("gfx_d3d8.dll"));
  ASSERT_TRUE(game.AddBinary("prog_fixture.dll", "prog.dll"));
  ASSERT_TRUE(game.WriteFile("prog.xml", kProgXml));
  ASSERT_TRUE(game.WriteFile("fixture.cfg", "id=" + id + "\ndeveloper=" + boot_test::kDeveloper +
                                                "\nquit_after=0\nrects=1\nscreenshot_at=3\nscreenshot=" + names + "\n"));
  boot_test::RemoveUserFolder(id);

  // The switch ends the run once its frame is saved; the program never quits by itself.
  auto result = game.RunHost({"--screenshot=res://shots/switch.png", "--screenshot-frame=6"}, 60000);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);

  std::vector<std::string> lines = boot_test::RecordLines(game);
  for (const std::string& name : refused)
    EXPECT_GE(boot_test::IndexOf(lines, "screenshot " + name + " -> null"), 0) << name << "\n" << boot_test::Joined(lines);
  std::string saved;
  for (const std::string& line : lines)
    if (line.rfind("screenshot user://shots/scene.png -> ", 0) == 0) saved = line.substr(line.find("-> ") + 3);
  ASSERT_FALSE(saved.empty()) << boot_test::Joined(lines);
  EXPECT_EQ(WindowsPath(saved), boot_test::UserFolder(id) + "\\shots\\scene.png");

  Picture by_program, by_switch;
  ASSERT_TRUE(ReadPng(saved, &by_program)) << saved;
  ExpectFixtureScene(by_program, "screenshot asked by the program");
  ASSERT_TRUE(ReadPng(game.PathOf("shots/switch.png"), &by_switch)) << game.ReadFile("popups.txt");
  ExpectFixtureScene(by_switch, "screenshot asked on the command line");
  EXPECT_FALSE(game.Exists("shots/switch.png.tmp"));

  // Nothing landed outside the targets.
  EXPECT_FALSE(kalde_test::FileExists(boot_test::UserFolder(id) + "\\..\\escape.png"));
  EXPECT_FALSE(kalde_test::FileExists(game.PathOf("../escape.png")));
  EXPECT_FALSE(kalde_test::FileExists("C:\\escape.png"));
  boot_test::RemoveUserFolder(id);
}

}  // namespace
