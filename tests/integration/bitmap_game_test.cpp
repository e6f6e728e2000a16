// Bitmaps in the real host with the real Direct3D 8 renderer: a PNG asked for by name becomes a
// texture, one asked for from a worker thread reaches the renderer through the next frame, and
// both are uploaded again when the display is re-created.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "boot_game.h"

using kalde_test::GameFolder;

namespace {

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string BigEndian(uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(uint32_t(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A PNG of one colour, 8-bit RGBA, its rows in stored (uncompressed) deflate blocks.
std::string Png(uint32_t width, uint32_t height) {
  std::string rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows += '\0';
    for (uint32_t x = 0; x < width; ++x) rows += std::string("\x20\x80\xC0\xFF", 4);
  }
  std::string deflate = "\x78\x01";
  for (size_t at = 0; at < rows.size(); at += 65535) {
    size_t length = std::min<size_t>(65535, rows.size() - at);
    deflate += char(at + length == rows.size() ? 1 : 0);
    deflate += {char(length), char(length >> 8), char(~length), char(~length >> 8)};
    deflate += rows.substr(at, length);
  }
  uint32_t a = 1, b = 0;
  for (unsigned char byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  deflate += BigEndian(b << 16 | a);
  std::string header = BigEndian(width) + BigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", deflate) + Chunk("IEND", "");
}

int IndexStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(BitmapGame, PngTexturesBecomeReadyAndSurviveADisplayReinitialisation) {
  GameFolder game("bitmap-game");
  std::string id = boot_test::UniqueId("bitmapgame");
  ASSERT_TRUE(game.AddBinary("kalde_host.exe"));
  ASSERT_TRUE(game.AddBinary("prog_bitmaps.dll", "prog.dll"));
  ASSERT_TRUE(game.AddBinary("gfx_d3d8.dll"));
  ASSERT_TRUE(game.WriteFile(
      "prog.xml",
      "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" />\n"
      "<node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\" />\n</array>\n"
      "<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" resolutions=\"1280x1024,800x600\" />\n</array>\n</DATA>\n"));
  ASSERT_TRUE(game.WriteFile("ui/button.png", Png(100, 50)));
  ASSERT_TRUE(game.WriteFile("ui/flag.png", Png(64, 64)));
  ASSERT_TRUE(game.WriteFile("fixture.cfg", "id=" + id + "\ndeveloper=" + boot_test::kDeveloper +
                                                "\nquit_after=12\nframe_interval=16\nbitmap=ui/button\n"
                                                "worker_bitmap=ui/flag\nfullscreen_after=6\n"));
  boot_test::RemoveUserFolder(id);
  auto result = game.RunHost({}, 90000);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  std::vector<std::string> lines = boot_test::RecordLines(game);
  std::string all = boot_test::Joined(lines);
  std::string log = boot_test::NewestLog(id);

  // The main thread's bitmap is ready from the first update; the worker's after a drain.
  int first = IndexStarting(lines, "bitmap ui/button");
  ASSERT_GE(first, 0) << all;
  EXPECT_EQ(lines[first], "bitmap ui/button ready=1 state=3 texture=128x64 new") << all;
  EXPECT_GE(boot_test::IndexOf(lines, "worker loaded ok"), 0) << all;
  EXPECT_GE(boot_test::CountStarting(lines, "bitmap ui/flag ready=1 state=3 texture=64x64"), 5) << all;
  // After the display change each texture is new, and ready again in the very next update.
  int change = boot_test::IndexOf(lines, "display_change result=1");
  ASSERT_GE(change, 0) << all;
  int after = IndexStarting(lines, "update 7 ");
  ASSERT_GT(after, change) << all;
  EXPECT_EQ(lines[after + 1], "bitmap ui/button ready=1 state=3 texture=128x64 new") << all;
  EXPECT_EQ(lines[after + 2], "bitmap ui/flag ready=1 state=3 texture=64x64 new") << all;
  EXPECT_GE(boot_test::IndexOf(lines, "exit updates=12 draws=12"), 0) << all;
  EXPECT_NE(log.find("Direct3D8 initialization ok."), log.rfind("Direct3D8 initialization ok.")) << log;
  EXPECT_EQ(log.find("Unable to upload"), std::string::npos) << log;
  EXPECT_EQ(log.find("not zero"), std::string::npos) << "every texture released before its device" << log;
  EXPECT_TRUE(game.Popups().empty()) << game.ReadFile("popups.txt");
  boot_test::RemoveUserFolder(id);
}
