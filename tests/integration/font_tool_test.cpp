// kalde_font as a game maker runs it: a TrueType description beside its font becomes a font
// file and a preview picture; a missing description, a font it cannot draw or a wrong command
// line ends with an error.
#include <gtest/gtest.h>

#include <string>

#include "harness/bitmap_only_font.h"
#include "harness/game_folder.h"
#include "png_picture.h"

using kalde_test::GameFolder;

namespace {

constexpr uint32_t kPreviewBackground = 0x202830;  // RGB

std::string Description(const std::string& input_attributes) {
  return "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"settings\">\n<node id=\"INPUT\" " + input_attributes +
         "/>\n</array>\n</DATA>\n";
}

// A game folder with the tool and the system's TrueType file of that name under fonts/.
void AddToolAndFont(GameFolder* game, const std::string& name, const std::string& system_path) {
  ASSERT_TRUE(game->AddBinary("kalde_font.exe"));
  std::string ttf = kalde_test::ReadFileText("Z:" + system_path);
  ASSERT_FALSE(ttf.empty()) << "scripts/setup.sh installs " << system_path;
  ASSERT_TRUE(game->WriteFile("fonts/" + name, ttf));
}

// True when no pixel of the picture's outer frame is drawn on: nothing was cut at an edge.
bool FrameIsBlank(const kalde_test::Picture& picture) {
  for (uint32_t x = 0; x < picture.width; ++x)
    if (picture.At(x, 0) != kPreviewBackground || picture.At(x, picture.height - 1) != kPreviewBackground) return false;
  for (uint32_t y = 0; y < picture.height; ++y)
    if (picture.At(0, y) != kPreviewBackground || picture.At(picture.width - 1, y) != kPreviewBackground) return false;
  return true;
}

int InkedRows(const kalde_test::Picture& picture) {
  int rows = 0;
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x)
      if (picture.At(x, y) != kPreviewBackground) {
        ++rows;
        break;
      }
  return rows;
}

TEST(FontTool, GeneratesAFontFileAndAPreviewFromADescription) {
  GameFolder game("font-tool");
  AddToolAndFont(&game, "DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(game.WriteFile("fonts/title.xml", Description("ttf=\"DejaVuSans.ttf\" size_px=\"30\"")));

  EXPECT_EQ(game.Run("kalde_font.exe", {"fonts/title.xml", "--preview", "preview.png", "--text", "AVAV"}, 30000).exit_code, 0);
  std::string font = game.ReadFile("fonts/title.mft");
  ASSERT_GT(font.size(), 20u);
  EXPECT_EQ(font.substr(0, 20), std::string("ZEB_Font_v6\0LATIN-1\0", 20));
  kalde_test::Picture preview;
  ASSERT_TRUE(kalde_test::ReadPng(game.PathOf("preview.png"), &preview));
  // The sample line: four letters of a 30-pixel font, kerned, within margins.
  EXPECT_GT(preview.width, 50u);
  EXPECT_LT(preview.width, 120u);
  EXPECT_GT(preview.height, 30u);

  // The engine looks for the description of the font "title.mft" as "title.mft.xml".
  ASSERT_TRUE(game.WriteFile("fonts/menu.mft.xml", Description("ttf=\"DejaVuSans.ttf\"")));
  auto named = game.Run("kalde_font.exe", {"fonts/menu.mft.xml"}, 30000);
  EXPECT_EQ(named.exit_code, 0) << named.output;
  EXPECT_TRUE(game.Exists("fonts/menu.mft"));
  EXPECT_FALSE(game.Exists("fonts/menu.mft.mft"));

  EXPECT_EQ(game.Run("kalde_font.exe", {"fonts/none.xml"}, 30000).exit_code, 1);
  EXPECT_FALSE(game.Exists("fonts/none.mft"));
  EXPECT_EQ(game.Run("kalde_font.exe", {"fonts/title.ttf"}, 30000).exit_code, 2);
}

// Accents above capitals and descenders below the line stay whole in the picture.
TEST(FontTool, PreviewHoldsTheWholeGlyphs) {
  GameFolder game("font-tool-preview");
  AddToolAndFont(&game, "DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(game.WriteFile("fonts/body.xml", Description("ttf=\"DejaVuSans.ttf\" size_px=\"30\"")));
  auto run = game.Run("kalde_font.exe", {"fonts/body.xml", "--preview", "preview.png", "--text", "\xC3\x85qjpg"}, 30000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("preview of \"\xC3\x85qjpg\""), std::string::npos) << run.output;
  kalde_test::Picture preview;
  ASSERT_TRUE(kalde_test::ReadPng(game.PathOf("preview.png"), &preview));
  EXPECT_TRUE(FrameIsBlank(preview));
  EXPECT_GT(InkedRows(preview), 30);  // the ring of Å down to the tail of j: more than the 30-pixel size
}

// The sample text reaches the tool whole, whatever the system's code page holds: a CJK font
// previews its own characters.
TEST(FontTool, PreviewsTextOutsideTheCodePage) {
  GameFolder game("font-tool-cjk");
  AddToolAndFont(&game, "wqy.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  const std::string hello = "\xE4\xBD\xA0\xE5\xA5\xBD";  // 你好
  ASSERT_TRUE(game.WriteFile("fonts/lang.xml", "<?xml version=\"1.0\"?>\n<DATA>\n<array id=\"STRINGS\">\n"
                                               "<node id=\"hello\" to=\"" + hello + "\"/>\n</array>\n</DATA>\n"));
  ASSERT_TRUE(game.WriteFile("fonts/cjk.xml", Description("ttf=\"wqy.ttc\" strings=\"lang.xml\" size_px=\"32\"")));
  auto run = game.Run("kalde_font.exe", {"fonts/cjk.xml", "--preview", "preview.png", "--text", hello}, 60000);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("preview of \"" + hello + "\""), std::string::npos) << run.output;
  kalde_test::Picture preview;
  ASSERT_TRUE(kalde_test::ReadPng(game.PathOf("preview.png"), &preview));
  EXPECT_GT(preview.width, 2u * 26 + 8);  // two full-width characters, not two question marks
  EXPECT_TRUE(FrameIsBlank(preview));
}

// A TrueType file of bitmaps alone cannot be drawn at a size it has no bitmaps for.
TEST(FontTool, BitmapOnlyFontAtAnotherSizeFails) {
  GameFolder game("font-tool-bitmap-only");
  ASSERT_TRUE(game.AddBinary("kalde_font.exe"));
  ASSERT_TRUE(game.WriteFile("fonts/pixels.ttf", kalde_test::BitmapOnlyTrueType(8)));
  ASSERT_TRUE(game.WriteFile("fonts/pixels.xml", Description("ttf=\"pixels.ttf\" size_px=\"22\"")));
  auto run = game.Run("kalde_font.exe", {"fonts/pixels.xml"}, 30000);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("has no outlines and no bitmaps of 22 pixels (its bitmap sizes: 8)"), std::string::npos)
      << run.output;
  EXPECT_FALSE(game.Exists("fonts/pixels.mft"));
}

}  // namespace
