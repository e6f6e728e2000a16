// kalde_font as a game maker runs it: a TrueType description beside its font becomes a font
// file and a preview picture; a missing description or a wrong command line ends with an error.
#include <gtest/gtest.h>

#include <string>

#include "harness/game_folder.h"

using kalde_test::GameFolder;

namespace {

uint32_t BigEndianAt(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

TEST(FontTool, GeneratesAFontFileAndAPreviewFromADescription) {
  GameFolder game("font-tool");
  ASSERT_TRUE(game.AddBinary("kalde_font.exe"));
  std::string ttf = kalde_test::ReadFileText("Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(ttf.empty()) << "scripts/setup.sh installs fonts-dejavu-core";
  ASSERT_TRUE(game.WriteFile("fonts/DejaVuSans.ttf", ttf));
  ASSERT_TRUE(game.WriteFile("fonts/title.xml",
                             "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"settings\">\n"
                             "<node id=\"INPUT\" ttf=\"DejaVuSans.ttf\" size_px=\"30\"/>\n</array>\n</DATA>\n"));

  EXPECT_EQ(game.Run("kalde_font.exe", {"fonts/title.xml", "--preview", "preview.png", "--text", "AVAV"}, 30000).exit_code, 0);
  std::string font = game.ReadFile("fonts/title.mft");
  ASSERT_GT(font.size(), 20u);
  EXPECT_EQ(font.substr(0, 20), std::string("ZEB_Font_v6\0LATIN-1\0", 20));
  std::string preview = game.ReadFile("preview.png");
  ASSERT_GT(preview.size(), 24u);
  EXPECT_EQ(preview.substr(1, 3), "PNG");
  // The sample line: four letters of a 30-pixel font, kerned, within margins.
  EXPECT_GT(BigEndianAt(preview, 16), 50u);
  EXPECT_LT(BigEndianAt(preview, 16), 120u);
  EXPECT_GT(BigEndianAt(preview, 20), 30u);

  EXPECT_EQ(game.Run("kalde_font.exe", {"fonts/none.xml"}, 30000).exit_code, 1);
  EXPECT_FALSE(game.Exists("fonts/none.mft"));
  EXPECT_EQ(game.Run("kalde_font.exe", {"fonts/title.ttf"}, 30000).exit_code, 2);
}

}  // namespace
